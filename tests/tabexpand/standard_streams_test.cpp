// The built program with standard streams that arrive closed or fail: no
// byte of a file is lost to them.
#include "loop_device.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A closed standard stream is never taken by the input or the output, so
// neither gets a mark or a diagnostic, even the input that is refused as output;
// the streams left open get what they always get.
TEST(StandardStreams, ClosedStandardStreamsCostNoByteOfAFile) {
    const BigText text = big_text(4000);
    ASSERT_GT(text.input.size(), 64U * 1024);
    struct Case {
        const char *closing;
        bool out_open;
        bool err_open;
    } cases[] = {
        {"<&-", true, true},
        {">&-", false, true},
        {"2>&-", true, false},
        {"<&- >&- 2>&-", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closing);
        ScratchDir dir;
        dir.write("notes.txt", text.input);
        dir.write("self.tab", text.input);
        const std::string script = std::string("exec \"$0\" \"$@\" ") + c.closing;
        RunResult copy = run_in_shell(dir, script, {"notes.txt"});
        EXPECT_EQ(copy.status, 0);
        EXPECT_TRUE(copy.out == (c.out_open ? marks(text.lines + 1) : "")) << "the marks";
        EXPECT_EQ(copy.err, "");
        EXPECT_EQ(dir.read("notes.txt"), text.input);
        EXPECT_EQ(dir.read("notes.tab"), text.output);
        RunResult refused = run_in_shell(dir, script, {"self.tab"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, c.out_open ? cannot_open("self.tab") : "");
        EXPECT_EQ(refused.err, c.err_open ? "tabexpand: self.tab: is the input file\n" : "");
        EXPECT_EQ(dir.read("self.tab"), text.input);
    }
}

// A closed standard stream that /dev/null cannot replace would be taken by the
// first file opened: the program gives up before it opens any, and says why
// when standard error is open.
TEST(StandardStreams, ClosedStreamWithoutDevNullEndsWithStatusOne) {
    const std::string preload = "LD_PRELOAD=\"$1\" ASAN_OPTIONS=verify_asan_link_order=0 ";
    const std::string refused = "tabexpand: /dev/null: Permission denied\n";
    struct Case {
        const char *closing;
        std::string err;
    } cases[] = {{"<&-", refused}, {">&-", refused}, {"2>&-", ""}, {"<&- 2>&-", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.closing);
        ScratchDir dir;
        dir.write("notes.txt", "a\tb\n");
        RunResult run = run_in_shell(dir, preload + "exec \"$0\" notes.txt " + c.closing,
                                     {NO_DEV_NULL_LIBRARY});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(dir.exists("notes.tab"));
    }
    // With every stream open, /dev/null is not needed.
    ScratchDir dir;
    dir.write("notes.txt", "a\tb\n");
    RunResult run = run_in_shell(dir, preload + "exec \"$0\" notes.txt", {NO_DEV_NULL_LIBRARY});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, marks(2));
    EXPECT_EQ(dir.read("notes.tab"), "a   b\r\n");
}

