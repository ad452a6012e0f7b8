// --help and --version as the first word, and every other first word still
// the file to copy. The answers are plain lines with LF ends, not console text.
#include "program_run.h"

#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

const std::string HELP =
    "Usage: tabexpand FILE\n"
    "Copies FILE to <name>.tab, tabs expanded to 4-column stops, CR LF line ends.\n"
    "See man tabexpand for the output name, the devices and the exit status.\n";
const std::string VERSION = "tabexpand " TABEXPAND_VERSION "\n";

struct AnswerCase {
    std::vector<std::string> args;
    std::string out;
};

// The first word is the first argument that is not blank; the answer ends the
// run, even when a file of that name exists, and nothing is written.
TEST(HelpAndVersion, ExactFirstWordAnswersWithStatusZero) {
    const AnswerCase cases[] = {
        {{"--help"}, HELP},
        {{"", " \t", "--help", "notes.txt"}, HELP},
        {{"--version"}, VERSION},
        {{" ", "--version", "--help"}, VERSION},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.out);
        ScratchDir dir;
        dir.write("--help", "x\n");
        dir.write("--version", "x\n");
        dir.write("notes.txt", "x\n");
        RunResult run = run_tabexpand(dir, c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
        for (const char *name : {"--help.tab", "--version.tab", "notes.tab"})
            EXPECT_FALSE(dir.exists(name)) << name;
    }
}

// Near misses are file names, and so are --help and --version after the file.
TEST(HelpAndVersion, AnyOtherWordIsTheFileToCopy) {
    for (const std::string word :
         {"-h", "-V", "-help", "--HELP", "--help ", "--helpx", "--versio", "--version=1"}) {
        SCOPED_TRACE(word);
        ScratchDir dir;
        RunResult run = run_tabexpand(dir, {word});
        EXPECT_EQ(run.out, "* Cannot Open: " + word + " *\r\n");
        EXPECT_EQ(run.status, 1);
        dir.write(word, "\tx\n");
        run = run_tabexpand(dir, {word, "--help"});
        EXPECT_EQ(run.out, marks(2));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read(word + ".tab"), "    x\r\n");
    }
}

// A shell's command substitution takes the version as it is, without a CR; the
// same bytes reach a file and a terminal.
TEST(HelpAndVersion, AnswersArePlainLines) {
    ScratchDir dir;
    RunResult run = run_in_shell(
        dir, "v=$(\"$0\" --version) && [ \"$v\" = \"tabexpand " TABEXPAND_VERSION "\" ]", {});
    EXPECT_EQ(run.status, 0) << "the version is exactly tabexpand " TABEXPAND_VERSION;
    RunOptions to_file;
    to_file.stdout_to_file = true;
    EXPECT_EQ(run_tabexpand(dir, {"--help"}, to_file).out, HELP);
    EXPECT_EQ(run_tabexpand(dir, {"--version"}, to_file).out, VERSION);
    RawPty terminal;
    RunOptions to_terminal;
    to_terminal.stdout_path = terminal.slave_name();
    run = run_tabexpand(dir, {"--version"}, to_terminal);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(joined(terminal.read_until('\n', std::chrono::milliseconds(2000))), VERSION);
}

TEST(HelpAndVersion, AnswerThatCannotBeWrittenEndsWithStatusOne) {
    for (const char *word : {"--help", "--version"}) {
        SCOPED_TRACE(word);
        ScratchDir dir;
        RunOptions options;
        options.stdout_path = "/dev/full";
        RunResult run = run_tabexpand(dir, {word}, options);
        EXPECT_EQ(run.err, "tabexpand: standard output: No space left on device\n");
        EXPECT_EQ(run.status, 1);
    }
}

} // namespace
