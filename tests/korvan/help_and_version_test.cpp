// --help and --version as the first word, and every other first word still
// the input file.
#include "korvan_run.h"

#include <gtest/gtest.h>

namespace {

// Plain lines, not the console's: LF alone ends them, and the usage text that
// follows a refused word is not among them.
const std::string HELP =
    "Usage: korvan FILE [OPTION [VALUE]]...\n"
    "       korvan --help | --version\n"
    "Converts the binary image FILE to Intel HEX and sends it to the console, a file\n"
    "and the serial device. The first word is always FILE. Each option is chosen by\n"
    "its first letter, in either case, after any number of '-'; an option with a\n"
    "value takes the next word. Values wrap modulo 65536.\n"
    "\n"
    "  L hex      load address of the first data record (default 0000)\n"
    "  R hex      start address carried by the end record (default 0000)\n"
    "  B decimal  data bytes per record, 1 to 1024 (default 32)\n"
    "  S decimal  bytes to skip at the start of the file, 0 to 65535 (default 0)\n"
    "  W decimal  pause before each character but CR, in units of 0.1 ms (default 0)\n"
    "  M decimal  pause before each CR, in units of 0.1 ms (default 0)\n"
    "  F file     send the hex stream to this file (created or emptied)\n"
    "  A          send the hex stream to the serial device, KORVAN_AUX or /dev/ttyS0\n"
    "  X          send the hex stream to the console\n"
    "  Z          ones'- instead of two's-complement checksums\n"
    "  E          keep only the bytes at even positions after the skip\n"
    "  O          keep only the bytes at odd positions after the skip\n"
    "  N          no end record\n"
    "\n"
    "See man korvan for the full description.\n";
const std::string VERSION = "korvan " KORVAN_VERSION "\n";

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

// The summary has a line for each option letter the program takes, and for
// no other.
TEST(HelpAndVersion, HelpListsEveryOptionLetter) {
    ScratchDir dir;
    dir.write("in.bin", std::string("\x01\x02\x03", 3));
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string key(1, letter);
        SCOPED_TRACE(key);
        RunResult r = korvan(dir, {"in.bin", key, "1"});
        const bool taken = r.out.find("Bad option: " + key + "\r\n") == std::string::npos;
        EXPECT_EQ(HELP.find("\n  " + key + " ") != std::string::npos, taken);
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
        // A name that begins with '-' was most likely meant as an option.
        EXPECT_EQ(r.err, "korvan: " + word + ": No such file or directory" +
                             (word[0] == '-' ? " (the first word is always the input file; "
                                               "korvan --help lists the options)"
                                             : "") +
                             "\n");
        EXPECT_EQ(r.status, 1);
        dir.write(word, std::string("\x01\x02\x03", 3));
        r = korvan(dir, {word});
        EXPECT_EQ(r.out, BANNER + "End of file\r\n" + summary("3", "6"));
        EXPECT_EQ(r.status, 0);
    }
}

// Only a name that begins with '-' and is missing is explained as a likely
// option; one that cannot be opened for another reason gets the reason alone.
TEST(HelpAndVersion, OtherFailuresOfADashNameAreNotExplained) {
    ScratchDir dir;
    dir.write("-h", "x");
    const RunResult r = korvan(dir, {"-h/x"});
    EXPECT_EQ(r.err, "korvan: -h/x: Not a directory\n");
    EXPECT_EQ(r.status, 1);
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
