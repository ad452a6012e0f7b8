#include "host_stop_signals.h"

#include "host_status_line.h"
#include "host_terminals.h"

#include <csignal>
#include <unistd.h>

namespace {

// Every signal whose default action ends the process and that a user, a
// shell, a supervisor or a limit sends: the terminal's keys (INT, QUIT),
// the hang-up (HUP), the requests of kill(1) and its like (TERM, USR1,
// USR2, PWR, POLL), the timers (ALRM, VTALRM, PROF), the CPU-time limit
// (XCPU), and the real-time signals, which are added at run time. Left out:
// the faults that the program itself raises (SEGV, BUS, FPE, ILL, TRAP,
// SYS, ABRT), and PIPE and XFSZ, which are ignored so that a write fails
// instead (host_start).
constexpr int STOP_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR,  SIGPOLL};

void on_stop_signal(int signal_number) { host_end_by_signal(signal_number); }

// Calls each(s) for every stop signal.
template <typename Each> void for_each_stop_signal(Each each) {
    for (int s : STOP_SIGNALS) each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

} // namespace

// Async-signal-safe throughout: tcsetattr, fcntl, write, signal,
// sigprocmask and raise. The settings are put back first, without waiting
// for the output to drain; the erase of the status line never waits either,
// so that a terminal that takes no output cannot hold the end up.
void host_end_by_signal(int signal_number) {
    host_lines_put_back();
    host_status_line_erase_at_once();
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
    for_each_stop_signal([&action](int s) { sigaddset(&action.sa_mask, s); });
    for_each_stop_signal([&action](int s) {
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    });
}
