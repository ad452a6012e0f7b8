// A terminal that the user names (the input, F's file, the serial device)
// is opened without becoming the controlling terminal, even by a run that
// leads a session of its own and has none.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Starts the built program in the scratch folder as the leader of a new
// session, which has no controlling terminal, with its standard streams on
// /dev/null and no other descriptor; returns once it runs the program.
pid_t start_session_leader(const ScratchDir &dir, const std::vector<std::string> &args,
                           const std::string &aux) {
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (setsid() < 0 || null < 0 || chdir(dir.path().c_str()) != 0) _exit(125);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Nothing of the test's own, the terminal least of all, is left open
        // in the program: the terminal it has open is one it opened itself.
        // The pipe's end closes as the program starts.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        setenv("KORVAN_AUX", aux.c_str(), 1);
        std::vector<char *> argv{const_cast<char *>(KORVAN_BIN)};
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(KORVAN_BIN, argv.data());
        _exit(127);
    }
    close(started[1]);
    char byte;
    while (read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(started[0]);
    return pid;
}

// Whether the process has path open.
bool has_open(pid_t pid, const std::string &path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *const listing = opendir(fds.c_str());
    if (listing == nullptr) return false;
    bool found = false;
    while (const dirent *entry = readdir(listing)) {
        char target[256];
        const ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == path) found = true;
    }
    closedir(listing);
    return found;
}

// The device number of the process's controlling terminal, 0 for none
// (tty_nr in /proc/PID/stat), or -1 when it cannot be read.
long controlling_terminal(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) return -1;
    char state = 0;
    long parent = 0, group = 0, session = 0, terminal = -1;
    if (sscanf(stat.c_str() + after_name + 1, " %c %ld %ld %ld %ld", &state, &parent, &group,
               &session, &terminal) != 5)
        return -1;
    return terminal;
}

TEST(ControllingTerminal, NoTerminalNamedByTheUserIsTaken) {
    const struct {
        const char *what;
        std::vector<std::string> args; // "term" is a link to the terminal
    } runs[] = {
        {"the input", {"term", "F", "out.hex"}},
        {"the input by a device name", {"AUX", "F", "out.hex"}},
        // Recent kernels give no controlling terminal to an open for writing
        // only; older ones do.
        {"F's file", {"/dev/zero", "F", "term", "W", "1"}},
        {"the serial device", {"/dev/zero", "A", "W", "1"}},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.what);
        ScratchDir dir;
        RawPty terminal;
        ASSERT_EQ(symlink(terminal.slave_name().c_str(), dir.file("term").c_str()), 0);
        const pid_t pid = start_session_leader(dir, run.args, dir.file("term"));
        ASSERT_GT(pid, 0);
        // The terminal becomes the controlling one, if at all, in the open
        // that makes its descriptor.
        const auto deadline = steady_clock::now() + 30s;
        bool opened = false;
        while (!(opened = has_open(pid, terminal.slave_name())) && steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(opened);
        EXPECT_EQ(controlling_terminal(pid), 0);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
}

} // namespace
