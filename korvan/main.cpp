#include "run.h"

int main(int argc, char **argv) { return run_conversion(argc - 1, argv + 1); }
