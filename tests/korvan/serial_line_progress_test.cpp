// The progress line of a send on the serial device: not drawn where a
// channel writes to standard error's own terminal.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

TEST(SerialLineProgress, NotDrawnWhenAChannelWritesToStandardErrorsTerminal) {
    ScratchDir dir;
    dir.write("in.bin", std::string(40, '\x33')); // 120 characters, 1.17 s at W 100
    struct Case {
        const char *why;
        std::string script; // "$t" is standard error's terminal, "$o" another one
        bool drawn;
    };
    const Case cases[] = {
        {"F on another terminal", "exec \"$0\" in.bin F \"$o\" W 100 2>\"$t\"", true},
        {"F on that terminal", "exec \"$0\" in.bin F \"$t\" W 100 2>\"$t\"", false},
        {"A on that terminal", "KORVAN_AUX=\"$t\" exec \"$0\" in.bin A W 100 2>\"$t\"", false},
        {"F CON, that terminal being the controlling one",
         "exec setsid bash -c 'exec 2<>\"$1\" && exec \"$0\" in.bin F CON W 100' \"$0\" \"$t\"",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        RawPty terminal, other;
        std::string shown;
        std::thread watch([&] { shown = joined(terminal.read_until('\0', 30s)); });
        std::thread drain([&] { other.read_until('\x1A', 30s); });
        const RunResult r = korvan_script(dir, "t='" + terminal.slave_name() + "'; o='" +
                                                   other.slave_name() + "'; " + c.script);
        ASSERT_EQ(write(terminal.slave(), "", 1), 1);
        watch.join();
        ASSERT_EQ(write(other.slave(), "\x1A", 1), 1);
        drain.join();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(shown.find("Sent ") != std::string::npos, c.drawn) << shown;
    }
}

} // namespace
