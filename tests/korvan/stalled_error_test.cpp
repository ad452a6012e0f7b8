// Standard error that takes nothing for a while (its terminal stopped by
// Ctrl-S, a pipe or a socket whose reader does not read) never holds up the
// serial device: the progress line's erase and the diagnostics that it
// cannot take are held back and written once it takes them, during the send
// or at the end, whole and in order. The built program runs with real
// pseudo-terminals, pipes and sockets.
#include "host_error_stream.h"
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const std::string WARNING = "korvan: warning: data past address FFFF wraps round to 0000\n";

// Starts the built program in the scratch folder with the serial device on
// aux, standard input on /dev/null, standard output on out (-1: /dev/null)
// and standard error on err, and returns its process id.
pid_t start(const ScratchDir &dir, const std::vector<std::string> &args, const RawPty &aux, int out,
            int err, const std::vector<std::string> &env = {}) {
    Launch how{.program = KORVAN_BIN, .args = args, .cwd = dir.path()};
    how.out.fd = out;
    how.err.fd = err;
    how.default_signals = all_signals();
    how.env = {"KORVAN_AUX=" + aux.slave_name()};
    how.env.insert(how.env.end(), env.begin(), env.end());
    return launch(how);
}

// The stream that the device should receive, as the output file gets it.
std::string stream_of(const ScratchDir &dir, std::vector<std::string> args) {
    args.insert(args.end(), {"F", "ref.hex"});
    EXPECT_EQ(korvan(dir, args).status, 0);
    return dir.read("ref.hex");
}

// Reads the device until it has count characters, or its 0x1A when count is
// 0, or 30 s have passed.
std::string receive(RawPty &aux, size_t count = 0) {
    std::string got;
    const auto deadline = steady_clock::now() + 30s;
    while (steady_clock::now() < deadline &&
           (count > 0 ? got.size() < count : got.find('\x1A') == std::string::npos))
        got += joined(aux.read_until('\x1A', 20ms));
    return got;
}

