// The signals that stop a run: they must not leave a terminal raw or the
// status line drawn.
#pragma once

// Installs, once, a handler for every signal that ends the process by
// default and that a user, a shell or a supervisor sends (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1 and the like): it puts back every terminal set
// raw, erases the status line without waiting and ends the process by the
// same signal. Called before a terminal is set raw or the status line opens.
// A stop signal that the process was started with ignored (nohup, a
// background job) stays ignored.
void host_catch_stop_signals();

// Puts back every terminal set raw, erases the status line and ends the
// process by the signal, with its default action.
[[noreturn]] void host_end_by_signal(int signal_number);
