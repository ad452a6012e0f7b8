#include "host_ending_signals.h"

#include "host_error_stream.h"
#include "host_status_line.h"
#include "host_terminals.h"

#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Every signal whose default action ends the process and that a user, a
// shell, a supervisor or a limit sends: the terminal's keys (INT, QUIT),
// the hang-up (HUP), the requests of kill(1) and its like (TERM, USR1,
// USR2, PWR, POLL, STKFLT), the timers (ALRM, VTALRM, PROF), the CPU-time
// limit (XCPU), and the real-time signals, which are added at run time. PIPE
// and XFSZ are ignored so that a write fails instead (host_start).
constexpr int ENDING_SIGNALS[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR,  SIGPOLL, SIGSTKFLT};

// The faults, which the program's own code raises when it goes wrong (a bad
// address, an overrun stack, a bad instruction, abort) and which a watchdog
// sends too (ABRT). Their default action writes a core dump, which the
// handler keeps by ending with it.
constexpr int FAULT_SIGNALS[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// The handler's own stack, so that it has room when the program's stack has
// overflowed. alignas: a stack of 16-byte frames.
alignas(16) uint8_t handler_stack[size_t{64} * 1024];

void on_ending_signal(int signal_number) { host_end_by_signal(signal_number); }

// Calls each(s) for every signal the handler takes.
template <typename Each> void for_each_ending_signal(Each each) {
    for (int s : ENDING_SIGNALS) each(s);
    for (int s : FAULT_SIGNALS) each(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

// Whether the handler took SIGXCPU, so that a lowered CPU limit ends the run
// through it.
bool xcpu_caught;

} // namespace

// Async-signal-safe throughout: tcsetattr, write, send, poll, signal,
// sigprocmask and raise. The settings are put back first, without waiting
// for the output to drain; what standard error holds back and the erase of
// the status line are written only as far as it takes them at once, so
// that a terminal that takes no output cannot hold the end up. Then the
// signal comes again with its default action, which ends the process and,
// for a fault, writes the core dump where one is wanted.
void host_end_by_signal(int signal_number) {
    host_lines_put_back();
    // The line is drawn only when nothing is held back, so it is erased
    // only when standard error has taken all that was.
    if (host_error_write_held_at_once()) host_status_line_erase_at_once();
    signal(signal_number, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
    // cppcheck-suppress unreachableCode ; raise returns for a signal whose action does not end
    _exit(128 + signal_number);
}

void host_catch_ending_signals() {
    static bool caught;
    if (caught) return;
    caught = true;
    stack_t alternate{};
    if (sigaltstack(nullptr, &alternate) == 0 && (alternate.ss_flags & SS_DISABLE) != 0) {
        alternate.ss_sp = handler_stack;
        alternate.ss_size = sizeof handler_stack;
        alternate.ss_flags = 0;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for_each_ending_signal([&action](int s) { sigaddset(&action.sa_mask, s); });
    for_each_ending_signal([&action](int s) {
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) != 0 || (before.sa_flags & SA_SIGINFO) != 0 ||
            before.sa_handler != SIG_DFL)
            return;
        sigaction(s, &action, nullptr);
        if (s == SIGXCPU) xcpu_caught = true;
    });
}

// A soft limit of 0 would read as 1, so a hard limit of 1 stays as it is.
void host_lower_soft_cpu_limit() {
    rlimit cpu{};
    if (!xcpu_caught || getrlimit(RLIMIT_CPU, &cpu) != 0 || cpu.rlim_max == RLIM_INFINITY ||
        cpu.rlim_max < 2 || cpu.rlim_cur < cpu.rlim_max)
        return;
    cpu.rlim_cur = cpu.rlim_max - 1;
    setrlimit(RLIMIT_CPU, &cpu);
}
