// Standard output, or standard error where the console or the stream goes
// there, that is the input file: the run is refused before anything is
// written, except for a terminal, which carries two directions.
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

// Standard output, or standard error where the console or the stream goes
// there, being the input: the run is refused before anything is written,
// said on standard error unless that is the input too. F naming the pipe
// that is read is refused as F naming the input file is.
TEST(OutputIsInput, RunIsRefusedAndTheInputLeftAsItWas) {
    const std::string said = "korvan: standard output: is the input file self.bin\n";
    const struct {
        const char *script;
        std::string out, err;
    } cases[] = {
        {"\"$0\" self.bin X 1<>self.bin", "", said},
        {"\"$0\" self.bin >>self.bin", "", said},
        {"\"$0\" self.bin Q >>self.bin", "", said},
        {"\"$0\" self.bin >>self.bin 2>&1", "", ""},
        {"\"$0\" self.bin F /dev/stdout 2>>self.bin", "", ""},
        {"\"$0\" self.bin F /dev/stdout 2>>self.bin >/dev/null", "", ""},
        {"\"$0\" self.bin F /dev/stderr 2>>self.bin", "", ""},
        {"cat self.bin 2>/dev/null | \"$0\" /dev/stdin F /dev/stdin",
         BANNER + console("Sending output to /dev/stdin\n") + "\r\nCan't create /dev/stdin",
         "korvan: /dev/stdin: is the input file\n"},
        {"mkfifo p && exec 3<>p && \"$0\" p X >&3", "",
         "korvan: standard output: is the input file p\n"},
    };
    for (const size_t size : {3000, 400'000}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.script) + " with " + std::to_string(size) + " bytes");
            ScratchDir dir;
            const std::string image = random_image(size);
            dir.write("self.bin", image);
            const RunResult r = korvan_script(dir, std::string("timeout 20 ") + "bash -c '" +
                                                       c.script + "' \"$0\"");
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
            EXPECT_TRUE(dir.read("self.bin") == image);
        }
    }
}

// A terminal carries two directions: the one it is read from may take the
// console too. Ctrl-D at the start of a line ends its input.
TEST(OutputIsInput, TerminalMayBeBoth) {
    ScratchDir dir;
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0); // canonical, VEOF ^D
    ASSERT_EQ(write(master, "abc\n\x04", 5), 5);
    const RunResult r = korvan_script(dir, "t='" + std::string(name) +
                                               "'; exec timeout 10 \"$0\" \"$t\" X >\"$t\"");
    std::string shown;
    char chunk[4096];
    pollfd ready{master, POLLIN, 0};
    for (ssize_t n; poll(&ready, 1, 0) > 0 && (n = read(master, chunk, sizeof chunk)) > 0;)
        shown.append(chunk, static_cast<size_t>(n));
    close(master);
    close(slave);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(shown.find(":04000000616263"), std::string::npos) << shown;
}

} // namespace
