// The command line of the built program: the first word is the file, the
// words after it are named and passed over, and a run without one asks for it.
#include "program_run.h"
#include "raw_pty.h"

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
    // Two files made once: the runs give each both parts, so that either
    // file's inode number is the larger in one of them.
    dir.write("a.txt", "");
    dir.write("b.txt", "");
    const struct {
        const char *where;
        const char *redirection; // of the run's standard output and error
        std::string a, b;        // what a.txt and b.txt then hold
    } scripts[] = {
        {"one file", ">a.txt 2>&1", NEED_A_FILENAME, ""},
        {"one pipe", "2>&1 | cat >a.txt", NEED_A_FILENAME, ""},
        {"two files", ">a.txt 2>b.txt", NEED_A_FILENAME, NO_FILENAME_LINE},
        {"the two files the other way round", ">b.txt 2>a.txt", NO_FILENAME_LINE, NEED_A_FILENAME},
        {"a file beside a pipe", "2>a.txt | cat >b.txt", NO_FILENAME_LINE, NEED_A_FILENAME},
    };
    for (const auto &s : scripts) {
        SCOPED_TRACE(s.where);
        run_in_shell(dir, std::string(": >a.txt; : >b.txt; \"$0\" ") + s.redirection, {});
        EXPECT_EQ(dir.read("a.txt"), s.a);
        EXPECT_EQ(dir.read("b.txt"), s.b);
    }
    // The script opens the terminal as a new session's leader, which makes it
    // the controlling terminal, /dev/tty; a zero byte marks the run's end.
    const struct {
        const char *where;
        const char *redirection;
        bool shared;
    } terminals[] = {
        {"one terminal", ">&3 2>&3", true},
        {"the terminal as /dev/tty", ">/dev/tty 2>&3", true},
        {"standard error apart from the terminal", ">&3", false},
    };
    for (const auto &t : terminals) {
        SCOPED_TRACE(t.where);
        RawPty terminal;
        const std::string script = std::string("setsid -w bash -c 'exec 3<>\"$1\"; \"$0\" ") +
                                   t.redirection + "; printf \"\\0\" >&3' \"$0\" \"$1\"";
        RunResult run = run_in_shell(dir, script, {terminal.slave_name()});
        EXPECT_EQ(joined(terminal.read_until('\0', std::chrono::milliseconds(10000))),
                  NEED_A_FILENAME + "\r\n" + '\0');
        EXPECT_EQ(run.err, t.shared ? "" : NO_FILENAME_LINE);
    }
}

} // namespace
