/*
 * Ends the program at once when the soft stack limit is too small.
 */
#include "startup.h"

#include "console.h"

#include <sys/resource.h>

void check_start_memory() {
    rlimit stack{};
    // A limit that is unlimited or cannot be read passes.
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY) return;
    if (stack.rlim_cur < static_cast<rlim_t>(MINIMAL_STACK_SIZE)) {
        console_write("not enough memory\n");
        end_program(2);
    }
}
