// The signals that end a run: they must not leave a terminal raw or the
// status line drawn.
#pragma once

// Installs, once, a handler for every signal that ends the process by
// default and can be caught: those that a user, a shell or a supervisor
// sends (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and the like) and the
// faults (SIGSEGV, SIGBUS, SIGABRT and the like). It runs on a stack of its
// own, so a stack overflow reaches it too; it puts back every terminal set
// raw, erases the status line without waiting and ends the process by the
// same signal. Called before a terminal is set raw or the status line opens.
// A signal that the process was started with ignored (nohup, a background
// job) stays ignored, and one that already has a handler (a sanitizer's
// runtime) keeps it.
void host_catch_ending_signals();

// Once there is something to put back at the end (a terminal set raw, the
// status line drawn): under a CPU-time limit whose soft value is its hard
// one, where the kernel ends the process by SIGKILL, which no handler sees,
// lowers the soft value by a second, so that SIGXCPU, which the handler
// takes, comes first: the run ends a CPU second early, by a signal that says
// why, with the terminals put back. Only where the handler took SIGXCPU; a
// hard limit of one second cannot be lowered and stays as it is.
void host_lower_soft_cpu_limit();

// Puts back every terminal set raw, erases the status line and ends the
// process by the signal, with its default action.
[[noreturn]] void host_end_by_signal(int signal_number);