int wait_for(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class StalledError : public ::testing::Test {
  protected:
    void SetUp() override { dir.write("in.bin", random_image(1000)); }
    ScratchDir dir;
};

// The terminal is stopped before the run starts and resumed only once the
// device has the whole stream: 2430 characters at 1 ms. The erase of the
// progress line at the end of the data, and the warning that the second
// record's wrap brings, wait for the terminal; the device does not.
TEST_F(StalledError, AStoppedTerminalHoldsUpNeitherTheEraseNorADiagnostic) {
    const struct {
        const char *why;
        std::vector<std::string> args;
    } cases[] = {
        {"the erase at the end", {"in.bin"}},
        {"a warning in the middle", {"in.bin", "L", "FFE0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const std::string stream = stream_of(dir, c.args);
        RawPty aux, terminal;
        ASSERT_EQ(tcflow(terminal.slave(), TCOOFF), 0);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"W", "10", "A"});
        const pid_t pid = start(dir, args, aux, -1, terminal.slave());
        const std::string got = receive(aux);
        ASSERT_EQ(tcflow(terminal.slave(), TCOON), 0);
        std::string shown;
        std::thread watch([&] { shown = joined(terminal.read_until('\0', 30s)); });
        const int status = wait_for(pid);
        ASSERT_EQ(write(terminal.slave(), "", 1), 1);
        watch.join();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(got == stream) << got.size() << " of " << stream.size() << " characters";
        // Every drawing was refused; what was held back follows: the
        // blanks over the line, then the warning, if any.
        shown.pop_back();
        const bool warned = c.args.size() > 1;
        if (warned) {
            ASSERT_GE(shown.size(), WARNING.size()) << shown;
            EXPECT_EQ(shown.substr(shown.size() - WARNING.size()), WARNING);
            shown.resize(shown.size() - WARNING.size());
        }
        EXPECT_TRUE(std::regex_match(shown, std::regex("\r +\r"))) << shown;
    }
}

// Resumed during the send, the terminal gets the warning held back then,
// and the progress line comes back after it.
TEST_F(StalledError, TheHeldDiagnosticIsWrittenWhenTheTerminalTakesIt) {
    const std::vector<std::string> args{"in.bin", "L", "FFE0", "W", "10", "A"};
    RawPty aux, terminal;
    ASSERT_EQ(tcflow(terminal.slave(), TCOOFF), 0);
    const pid_t pid = start(dir, args, aux, -1, terminal.slave());
    // The warning is due some 80 characters in.
    const std::string first = receive(aux, 400);
    EXPECT_GE(first.size(), 400u) << "the send waited for the terminal";
    ASSERT_EQ(tcflow(terminal.slave(), TCOON), 0);
    std::string shown;
    std::thread watch([&] { shown = joined(terminal.read_until('\0', 30s)); });
    const std::string rest = receive(aux);
    EXPECT_EQ(wait_for(pid), 0);
    ASSERT_EQ(write(terminal.slave(), "", 1), 1);
    watch.join();
    EXPECT_NE(rest.find('\x1A'), std::string::npos);
    const size_t warned = shown.find(WARNING);
    ASSERT_NE(warned, std::string::npos) << shown;
    EXPECT_NE(shown.find("\rSent ", warned), std::string::npos) << "drawn again during the send";
}

// Standard error is a pipe or a socket filled before the run, whose reader
// reads only once the device has the whole stream. The full disk under F
// and the warning wait for it, in the order they came; the device gets the
// stream all the same. Without /proc the pipe cannot be opened once more,
// and is written whenever poll finds room.
TEST_F(StalledError, AFullPipeOrSocketHoldsUpNoDiagnostic) {
    const struct {
        const char *why;
        bool socket;
        std::vector<std::string> env;
    } cases[] = {
        {"a pipe", false, {}},
        {"a pipe without /proc",
         false,
         {"LD_PRELOAD=" NO_PROC_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0"}},
        {"a socket", true, {}},
    };
    const std::string stream = stream_of(dir, {"in.bin", "L", "FFE0"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        int ends[2]; // [0] read, [1] written
        if (c.socket) {
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        } else {
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        }
        // Filled through a non-blocking write, then left blocking, as a
        // shell hands it over.
        const int flags = fcntl(ends[1], F_GETFL);
        ASSERT_EQ(fcntl(ends[1], F_SETFL, flags | O_NONBLOCK), 0);
        const std::string block(4096, '.');
        size_t filled = 0;
        for (ssize_t put; (put = write(ends[1], block.data(), block.size())) > 0;)
            filled += static_cast<size_t>(put);
        ASSERT_EQ(errno, EAGAIN);
        ASSERT_EQ(fcntl(ends[1], F_SETFL, flags), 0);
        RawPty aux;
        const pid_t pid = start(dir, {"in.bin", "L", "FFE0", "W", "10", "A", "F", "/dev/full"}, aux,
                                -1, ends[1], c.env);
        close(ends[1]);
        const std::string got = receive(aux);
        std::string said;
        char buf[65536];
        for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;)
            said.append(buf, static_cast<size_t>(n));
        close(ends[0]);
        EXPECT_EQ(wait_for(pid), 1); // F failed
        EXPECT_TRUE(got == stream) << got.size() << " of " << stream.size() << " characters";
        ASSERT_GE(said.size(), filled);
        EXPECT_EQ(said.substr(filled), "korvan: /dev/full: No space left on device\n" + WARNING);
    }
}

// Standard output is standard error's terminal, stopped once the send has
// begun: the warning, due some 1230 characters in (data from FE00 wraps at
// the seventeenth record), is held back and the device goes on to the end of
// the data. The console then waits for the terminal at "End of file", as a
// console program does under Ctrl-S, and once it is resumed writes what was
// held back before its own text.
TEST_F(StalledError, HeldBytesComeBeforeTheConsoleOnTheSameTerminal) {
    const std::string stream = stream_of(dir, {"in.bin", "L", "FE00"});
    const size_t data = stream.size() - std::string(":00000001FF\r\n\x1A").size();
    RawPty aux, terminal;
    std::string shown;
    std::thread watch([&] { shown = joined(terminal.read_until('\0', 60s)); });
    const pid_t pid = start(dir, {"in.bin", "L", "FE00", "W", "10", "A"}, aux, terminal.slave(),
                            terminal.slave());
    std::string got = receive(aux, 77); // the first record line
    ASSERT_EQ(tcflow(terminal.slave(), TCOOFF), 0);
    got += receive(aux, data - got.size());
    EXPECT_EQ(got.size(), data) << "the send waited for the terminal";
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(tcflow(terminal.slave(), TCOON), 0);
    got += receive(aux);
    EXPECT_EQ(wait_for(pid), 0);
    ASSERT_EQ(write(terminal.slave(), "", 1), 1);
    watch.join();
    EXPECT_TRUE(got == stream) << got.size() << " of " << stream.size() << " characters";
    const size_t warned = shown.find(WARNING);
    ASSERT_NE(warned, std::string::npos) << shown;
    EXPECT_LT(warned, shown.find("End of file")) << shown;
}

} // namespace
