// The command line of the built program: the first word is the file, the
// words after it are named and passed over, and a run without one asks for it.
#include "program_run.h"
#include "raw_pty.h"
#include "stream_places.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(Arguments, FurtherWordsAndBlankArgumentsAreIgnored) {
    ScratchDir dir;
    dir.write("my notes.txt", "\tx\n");
    dir.write("other.txt", "\ty\n");
    RunResult run = run_tabexpand(dir, {"", " \t ", "my notes.txt", "other.txt", "", "-v"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(2));
    EXPECT_EQ(run.err, IGNORED + "other.txt -v\n");
    EXPECT_EQ(dir.read("my notes.tab"), "    x\r\n");
    EXPECT_FALSE(dir.exists("other.tab"));
}

// The ignored words are named once, whole while the list stays within 200
// bytes, then "..."; the run goes on as without them.
TEST(Arguments, IgnoredWordsAreNamedOnceAndCut) {
    std::vector<std::string> many;
    std::string listed;
    for (int i = 10; i < 60; ++i) {
        many.push_back("word-" + std::to_string(i) + ".txt");
        if (i < 26) listed += many.back() + " "; // 16 words of 11 bytes: 191 with the blanks
    }
    const std::string huge(300, 'w');
    const std::string accents = "\xc3\xa9"; // two bytes of one character
    std::string wide;
    for (int i = 0; i < 150; ++i) wide += accents;
    struct Case {
        const char *name;
        std::vector<std::string> ignored;
        std::string err;
    } cases[] = {
        {"None", {}, ""},
        {"OnlyBlankArguments", {"", " ", "\t"}, ""},
        {"TwoFiles", {"b.txt", "c.txt"}, IGNORED + "b.txt c.txt\n"},
        {"ManyFiles", many, IGNORED + listed + "...\n"},
        {"FirstTooLongIsShownByItsStart", {huge, "b.txt"}, IGNORED + huge.substr(0, 200) + "...\n"},
        {"ExactlyTwoHundredBytesFit",
         {std::string(99, 'a'), std::string(100, 'b')},
         IGNORED + std::string(99, 'a') + " " + std::string(100, 'b') + "\n"},
        {"OneByteMoreIsCut",
         {std::string(99, 'a'), std::string(101, 'b')},
         IGNORED + std::string(99, 'a') + " ...\n"},
        {"OneByteFirstWordAndTheSeparatorCount", {"x", std::string(199, 'b')}, IGNORED + "x ...\n"},
        {"FirstWordOfTwoHundredBytesFitsWithoutASeparator",
         {std::string(200, 'c')},
         IGNORED + std::string(200, 'c') + "\n"},
        {"CutKeepsCharactersWhole", {"x" + wide}, IGNORED + "x" + wide.substr(0, 198) + "...\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("a.txt", "a\tb\n");
        std::vector<std::string> args = {"a.txt"};
        args.insert(args.end(), c.ignored.begin(), c.ignored.end());
        RunResult run = run_tabexpand(dir, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, marks(2));
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(dir.read("a.tab"), "a   b\r\n");
    }
    // Said before the copy begins, so also when it fails.
    ScratchDir dir;
    RunResult run = run_tabexpand(dir, {"missing.txt", "b.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open("missing.txt"));
    EXPECT_EQ(run.err, IGNORED + "b.txt\ntabexpand: missing.txt: No such file or directory\n");
}

TEST(Arguments, WithoutAWordItAsksForAFilename) {
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {""}, {" "}, {"\t \t", ""}}) {
        ScratchDir dir;
        RunResult run = run_tabexpand(dir, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, NEED_A_FILENAME);
        EXPECT_EQ(run.err, NO_FILENAME_LINE);
        EXPECT_EQ(listing(dir, {".tab"}), ".tab missing\n");
    }
}

// Where standard error already shows the console text (one terminal, by
// whatever names, one file or one pipe) it adds nothing; elsewhere it says
// why nothing was done.
TEST(Arguments, MissingFilenameIsSaidWhereTheConsoleTextIsNotSeen) {
    ScratchDir dir;
    // Two files made once: the runs give each both parts.
    dir.write("a.txt", "");
    dir.write("b.txt", "");
    for (const FilePlace &p : FILE_PLACES) {
        SCOPED_TRACE(p.where);
        run_in_shell(dir, std::string(": >a.txt; : >b.txt; \"$0\" ") + p.redirection, {});
        EXPECT_EQ(dir.read("a.txt"), file_a(p, NEED_A_FILENAME, NO_FILENAME_LINE));
        EXPECT_EQ(dir.read("b.txt"), file_b(p, NEED_A_FILENAME, NO_FILENAME_LINE));
    }
    for (const TerminalPlace &p : TERMINAL_PLACES) {
        SCOPED_TRACE(p.where);
        RawPty terminal;
        RunResult run = run_in_shell(dir, on_terminal(p, "", "\"$1\""), {terminal.slave_name()});
        EXPECT_EQ(joined(terminal.read_until('\0', std::chrono::milliseconds(10000))),
                  NEED_A_FILENAME + "\r\n" + '\0');
        EXPECT_EQ(run.err, p.shared ? "" : NO_FILENAME_LINE);
    }
}

} // namespace
