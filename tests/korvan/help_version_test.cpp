// --help and --version as the first word, and every other first word still
// the input file.
#include "korvan_run.h"

#include <gtest/gtest.h>

namespace {

const std::string HELP = BANNER + USAGE + "\r\nSee man korvan for the full description.\r\n";
const std::string VERSION = "korvan " KORVAN_VERSION "\r\n";

struct AnswerCase {
    std::vector<std::string> args;
    std::string out;
};

// The answer ends the run: later words are not read, nothing is opened.
TEST(HelpAndVersion, ExactFirstWordAnswersWithStatusZero) {
    const AnswerCase cases[] = {
        {{"--help"}, HELP},
        {{"--help", "F", "out.hex", "Q"}, HELP},
        {{"--version"}, VERSION},
        {{"--version", "F", "out.hex", "--help"}, VERSION},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " ..." : c.args[0]);
        ScratchDir dir;
        RunResult r = korvan(dir, c.args);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(dir.exists("out.hex"));
    }
}

// Near misses are input names; an existing file of that name is converted.
TEST(HelpAndVersion, AnyOtherFirstWordIsTheInputFile) {
    for (const std::string word : {"-h", "-V", "-help", "--HELP", "--help ", "--helpx", "--versio",
                                   "--version=1", "help", "version"}) {
        SCOPED_TRACE(word);
        ScratchDir dir;
        RunResult r = korvan(dir, {word});
        EXPECT_EQ(r.out, BANNER + "\r\nCan't find " + word);
        EXPECT_EQ(r.err, "korvan: " + word + ": No such file or directory\n");
        EXPECT_EQ(r.status, 1);
        dir.write(word, std::string("\x01\x02\x03", 3));
        r = korvan(dir, {word});
        EXPECT_EQ(r.out, BANNER + "End of file\r\n" + summary("3", "6"));
        EXPECT_EQ(r.status, 0);
    }
}

// After the input name the words are options by their first letter, as ever.
TEST(HelpAndVersion, LaterWordsKeepTheirMeaningAsOptions) {
    ScratchDir dir;
    dir.write("in.bin", std::string("\x01\x02\x03", 3));
    RunResult r = korvan(dir, {"in.bin", "--help", "-h", "-V", "--version"});
    EXPECT_EQ(r.out, BANNER +
                         console("Bad option: help\nBad option: h\nBad option: V\n"
                                 "Bad option: version\n") +
                         USAGE);
    EXPECT_EQ(r.status, 1);
}

TEST(HelpAndVersion, AnswerThatCannotBeWrittenEndsWithStatusOne) {
    for (const char *word : {"--help", "--version"}) {
        SCOPED_TRACE(word);
        ScratchDir dir;
        RunOptions options;
        options.stdout_path = "/dev/full";
        RunResult r = korvan(dir, {word}, options);
        EXPECT_EQ(r.err, "korvan: standard output: No space left on device\n");
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
