// A terminal as the input file: read to its end, and not read again after it.
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <unistd.h>

namespace {

// A terminal as the input, by its name and as /dev/stdin: Ctrl-D at the
// start of a line is its end, but a later read would wait for the next
// line. The skip runs on past that end (S 10 of 3 bytes) without reading
// again, and the end record follows at once.
TEST(TerminalInput, IsNotReadAgainAfterItsEnd) {
    for (const char *input : {"\"$t\"", "/dev/stdin <\"$t\""}) {
        SCOPED_TRACE(input);
        ScratchDir dir;
        int master = -1, slave = -1;
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0); // canonical, VEOF ^D
        ASSERT_EQ(write(master, "abc\x04\x04", 5), 5);
        const RunResult r =
            korvan_script(dir, "t='" + std::string(name) + "'; exec timeout 10 \"$0\" " + input +
                                   " S 10 F out.hex");
        close(master);
        close(slave);
        EXPECT_EQ(r.status, 0) << r.err; // 124 when the time ran out
        EXPECT_EQ(dir.read("out.hex"), ":00000001FF\r\n\x1A");
    }
}

} // namespace
