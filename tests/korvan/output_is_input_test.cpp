// Standard output, standard error, the output file or the serial device that
// is the input: the run is refused before anything is written, except for a
// terminal, which carries two directions.
#include "korvan_run.h"
#include "loop_device.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Standard output or standard error being the input, whatever the options:
// the run is refused before anything is written. Standard output's line is
// said on standard error, unless that is the input too; standard error's on
// standard output, unless that is the input too or takes the stream (F
// /dev/stdout). F naming the pipe that is read is refused as F naming the
// input file is. A pipe or a FIFO that is standard error as well as the input
// would never end, korvan holding its writing end itself.
TEST(OutputIsInput, RunIsRefusedAndTheInputLeftAsItWas) {
    const std::string said = "korvan: standard output: is the input file self.bin\n";
    const std::string said_err = "korvan: standard error: is the input file self.bin\n";
    const struct {
        const char *script;
        std::string out, err;
    } cases[] = {
        {"\"$0\" self.bin X 1<>self.bin", "", said},
        {"\"$0\" self.bin >>self.bin", "", said},
        {"\"$0\" self.bin Q >>self.bin", "", said},
        {"\"$0\" self.bin >>self.bin 2>&1", "", ""},
        {"\"$0\" self.bin >>self.bin 2<>self.bin", "", ""},
        {"\"$0\" self.bin F /dev/stdout 2>>self.bin", "", ""},
        {"\"$0\" self.bin F /dev/stdout 2>>self.bin >/dev/null", "", ""},
        {"\"$0\" self.bin F /dev/stderr 2>>self.bin", said_err, ""},
        {"\"$0\" self.bin B 300 F k.hex 2>>self.bin; s=$?; test ! -e k.hex && exit $s", said_err,
         ""},
        {"\"$0\" self.bin L FFF0 2<>self.bin", said_err, ""},
        {"\"$0\" self.bin Q 2>>self.bin", said_err, ""},
        {"mkfifo p && exec 3<>p && \"$0\" p 2>&3", "korvan: standard error: is the input file p\n",
         ""},
        {"cat self.bin 2>/dev/null | \"$0\" /dev/stdin 2>/dev/stdin",
         "korvan: standard error: is the input file /dev/stdin\n", ""},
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

// A block device is the same file by any name of it, the same device number
// (a second node made with mknod has an inode of its own): as F, as the
// serial device, as standard output or as standard error it is refused
// before anything is written, and the device keeps its bytes.
TEST(OutputIsInput, BlockDeviceByAnyName) {
    ScratchDir dir;
    const std::string image = random_image(65536);
    dir.write("img", image);
    const LoopDevice loop(dir.file("img"));
    if (loop.name().empty()) GTEST_SKIP() << loop.why();
    struct stat st {};
    ASSERT_EQ(stat(loop.name().c_str(), &st), 0);
    const std::string alias = dir.file("alias");
    if (mknod(alias.c_str(), S_IFBLK | 0600, st.st_rdev) != 0)
        GTEST_SKIP() << "no second node for the loop device: mknod refused";
    const std::string said = "korvan: standard output: is the input file $L\n";
    const struct {
        const char *script;
        std::string out, err; // $L stands for the device's name
    } cases[] = {
        {"\"$0\" \"$L\" F \"$L\"",
         BANNER + console("Sending output to $L\n") + "\r\nCan't create $L",
         "korvan: $L: is the input file\n"},
        {"\"$0\" \"$L\" F alias",
         BANNER + console("Sending output to alias\n") + "\r\nCan't create alias",
         "korvan: alias: is the input file\n"},
        {"\"$0\" \"$L\" 1<>alias", "", said},
        {"\"$0\" \"$L\" X 1<>\"$L\"", "", said},
        {"KORVAN_AUX=alias \"$0\" \"$L\" A", BANNER + console("Output to AUX\n"),
         "korvan: auxiliary device alias: is the input file\n"},
        {"\"$0\" \"$L\" 2<>alias", "korvan: standard error: is the input file $L\n", ""},
    };
    auto named = [&](std::string text) {
        for (size_t at; (at = text.find("$L")) != std::string::npos;)
            text.replace(at, 2, loop.name());
        return text;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        const RunResult r =
            korvan_script(dir, std::string("export L='") + loop.name() + "'; timeout 20 bash -c '" +
                                   c.script + "' \"$0\"");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, named(c.out));
        EXPECT_EQ(r.err, named(c.err));
        EXPECT_TRUE(read_file(loop.name()) == image) << "the device was written";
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
