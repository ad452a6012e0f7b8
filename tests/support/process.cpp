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

} // namespace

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

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(options.stdout_to_file ? out_file : out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        if (out_file >= 0) close(out_file);
        if (!options.stdout_path.empty()) {
            int fd = open(options.stdout_path.c_str(), O_WRONLY | O_NOCTTY);
            if (fd < 0) _exit(125);
            dup2(fd, 1);
            close(fd);
        }
        if (!options.stderr_path.empty()) {
            int fd = open(options.stderr_path.c_str(), O_WRONLY | O_NOCTTY);
            if (fd < 0) _exit(125);
            dup2(fd, 2);
            close(fd);
        }
        if (options.stderr_fd >= 0) dup2(options.stderr_fd, 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        for (const auto &name : options.unset) unsetenv(name.c_str());
        for (const auto &entry : options.env) putenv(const_cast<char *>(entry.c_str()));
        if (options.stack_limit >= 0) {
            rlimit lim{static_cast<rlim_t>(options.stack_limit),
                       static_cast<rlim_t>(options.stack_limit)};
            setrlimit(RLIMIT_STACK, &lim);
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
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
        lseek(out_file, 0, SEEK_SET);
        ssize_t got;
        while ((got = read(out_file, buf, sizeof buf)) > 0)
            result.out.append(buf, static_cast<size_t>(got));
        close(out_file);
        unlink(out_path.c_str());
    }
    return result;
}
