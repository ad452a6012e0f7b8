// The start-up checks and settings, and the end of the process.
#include "process_ends.h"

#include "console.h"
#include "diagnostics.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

void prepare_standard_streams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is taken, which is this one: the lower ones are open.
        int handle = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (handle < 0) {
            // The stream stays closed, and the first file opened would take its
            // place: give up before anything is opened.
            report_error("/dev/null"); // lost when standard error is the closed one
            end_program(1);
        }
        if (handle != stream) {
            dup2(handle, stream);
            close(handle);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    // A write past a file-size limit (ulimit -f) then fails with EFBIG, "File
    // too large", and is reported as any failed write, instead of ending the
    // process at once.
    std::signal(SIGXFSZ, SIG_IGN);
}

void check_start_memory() {
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY) return;
    if (stack.rlim_cur < static_cast<rlim_t>(MINIMAL_STACK_SIZE)) {
        console_write("not enough memory\n");
        end_program(2);
    }
}

void end_program(int status) {
    if (!console_finish() && status == 0) status = 1;
    _exit(status & 0xFF);
}