// Standard output that fails is reported once and dropped; the file is still
// written whole, and the status says that not everything happened.
TEST(StandardStreams, FailedStandardOutputLeavesTheFileWhole) {
    // Two bytes of marks per line: far more than a pipe holds.
    const BigText text = big_text(300000);
    struct Case {
        const char *name;
        const char *script;
        const char *reason;
    } cases[] = {
        {"ReaderGoesAway", "\"$0\" \"$@\" | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}",
         "Broken pipe"},
        {"FullDisk", "exec \"$0\" \"$@\" >/dev/full", "No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("notes.txt", text.input);
        RunResult run = run_in_shell(dir, c.script, {"notes.txt"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("tabexpand: standard output: ") + c.reason + "\n");
        EXPECT_TRUE(dir.read("notes.tab") == text.output) << "the file is whole";
    }
}

// Standard output or standard error that is the input, by any name, is
// refused before anything is written: no mark, no .tab, the input's bytes as
// they were, status 1. The one line that says so goes to the other stream,
// and nowhere when both are the input.
TEST(StandardStreams, StandardStreamThatIsTheInputIsRefused) {
    const BigText text = big_text(4000);
    ASSERT_GT(text.input.size(), 64U * 1024);
    const std::string out_is = "tabexpand: standard output: is the input file ";
    const std::string err_is = "tabexpand: standard error: is the input file ";
    struct Case {
        const char *script;
        std::string out;
        std::string err;
    } cases[] = {
        {"\"$0\" x.txt b.txt 2>>x.txt", err_is + "x.txt\n", ""},
        {"\"$0\" x.txt >>x.txt", "", out_is + "x.txt\n"},
        {"\"$0\" x.txt 1<>x.txt", "", out_is + "x.txt\n"},
        {"\"$0\" x.txt 2<>x.txt", err_is + "x.txt\n", ""},
        {"\"$0\" x.txt >>x.txt 2>&1", "", ""},
        {"\"$0\" ./x.txt 1<>link.txt", "", out_is + "./x.txt\n"},
        {"\"$0\" CON: <x.txt >>x.txt", "", out_is + "CON:\n"},
        {"\"$0\" con: <x.txt 2>>x.txt", err_is + "con:\n", ""},
        {"\"$0\" CON: <x.txt 1<>x.txt 2>&1", "", ""},
        {"\"$0\" stdin <x.txt 1<>stdin", "", out_is + "stdin\n"},
        // A FIFO or a pipe that is the input and a standard stream: the run
        // would hold its writing end and wait for ever.
        {"timeout 20 \"$0\" in.fifo 1<>in.fifo", "", out_is + "in.fifo\n"},
        {"timeout 20 \"$0\" in.fifo 2<>in.fifo", err_is + "in.fifo\n", ""},
        {"timeout 20 \"$0\" CON: < <(printf 'a\\tb\\n' 2>/dev/null) 1<>/dev/stdin", "",
         out_is + "CON:\n"},
        {"timeout 20 \"$0\" CON: < <(printf 'a\\tb\\n' 2>/dev/null) 2<>/dev/stdin",
         err_is + "CON:\n", ""},
        {"timeout 20 \"$0\" stdout", "", out_is + "stdout\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        ScratchDir dir;
        dir.write("x.txt", text.input);
        ASSERT_EQ(link(dir.file("x.txt").c_str(), dir.file("link.txt").c_str()), 0);
        ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
        // The standard streams by names in the scratch folder, so that a
        // copy made by mistake lands there, not beside /dev/stdin.
        ASSERT_EQ(symlink("/dev/stdin", dir.file("stdin").c_str()), 0);
        ASSERT_EQ(symlink("/dev/stdout", dir.file("stdout").c_str()), 0);
        RunResult run = run_in_shell(dir, c.script, {});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(dir.read("x.txt") == text.input) << "the input is as it was";
        for (const char *copy :
             {"x.tab", "CON:.tab", "con:.tab", "in.tab", "link.tab", "stdin.tab", "stdout.tab"})
            EXPECT_FALSE(dir.exists(copy)) << copy;
    }
}

// Standard output or standard error that is the output file, by any name, is
// refused as well before anything is written: no mark, the .tab's bytes as
// the shell left them, status 1, the line on the other stream and nowhere
// when both are the file. A pipe reached through /dev/stdout and a FIFO
// would take the copy among the marks. /dev/null keeps no bytes to meet.
TEST(StandardStreams, StandardStreamThatIsTheOutputIsRefused) {
    const std::string out_is = "tabexpand: standard output: is the output file ";
    const std::string err_is = "tabexpand: standard error: is the output file ";
    struct Case {
        const char *script;
        // "file" (holding "old\n"), "fifo", or the target of x.tab as a symlink.
        const char *tab;
        std::string out;
        std::string err;
        const char *tab_after; // the bytes left in x.tab; null: not read
        int status = 1;
    } cases[] = {
        {"\"$0\" x.txt >x.tab", "file", "", out_is + "x.tab\n", ""},
        {"\"$0\" x.txt >>x.tab", "file", "", out_is + "x.tab\n", "old\n"},
        {"\"$0\" x.txt 1<>x.tab", "file", "", out_is + "x.tab\n", "old\n"},
        {"\"$0\" x.txt 2>x.tab", "file", err_is + "x.tab\n", "", ""},
        {"\"$0\" x.txt 2>>x.tab", "file", err_is + "x.tab\n", "", "old\n"},
        {"\"$0\" x.txt >>x.tab 2>&1", "file", "", "", "old\n"},
        {"\"$0\" x.txt >>x.tab 2>>link.tab", "file", "", "", "old\n"},
        {"\"$0\" ./x.txt >>link.tab", "file", "", out_is + "./x.tab\n", "old\n"},
        {"\"$0\" x.txt 1<>x.tab", "fifo", "", out_is + "x.tab\n", ""},
        {"\"$0\" x.txt 2<>x.tab", "fifo", err_is + "x.tab\n", "", ""},
        {"\"$0\" x.txt", "/dev/stdout", "", out_is + "x.tab\n", nullptr},
        {"\"$0\" x.txt", "/dev/stderr", err_is + "x.tab\n", "", nullptr},
        {"\"$0\" x.txt 2>&1", "/proc/self/fd/1", "", "", nullptr},
        {"\"$0\" x.txt >x.tab 2>x.tab", "/dev/null", "", "", nullptr, 0},
    };
    const std::string input = "a\tb\r\nc\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.script) + " with x.tab " + c.tab);
        ScratchDir dir;
        dir.write("x.txt", input);
        const std::string tab = std::string(c.tab);
        if (tab == "file") {
            dir.write("x.tab", "old\n");
        } else if (tab == "fifo") {
            ASSERT_EQ(mkfifo(dir.file("x.tab").c_str(), 0600), 0);
        } else {
            ASSERT_EQ(symlink(c.tab, dir.file("x.tab").c_str()), 0);
        }
        ASSERT_EQ(symlink("x.tab", dir.file("link.tab").c_str()), 0);
        // The test holds the FIFO open, so that what reaches it stays to be read.
        const int fifo = tab == "fifo" ? open(dir.file("x.tab").c_str(), O_RDWR | O_NONBLOCK) : -1;
        RunResult run = run_in_shell(dir, c.script, {});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(dir.read("x.txt"), input);
        if (fifo >= 0) {
            char bytes[256];
            const ssize_t got = read(fifo, bytes, sizeof bytes);
            EXPECT_EQ(std::string(bytes, got > 0 ? size_t(got) : 0), c.tab_after);
            close(fifo);
        } else if (c.tab_after != nullptr) {
            EXPECT_EQ(dir.read("x.tab"), c.tab_after);
        }
    }
}

// A terminal or another character device carries its two directions apart:
// as the input and a standard stream at once it is no reason to refuse.
TEST(StandardStreams, CharacterDeviceAsTheInputAndAStreamIsCopied) {
    ScratchDir dir;
    ASSERT_EQ(symlink("/dev/null", dir.file("null").c_str()), 0);
    RunResult run = run_in_shell(dir, "exec \"$0\" null >null 2>null", {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("null.tab"), "");
}

// A block device is one file by every node made for it: as the input it is
// refused as standard output, standard error or the .tab by any of them, as
// the .tab as standard output by another, and its bytes stay as they were.
TEST(StandardStreams, BlockDeviceIsTheInputByEveryNodeOfIt) {
    ScratchDir dir;
    const BigText text = big_text(3000);
    dir.write("image", text.input + std::string(size_t{256} * 1024 - text.input.size(), '\n'));
    const LoopDevice loop(dir.file("image"));
    if (loop.name().empty()) GTEST_SKIP() << loop.why();
    struct stat device {};
    ASSERT_EQ(stat(loop.name().c_str(), &device), 0);
    // Another node of the same device, with an inode of its own.
    if (mknod(dir.file("dev.txt").c_str(), S_IFBLK | 0600, device.st_rdev) != 0)
        GTEST_SKIP() << "no device node can be made in the scratch folder (mknod)";
    ASSERT_EQ(symlink(loop.name().c_str(), dir.file("dev.tab").c_str()), 0);
    ASSERT_EQ(symlink(loop.name().c_str(), dir.file("plain.tab").c_str()), 0);
    // The device's own node by a name in the scratch folder, so that a copy
    // made by mistake lands there, not in /dev.
    ASSERT_EQ(symlink(loop.name().c_str(), dir.file("loop").c_str()), 0);
    dir.write("plain.txt", "a\tb\n");
    const std::string before = read_file(loop.name());
    const std::string L = loop.name();
    struct Case {
        std::string script;
        std::string out;
        std::string err;
    } cases[] = {
        {"\"$0\" loop 1<>" + L, "", "tabexpand: standard output: is the input file loop\n"},
        {"\"$0\" dev.txt 1<>" + L, "", "tabexpand: standard output: is the input file dev.txt\n"},
        {"\"$0\" dev.txt 2<>" + L, "tabexpand: standard error: is the input file dev.txt\n", ""},
        {"\"$0\" CON: <dev.txt 1<>" + L, "",
         "tabexpand: standard output: is the input file CON:\n"},
        {"\"$0\" dev.txt", cannot_open("dev.tab"), "tabexpand: dev.tab: is the input file\n"},
        {"\"$0\" plain.txt 1<>dev.txt", "",
         "tabexpand: standard output: is the output file plain.tab\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        RunResult run = run_in_shell(dir, c.script, {});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(read_file(loop.name()) == before) << "the device is as it was";
        EXPECT_FALSE(dir.exists("CON:.tab"));
        EXPECT_FALSE(dir.exists("loop.tab"));
    }
}

} // namespace
