// The built program with standard streams that arrive closed or fail: no
// byte of a file is lost to them.
#include "program_run.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
