#include "host_terminals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminals set raw for the run, one for each output channel, with the
// settings they had before. A slot is taken when its handle is 0 or more;
// the settings are in place before the handle is, so that the ending signals'
// handler never puts back a half-written copy.
struct SavedLine {
    volatile sig_atomic_t handle;
    termios settings;
};
SavedLine saved_lines[2] = {{-1, {}}, {-1, {}}};

SavedLine *saved_line(int handle) {
    SavedLine *const found =
        std::find_if(std::begin(saved_lines), std::end(saved_lines),
                     [handle](const SavedLine &line) { return line.handle == handle; });
    return found != std::end(saved_lines) ? found : nullptr;
}

// The device number of the terminal behind a descriptor: through /dev/tty
// or /dev/console the one of the terminal itself. -1 for anything else.
long long terminal_number(int handle) {
    if (isatty(handle) != 1) return -1;
    unsigned int number = 0;
    if (ioctl(handle, TIOCGDEV, &number) == 0) return number;
    struct stat st;
    return fstat(handle, &st) == 0 ? static_cast<long long>(st.st_rdev) : -1;
}

} // namespace

bool host_same_terminal(int handle, int other) {
    const long long number = terminal_number(handle);
    return number >= 0 && number == terminal_number(other);
}

bool host_on_stderr_terminal(int handle) { return host_same_terminal(handle, STDERR_FILENO); }

bool host_line_make_raw(int handle) {
    termios settings;
    // A descriptor that is no terminal answers ENOTTY, or EINVAL from a
    // driver that takes no terminal requests at all (a block device, some
    // printers): nothing to set raw.
    if (tcgetattr(handle, &settings) != 0) return errno == ENOTTY || errno == EINVAL;
    if (tcgetsid(handle) == getsid(0) || host_same_terminal(handle, STDOUT_FILENO) ||
        host_same_terminal(handle, STDERR_FILENO))
        return true;
    SavedLine *const line = saved_line(-1);
    if (line == nullptr) {
        errno = EMFILE;
        return false;
    }
    termios raw = settings;
    // With OPOST off none of the output mappings (NL to CR NL and the like)
    // applies. The echo flags other than ECHO and ECHONL act only with ECHO.
    raw.c_oflag &= ~tcflag_t{OPOST};
    raw.c_lflag &= ~tcflag_t{ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ICANON |
                             ISIG | IEXTEN};
    raw.c_iflag &= ~tcflag_t{INLCR | IGNCR | ICRNL};
    line->settings = settings;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    line->handle = handle;
    if (tcsetattr(handle, TCSANOW, &raw) != 0) {
        const int reason = errno;
        line->handle = -1;
        errno = reason;
        return false;
    }
    return true;
}

bool host_line_is_raw(int handle) { return saved_line(handle) != nullptr; }

bool host_line_restore(int handle) {
    SavedLine *const line = saved_line(handle);
    if (line == nullptr) return true;
    int drained;
    while ((drained = tcdrain(handle)) != 0 && errno == EINTR) {
    }
    const int reason = errno;
    const bool restored = tcsetattr(handle, TCSANOW, &line->settings) == 0;
    line->handle = -1;
    if (drained != 0) errno = reason;
    return drained == 0 && restored;
}

void host_lines_put_back() {
    for (const SavedLine &line : saved_lines)
        if (line.handle >= 0) tcsetattr(line.handle, TCSANOW, &line.settings);
}
