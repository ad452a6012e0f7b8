// Starts a program as a child process: launch() forks and executes it with
// the standard streams, folder, environment, signals and limits asked for;
// run_program() runs it to its end on pipes and captures its standard
// output, standard error and exit status.
#pragma once

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

// One standard stream of the child: a descriptor of this process, else a
// file opened by name in the child (created with mode 0600 when the flags
// say so), else /dev/null.
struct StreamAs {
    int fd = -1;
    std::string path = {};
    int flags = O_WRONLY | O_NOCTTY;
};

// How launch() starts a program.
struct Launch {
    std::string program = {};
    std::vector<std::string> args = {};   // after the program's name
    std::string cwd = {};                 // working folder; empty keeps the current one
    StreamAs in = {}, out = {}, err = {}; // standard input, output and error
    std::vector<int> closed = {};         // descriptors of this process closed in the child
    std::vector<std::string> env = {};    // NAME=value entries added to its environment
    std::vector<std::string> unset = {};  // variables removed from it
    // Signals set to their default actions, with no signal blocked; the rest
    // keep this process's actions (run_program ignores SIGPIPE).
    std::vector<int> default_signals = {};
    int ignored = 0;                                 // a signal then set to be ignored, 0 for none
    bool new_session = false;                        // it leads a session of its own (setsid)
    std::vector<std::pair<int, rlim_t>> limits = {}; // resource, its soft and hard value
};

// Forks and executes how.program, and returns the child's process id, or -1
// when the fork fails. A child that cannot set up what is asked ends with
// status 125, one that cannot execute the program with 127.
pid_t launch(const Launch &how);

// Every signal that has an action, 1 to NSIG - 1.
std::vector<int> all_signals();

struct RunResult {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 when the child did not exit normally
};

struct RunOptions {
    std::string cwd;                // working folder; empty keeps the current one
    std::string input;              // bytes written to the child's standard input
    std::vector<std::string> env;   // extra NAME=value entries
    std::vector<std::string> unset; // variables removed from the environment
    long stack_limit = -1;          // RLIMIT_STACK for the child in bytes, -1 to leave it
    bool stdout_to_file = false;    // standard output is a file (else a pipe)
    std::string stdout_path;        // standard output is this file or device
    std::string stderr_path;        // standard error is this file or device
    int stderr_fd = -1;             // standard error is this descriptor of the caller's
};

RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const RunOptions &options = {});
