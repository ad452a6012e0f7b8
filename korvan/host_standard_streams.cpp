#include "host_standard_streams.h"

#include "host_diagnostics.h"
#include "host_files.h"
#include "host_terminals.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

bool host_start() {
    // Descriptors are handed out lowest first, so with 0 to fd - 1 open a
    // closed fd is the one that /dev/null gets.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
            report_error("/dev/null"); // lost when standard error is the closed one
            return false;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    return true;
}

bool host_is_terminal(int handle) { return isatty(handle) == 1; }

bool host_shares_stderr(int handle) {
    return host_same_file(handle, STDERR_FILENO, ANY_KIND) || host_on_stderr_terminal(handle);
}

int host_stderr_set_aside() {
    const int aside = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (aside >= 0) dup2(STDOUT_FILENO, STDERR_FILENO);
    return aside;
}

bool host_write_stdout(const char *bytes, size_t count) {
    return host_write(STDOUT_FILENO, reinterpret_cast<const uint8_t *>(bytes), count);
}
