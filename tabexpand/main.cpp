// tabexpand: copies a text file to <name>.tab with tabs expanded to 4-column
// stops and CR LF line ends.
#include "console.h"
#include "filter.h"
#include "startup.h"

int main(int argc, char **argv) {
    prepare_standard_streams();
    check_start_memory();
    end_program(run_filter(argc, argv));
}
