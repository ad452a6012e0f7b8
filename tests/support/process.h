// Runs a program as a child process and captures its standard output,
// standard error and exit status.
#pragma once

#include <string>
#include <vector>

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
