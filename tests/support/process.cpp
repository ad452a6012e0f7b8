/*
 * Sets up a child between fork and exec, and drives it to its end on top of that. run_program
 * describes the child in a Launch, then writes its input and collects its output in one poll loop,
 * and reaps it only once all three pipes are closed. A stream sent somewhere other than its pipe
 * leaves that pipe without a writer, so it simply reads as ended and the loop needs no special
 * case. Output sent to a temporary file is read back after the child has ended.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// In the child: puts s on descriptor target, or returns false.
bool take_stream(const StreamAs &s, int target) {
    // A relative path is opened before launch changes folder, so it is looked up from the parent's
    // folder, not from cwd.
    const int fd = s.fd >= 0         ? s.fd
                   : !s.path.empty() ? open(s.path.c_str(), s.flags, 0600)
                                     : open("/dev/null", O_RDWR);
    if (fd < 0) return false;
    if (fd != target && dup2(fd, target) < 0) return false;
    return true;
}

} // namespace

std::vector<int> all_signals() {
    std::vector<int> all;
    for (int s = 1; s < NSIG; ++s) all.push_back(s);
    return all;
}

pid_t launch(const Launch &how) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The streams are taken in order: a descriptor named for one of them is
    // above 2, as the test's own standard streams are open.
    if (!take_stream(how.in, 0) || !take_stream(how.out, 1) || !take_stream(how.err, 2)) _exit(125);
    // This follows the taking of the streams because the list may name the descriptors they came
    // from; an entry of -1 is passed over. A child that kept the write end of its own input pipe
    // would never see its input end.
    for (const int fd : how.closed)
        if (fd > 2) close(fd);
    for (const StreamAs *s : {&how.in, &how.out, &how.err})
        if (s->fd > 2) close(s->fd);
    if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0) _exit(125);
    if (how.new_session && setsid() < 0) _exit(125);
    // Ignored signals and the mask of blocked ones both survive exec, so both are reset here. For
    // SIGKILL and SIGSTOP, which all_signals() includes, signal() fails and the loop goes on.
    if (!how.default_signals.empty()) {
        for (const int s : how.default_signals) signal(s, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }
    // Comes after the reset, so it holds even for a signal that default_signals lists too.
    if (how.ignored != 0) signal(how.ignored, SIG_IGN);
    for (const auto &[resource, value] : how.limits) {
        const rlimit limit{value, value};
        setrlimit(resource, &limit);
    }
    // Removal comes first: a name in both lists ends up with the value from env. putenv keeps the
    // pointer it is given, and the strings in how last until execv.
    for (const auto &name : how.unset) unsetenv(name.c_str());
    for (const auto &entry : how.env) putenv(const_cast<char *>(entry.c_str()));
    std::vector<char *> argv{const_cast<char *>(how.program.c_str())};
    for (const auto &a : how.args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // No search of PATH is made, and a relative program name is looked up after the change to cwd.
    execv(how.program.c_str(), argv.data());
    _exit(127);
}

RunResult run_program(const std::string &program, const std::vector<std::string> &args,
                      const RunOptions &options) {
    std::signal(SIGPIPE, SIG_IGN); // a child may close its input early
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");

    // In the temporary folder that TMPDIR names, as the scratch folders are.
    std::string out_path = (std::filesystem::temp_directory_path() / "kvout.XXXXXX").string();
    int out_file = -1;
    if (options.stdout_to_file) {
        out_file = mkstemp(out_path.data());
        if (out_file < 0) throw std::runtime_error("mkstemp");
    }

    Launch how{.program = program, .args = args, .cwd = options.cwd};
    how.in.fd = in_pipe[0];
    how.out = options.stdout_path.empty()
                  ? StreamAs{.fd = options.stdout_to_file ? out_file : out_pipe[1]}
                  : StreamAs{.path = options.stdout_path};
    how.err = options.stderr_fd >= 0        ? StreamAs{.fd = options.stderr_fd}
              : options.stderr_path.empty() ? StreamAs{.fd = err_pipe[1]}
                                            : StreamAs{.path = options.stderr_path};
    how.closed = {in_pipe[0],  in_pipe[1],  out_pipe[0], out_pipe[1],
                  err_pipe[0], err_pipe[1], out_file};
    how.env = options.env;
    how.unset = options.unset;
    if (options.stack_limit >= 0)
        how.limits.emplace_back(RLIMIT_STACK, static_cast<rlim_t>(options.stack_limit));
    const pid_t pid = launch(how);
    if (pid < 0) throw std::runtime_error("fork");
    // The parent must drop the child's ends: with a write end still open here, the output pipes
    // would never read as ended and the loop below would not finish.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A blocking write of a large input could wait for a child that is itself waiting for its full
    // output pipe to be read.
    set_nonblocking(in_pipe[1]);

    RunResult result;
    size_t written = 0;
    bool in_open = true;
    if (options.input.empty()) {
        close(in_pipe[1]);
        in_open = false;
    }
    bool out_open = true, err_open = true;
    char buf[65536];
    while (out_open || err_open || in_open) {
        pollfd fds[3];
        int n = 0;
        // Positions in fds shift as pipes close: with standard output ended, standard error takes
        // 0 and input 1. -1 marks a pipe not polled in this round.
        int out_i = -1, err_i = -1, in_i = -1;
        if (out_open) {
            fds[n] = {out_pipe[0], POLLIN, 0};
            out_i = n++;
        }
        if (err_open) {
            fds[n] = {err_pipe[0], POLLIN, 0};
            err_i = n++;
        }
        if (in_open) {
            fds[n] = {in_pipe[1], POLLOUT, 0};
            in_i = n++;
        }
        if (poll(fds, static_cast<nfds_t>(n), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll");
        }
        auto drain = [&](int index, int fd, std::string &into, bool &open) {
            // A hang-up can arrive with bytes still in the pipe, so it leads to a read as well;
            // only a read that returns nothing closes the pipe.
            if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = read(fd, buf, sizeof buf);
            if (got > 0)
                into.append(buf, static_cast<size_t>(got));
            else {
                close(fd);
                open = false;
            }
        };
        drain(out_i, out_pipe[0], result.out, out_open);
        drain(err_i, err_pipe[0], result.err, err_open);
        if (in_i >= 0 && fds[in_i].revents) {
            ssize_t put =
                write(in_pipe[1], options.input.data() + written, options.input.size() - written);
            if (put > 0) written += static_cast<size_t>(put);
            if (put < 0 || written == options.input.size()) {
                close(in_pipe[1]);
                in_open = false;
            }
        }
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;

    if (options.stdout_to_file) {
        // The child's descriptor shares its file offset with out_file, so after 10 bytes of output
        // the offset stands at 10 and a read from there would find nothing.
        lseek(out_file, 0, SEEK_SET);
        ssize_t got;
        while ((got = read(out_file, buf, sizeof buf)) > 0)
            result.out.append(buf, static_cast<size_t>(got));
        close(out_file);
        unlink(out_path.c_str());
    }
    return result;
}
