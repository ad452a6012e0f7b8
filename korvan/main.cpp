#include "command_line.h"

int main(int argc, char **argv) { return korvan_main(argc - 1, argv + 1); }
