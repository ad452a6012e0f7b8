// tabexpand: copies a text file to <name>.tab with tabs expanded to 4-column
// stops and CR LF line ends.
#include "console.h"
#include "filter.h"
#include "startup.h"

int main(int argc, char **argv) {
    check_start_memory();
    run_filter(argc, argv);
    end_program(0);
}
