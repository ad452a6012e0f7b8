#include "stop_signals.h"

#include "status_line.h"
#include "terminals.h"

#include <csignal>
#include <unistd.h>

namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void on_stop_signal(int signal_number) { host_end_by_signal(signal_number); }

} // namespace

// Async-signal-safe throughout: tcsetattr, fcntl, write, signal,
// sigprocmask and raise. The settings are put back without waiting for the
// output to drain.
void host_end_by_signal(int signal_number) {
    host_lines_put_back();
    host_status_line_erase();
    signal(signal_number, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    // cppcheck-suppress unreachableCode ; raise returns for a signal whose action does not end
    _exit(128 + signal_number);
}

void host_catch_stop_signals() {
    static bool caught;
    if (caught) return;
    caught = true;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int s : STOP_SIGNALS) sigaddset(&action.sa_mask, s);
    for (int s : STOP_SIGNALS) {
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
}
