// Standard output and standard error in one file or one pipe: korvan's
// lines on standard error come where they were made among the console's
// text, however much of it the console still held.
#include "korvan_run.h"
#include "stream_places.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string WARNING = "korvan: warning: data past address FFFF wraps round to 0000\n";

// The console text with line put in before the first line that begins with
// `before`, or after the text when none does.
std::string with_line(const std::string &console_text, const std::string &before,
                      const std::string &line) {
    const size_t at = console_text.find("\n" + before);
    const size_t cut = at == std::string::npos ? console_text.size() : at + 1;
    return console_text.substr(0, cut) + line + console_text.substr(cut);
}

TEST(MessageOrder, LinesOnStandardErrorComeWhereTheyWereMadeInASharedFileOrPipe) {
    ScratchDir dir;
    dir.write("small.bin", random_image(100));
    // From 0100 the data passes FFFF some 160 KB into the stream, still in
    // the console's first block.
    dir.write("big.bin", random_image(0xFF00 + 64));
    const struct {
        const char *words;
        const char *before; // the line that korvan's line comes just before
        std::string line;
        std::string end = ""; // a line said after the whole console text
    } runs[] = {
        {"small.bin L FFF0 X", ":20FFF000", WARNING},
        {"big.bin L 0100 X", ":20000000", WARNING, total_note(0xFF00 + 64)},
        {"big.bin L 0100 X F out.hex", ":20000000", WARNING, total_note(0xFF00 + 64)},
        {"nothere.bin", "\r\nCan't find", "korvan: nothere.bin: No such file or directory\n"},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.words);
        korvan_script(dir, std::string("\"$0\" ") + run.words + " >alone.txt 2>/dev/null");
        const std::string console_text = dir.read("alone.txt");
        ASSERT_NE(console_text.find(run.before), std::string::npos) << console_text;
        for (const FilePlace &p : FILE_PLACES) {
            if (p.apart) continue;
            SCOPED_TRACE(p.where);
            korvan_script(dir, std::string(": >a.txt; \"$0\" ") + run.words + " " + p.redirection);
            const std::string got = dir.read("a.txt");
            EXPECT_TRUE(got == with_line(console_text, run.before, run.line) + run.end)
                << "korvan's line at " << got.find("korvan:") << " of " << got.size();
        }
    }
}

// A console that cannot be written (standard output open for reading only)
// in the file that standard error appends to: its reason is said once, and
// the console is not written again before it.
TEST(MessageOrder, AConsoleThatCannotBeWrittenIsReportedOnce) {
    ScratchDir dir;
    dir.write("small.bin", random_image(100));
    const RunResult r = korvan_script(dir, ": >a.txt; \"$0\" small.bin X 1<a.txt 2>>a.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("a.txt"), "korvan: standard output: Bad file descriptor\n");
}

} // namespace
