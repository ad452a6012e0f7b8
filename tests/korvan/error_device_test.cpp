// Standard error that is a character device other than a terminal's slave
// side: it is written by the poll fallback, never opened once more. Opened
// again by /proc/self/fd/2, a pty master would be a new pseudo-terminal that
// nobody reads, and every message would be lost.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Reads the slave side of a pseudo-terminal whose master is the program's
// standard error, until `until` has arrived or 20 s have passed.
std::string read_slave(int slave, const std::string &until) {
    std::string got;
    const auto deadline = steady_clock::now() + 20s;
    char chunk[65536];
    while (got.find(until) == std::string::npos && steady_clock::now() < deadline) {
        pollfd ready{slave, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const ssize_t n = read(slave, chunk, sizeof chunk);
        if (n <= 0) break;
        got.append(chunk, static_cast<size_t>(n));
    }
    return got;
}

// A pty master as standard error gets every message: a warning in a run that
// succeeds, and some 20 KB of reasons, more than the terminal's input takes
// at once, read while they come.
TEST(ErrorDevice, APtyMasterGetsEveryMessage) {
    const std::string warning = "korvan: warning: data past address FFFF wraps round to 0000\n";
    const std::string failed =
        "korvan: auxiliary device /nonexistent/aux: No such file or directory\n";
    std::vector<std::string> many{"in.bin", "X"};
    for (int i = 0; i < 300; ++i) many.emplace_back("A");
    std::string reasons;
    for (int i = 0; i < 300; ++i) reasons += failed;
    const struct {
        const char *why;
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {"a warning", {"in.bin", "L", "FFF0"}, 0, warning},
        {"300 failing A options", many, 1, reasons},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("in.bin", random_image(100));
        RawPty terminal;
        std::string got;
        std::thread reader([&] { got = read_slave(terminal.slave(), c.said); });
        RunOptions options;
        options.stderr_fd = terminal.master();
        const RunResult r = korvan(dir, c.args, options);
        reader.join();
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(got == c.said)
            << got.size() << " bytes of " << c.said.size() << ": " << got.substr(0, 200);
    }
}

// A pty master as standard error, its output stopped (as Ctrl-S stops a
// terminal's) before the run and started again only once the serial device
// has the whole paced send: the full disk under F and the wrap warning are
// held back meanwhile, and then come, in order.
TEST(ErrorDevice, AStoppedPtyMasterHoldsUpNoSend) {
    ScratchDir dir;
    dir.write("in.bin", random_image(1000));
    ASSERT_EQ(korvan(dir, {"in.bin", "L", "FFE0", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    const std::string full = "korvan: /dev/full: No space left on device\n";
    const std::string warning = "korvan: warning: data past address FFFF wraps round to 0000\n";
    RawPty terminal, aux;
    ASSERT_EQ(tcflow(terminal.master(), TCOOFF), 0);
    std::string got, said;
    std::thread device([&] {
        got = joined(aux.read_until('\x1A', 30s));
        tcflow(terminal.master(), TCOON);
        said = read_slave(terminal.slave(), warning);
    });
    RunOptions options;
    options.stderr_fd = terminal.master();
    options.env = {"KORVAN_AUX=" + aux.slave_name()};
    const RunResult r =
        korvan(dir, {"in.bin", "L", "FFE0", "W", "10", "A", "F", "/dev/full"}, options);
    device.join();
    EXPECT_EQ(r.status, 1); // F failed
    EXPECT_TRUE(got == stream) << got.size() << " of " << stream.size() << " characters";
    const size_t full_at = said.find(full);
    EXPECT_NE(full_at, std::string::npos) << said;
    EXPECT_LT(full_at, said.find(warning)) << said;
}

} // namespace
