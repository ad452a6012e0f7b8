// A write that a stop signal cuts short: the built program writes the
// console stream to a pipe in blocks larger than the pipe holds, and a stop
// and continue while it waits makes the write return having taken only part
// of the block. The rest must follow, and nothing twice.
#include "korvan_run.h"

#include <gtest/gtest.h>

namespace {

TEST(StoppedWrite, TheRestOfTheBlockFollows) {
    ScratchDir dir;
    dir.write("in.bin", random_image(200'000)); // some 480 KB of console text
    const RunResult normal = korvan(dir, {"in.bin", "X"});
    ASSERT_EQ(normal.status, 0);
    // The reader takes 64 KiB after each stop, so that the program is
    // waiting in a write, with part of its block taken, when the next
    // stop comes.
    // The test's process group may be orphaned (a CI runner's), and the
    // system then sends a stopped member SIGHUP: the program is started with
    // it ignored.
    const RunResult r = korvan_script(dir, R"(
        trap '' HUP
        mkfifo pipe
        "$0" in.bin X >pipe 2>/dev/null &
        program=$!
        exec 3<pipe
        for i in 1 2 3 4; do
            sleep 0.1
            kill -STOP $program && sleep 0.05 && kill -CONT $program
            dd bs=65536 count=1 iflag=fullblock status=none <&3 >>console.txt
        done
        cat <&3 >>console.txt
        wait $program)");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string console = dir.read("console.txt");
    EXPECT_EQ(console.size(), normal.out.size());
    EXPECT_TRUE(console == normal.out) << "the stream differs";
}

} // namespace
