// The built program run on real files in a scratch folder.
#include "output_names.h"
#include "program_run.h"

#include "text_file.h"

#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string NEED_A_FILENAME = "** Need a filename **\t";

// What standard error says of a run without a file name where it does not
// show the console text.
const std::string NO_FILENAME_LINE = "tabexpand: no input file: the first word names the file to "
                                     "copy (tabexpand --help shows the usage)\n";

std::string cannot_open(const std::string &name) { return "* Cannot Open: " + name + " *\r\n"; }

// Files of the folder, as "name=contents" lines, to show that nothing changed.
std::string listing(const ScratchDir &dir, std::initializer_list<const char *> names) {
    std::string text;
    for (const char *name : names) {
        text += name;
        if (dir.exists(name)) {
            text += '=';
            text += dir.read(name);
        } else {
            text += " missing";
        }
        text += '\n';
    }
    return text;
}

struct CopyCase {
    const char *name;
    std::string input;
    std::string output;
    int passes; // marks on the console: the pieces read, and one for the read that finds none
    std::string err = ""; // standard error: the note of a copy that a 0x1A cut short
};

void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

class Copy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(Copy, WritesTheExpandedFileAndAMarkPerPass) {
    ScratchDir dir;
    dir.write("notes.txt", GetParam().input);
    RunResult run = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(GetParam().passes));
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(dir.read("notes.tab"), GetParam().output);
    EXPECT_EQ(dir.read("notes.txt"), GetParam().input);
}

const CopyCase copy_cases[] = {
    {"EmptyFile", "", "", 1},
    {"TabStops", "a\tb\n\tx\nabcd\te\nabc\t\tz\n", "a   b\r\n    x\r\nabcd    e\r\nabc     z\r\n",
     5},
    {"ThreeLines", "one\n\ttwo\nthree\t3\n", "one\r\n    two\r\nthree   3\r\n", 4},
    {"LastLineWithoutLineFeed", "a\nb\tc", "a\r\nb   c", 3},
    {"CarriageReturnsAreDropped", "a\r\n\tb\r\nc\rd\r\n", "a\r\n    b\r\ncd\r\n", 4},
    {"DroppedCarriageReturnTakesNoColumn", "a\r\tb\n", "a   b\r\n", 2},
    {"LongLineRestartsTheColumnInItsSecondPiece", std::string(252, 'x') + "ab\tc\n",
     std::string(252, 'x') + "ab    c\r\n", 3},
    {"EndOfTextStartingALineEndsTheCopy",
     "ab\n\x1a"
     "cd\nef\n",
     "ab\r\n", 2,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 4; 6 bytes after it are "
     "not copied\n"},
    {"EndOfTextThatIsTheLastByteLeavesNothingOut", "ab\n\x1a", "ab\r\n", 2},
    {"EndOfTextBeforeTheLastByte", "ab\n\x1az", "ab\r\n", 2,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 4; 1 byte after it is not "
     "copied\n"},
    {"EndOfTextAfterEndOfTextInsideALine", "a\x1a\n\x1a\x1a", "a\r\n", 3,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 4; 1 byte after it is not "
     "copied\n"},
    {"EndOfTextInsideALineSplitsIt", "a\tb\x1a\tc\n", "a   b    c\r\n", 3},
    {"ZeroBytesAreCopied", std::string("p\0q\nr\n", 6), std::string("p\0q\r\nr\r\n", 8), 3},
    {"RunOfCarriageReturnsDoesNotEndTheCopy", std::string(300, '\r') + "z\tz\n", "z   z\r\n", 3},
    {"CarriageReturnsFillingAPieceAtTheEnd", "a\n" + std::string(254, '\r'), "a\r\n", 3},
    {"CarriageReturnsAtTheEndTakeNoPiece", "ab\n\r\r\r", "ab\r\n", 2},
    {"LongLineIsCutAfter254Bytes", std::string(300, 'x') + "\r\n", std::string(300, 'x') + "\r\n",
     3},
    {"CarriageReturnCountsTowardsThePiece", std::string(253, 'x') + "\r\tc\n",
     std::string(253, 'x') + "    c\r\n", 3},
    {"EndOfTextFirstCopiesNothing",
     "\x1a"
     "ab\n",
     "", 1,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 1; 3 bytes after it are "
     "not copied\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Copy, ::testing::ValuesIn(copy_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Program, OutputIsNamedByTheTextBeforeTheFirstDot) {
    for (const auto &name : CREATABLE_NAMES) {
        ScratchDir dir;
        dir.write(name.input, "\t.\n");
        RunResult run = run_tabexpand(dir, {name.input});
        EXPECT_EQ(run.status, 0) << name.input;
        EXPECT_EQ(dir.read(name.output), "    .\r\n") << name.input;
    }
}

const std::string IGNORED = "tabexpand: only the first file is converted; ignored: ";

TEST(Program, FurtherWordsAndBlankArgumentsAreIgnored) {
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
TEST(Program, IgnoredWordsAreNamedOnceAndCut) {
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

// The examples of the manual: the name is cut at its first '.', folders and
// all, so these outputs land in the folder the program runs in.
TEST(Program, DotsInFoldersCutTheOutputName) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("my.proj").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("notes.txt", "\t1\n");
    dir.write("my.proj/notes.txt", "\t2\n");
    dir.write("my.tab", "an older and longer file\r\n");
    struct Case {
        const char *input;
        const char *folder; // where the program runs, in the scratch folder
        const char *output; // in the scratch folder
        const char *expanded;
    } cases[] = {
        {"./notes.txt", ".", ".tab", "    1\r\n"},
        {"../notes.txt", "sub", "sub/.tab", "    1\r\n"},
        {"my.proj/notes.txt", ".", "my.tab", "    2\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        RunOptions options;
        options.cwd = dir.file(c.folder);
        RunResult run = run_program(TABEXPAND_BIN, {c.input}, options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read(c.output), c.expanded);
    }
}

// Where the cut at the first '.' sends the copy elsewhere than beside the
// input, or leaves no name before the '.', standard error says so once, before
// the copy; the name, the copy, the console and the status stay as they are.
TEST(Program, SurprisingOutputNameIsSaid) {
    const std::string NOTE = " (the name ends at its first '.')\n";
    struct Case {
        const char *input;
        const char *output;
        bool said;
    } cases[] = {
        {"./src/a.c", ".tab", true},
        {"w/my.proj/notes.txt", "w/my.tab", true},
        {".hidden", ".tab", true},
        {"src/.profile", "src/.tab", true},
        {"..\\NOTES.TXT", ".tab", true},
        {"notes.txt", "notes.tab", false},
        {"README", "README.tab", false},
        {"src/a.c", "src/a.tab", false},
        {"w/my.proj/README", "w/my.tab", true},
        {"DATA.OLD.TXT", "DATA.tab", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        ScratchDir dir;
        ASSERT_EQ(mkdir(dir.file("src").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("w").c_str(), 0755), 0);
        ASSERT_EQ(mkdir(dir.file("w/my.proj").c_str(), 0755), 0);
        dir.write(c.input, "a\tb\n");
        RunResult run = run_tabexpand(dir, {c.input});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, marks(2));
        EXPECT_EQ(run.err,
                  c.said ? "tabexpand: " + std::string(c.input) + " is copied to " + c.output + NOTE
                         : "");
        EXPECT_EQ(dir.read(c.output), "a   b\r\n");
    }
    // From a folder below: the copy lands in the folder the program runs in.
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("notes.txt", "a\tb\n");
    RunOptions options;
    options.cwd = dir.file("sub");
    RunResult run = run_program(TABEXPAND_BIN, {"../notes.txt", "more.txt"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(2));
    EXPECT_EQ(run.err, IGNORED + "more.txt\ntabexpand: ../notes.txt is copied to .tab" + NOTE);
    EXPECT_EQ(dir.read("sub/.tab"), "a   b\r\n");
}

// The note says where a copy goes, so it is not said when there is none.
TEST(Program, NoNoteWithoutACopy) {
    ScratchDir dir;
    RunResult run = run_tabexpand(dir, {"./missing.c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open("./missing.c"));
    EXPECT_EQ(run.err, "tabexpand: ./missing.c: No such file or directory\n");
    dir.write("x.c", "x\n");
    ASSERT_EQ(mkdir(dir.file(".tab").c_str(), 0755), 0);
    run = run_tabexpand(dir, {"./x.c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open(".tab"));
    EXPECT_EQ(run.err, "tabexpand: .tab: Is a directory\n");
}

// A note keeps to the 8192 bytes of a diagnostic line: a name longer than
// 4000 bytes in it is cut there, "..." marking the cut.
TEST(Program, NoteOfLongNamesIsCut) {
    ScratchDir dir;
    std::string path = "d";
    ASSERT_EQ(mkdir(dir.file(path).c_str(), 0755), 0);
    while (path.size() + 201 + 8 < 4090) {
        path += "/" + std::string(200, 'a');
        ASSERT_EQ(mkdir(dir.file(path).c_str(), 0755), 0);
    }
    const std::string input = path + "/.hidden";
    ASSERT_GT(input.size(), 4000U);
    dir.write(input, "a\tb\n");
    RunResult run = run_tabexpand(dir, {input});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read(path + "/.tab"), "a   b\r\n");
    const std::string output = path + "/.tab";
    EXPECT_EQ(run.err, "tabexpand: " + input.substr(0, 4000) + "... is copied to " +
                           output.substr(0, 4000) + "... (the name ends at its first '.')\n");
}

// The output is created as an ordinary file: read and write for all that the
// umask lets through, and never executable.
TEST(Program, OutputIsCreatedWithOrdinaryPermissions) {
    for (const char *mask : {"000", "022", "077"}) {
        SCOPED_TRACE(mask);
        ScratchDir dir;
        dir.write("notes.txt", "a\tb\n");
        RunResult run =
            run_in_shell(dir, std::string("umask ") + mask + "; exec \"$0\" \"$@\"", {"notes.txt"});
        EXPECT_EQ(run.status, 0);
        struct stat created {};
        ASSERT_EQ(stat(dir.file("notes.tab").c_str(), &created), 0);
        EXPECT_EQ(created.st_mode & 07777, 0666U & ~std::stoul(mask, nullptr, 8));
    }
}

TEST(Program, ExistingOutputIsReplaced) {
    ScratchDir dir;
    dir.write("notes.txt", "new\n");
    dir.write("notes.tab", "an older and longer copy\r\n");
    RunResult run = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("notes.tab"), "new\r\n");
}

TEST(Program, MarksReachAFileWhole) {
    ScratchDir dir;
    std::string input;
    for (int i = 0; i < 20000; ++i) input += "\tline\n";
    dir.write("notes.txt", input);
    RunOptions options;
    options.stdout_to_file = true;
    RunResult run = run_tabexpand(dir, {"notes.txt"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(20001));
}

TEST(Program, WithoutAWordItAsksForAFilename) {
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
TEST(Program, MissingFilenameIsSaidWhereTheConsoleTextIsNotSeen) {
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

// The console names the file as typed; standard error adds the system's
// reason, and for a missing name that begins with '-' that the program takes
// no options.
TEST(Program, InputThatCannotBeOpenedIsNamedAsTyped) {
    ScratchDir dir;
    mkdir(dir.file("folder.d").c_str(), 0755);
    mkdir(dir.file("-folder").c_str(), 0755);
    const std::string no_option =
        " (the first word is always the input file; tabexpand --help shows the usage)";
    const std::string long_name = std::string(150, 'L') + ".txt";
    const std::string no_such_file = "No such file or directory";
    struct Case {
        std::string name;
        std::string reason;
    } cases[] = {
        {"missing.txt", no_such_file},
        {"folder.d", "Is a directory"},
        {"./Missing.TXT", no_such_file},
        {long_name, no_such_file},
        {"CON", no_such_file},
        {"-h", no_such_file + no_option},
        {"--x.txt", no_such_file + no_option},
        {"-", no_such_file + no_option},
        {"-folder", "Is a directory"},
        {"a-h", no_such_file},
    };
    for (const Case &c : cases) {
        RunResult run = run_tabexpand(dir, {c.name});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, cannot_open(c.name));
        EXPECT_EQ(run.err, "tabexpand: " + c.name + ": " + c.reason + "\n");
    }
    EXPECT_EQ(listing(dir, {"missing.tab", "folder.tab", "..tab", "CON.tab"}),
              "missing.tab missing\nfolder.tab missing\n..tab missing\nCON.tab missing\n");
}

// A diagnostic line holds at most 8192 bytes: a longer name is cut, "..."
// marking the cut, before a character that would not fit whole, and the
// reason still ends the line. The console names the file in full, even when
// the text is longer than the console's 64 KiB buffer.
TEST(Program, DiagnosticOfAVeryLongNameIsCutAndWellFormed) {
    std::string wide;
    for (int i = 0; i < 5000; ++i) wide += "\xc3\xa9"; // two bytes of one character
    std::string letters = "L"; // over the console's buffer, each stretch told apart
    for (int i = 1; i < 100000; ++i) letters += static_cast<char>('a' + i % 26);
    for (const std::string &name : {std::string(10000, 'L'), letters, "L" + wide}) {
        SCOPED_TRACE(name.size());
        ScratchDir dir;
        RunResult run = run_tabexpand(dir, {name});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, cannot_open(name));
        const std::string prefix = "tabexpand: ";
        const std::string suffix = "...: File name too long\n";
        ASSERT_LE(run.err.size(), 8192U);
        ASSERT_GE(run.err.size(), 8190U) << "cut no shorter than a character needs";
        if (name[1] != wide[0]) {
            EXPECT_EQ(run.err.size(), 8192U) << "a name of single bytes fills the line";
        }
        ASSERT_EQ(run.err.substr(0, prefix.size()), prefix);
        ASSERT_EQ(run.err.substr(run.err.size() - suffix.size()), suffix);
        const std::string shown =
            run.err.substr(prefix.size(), run.err.size() - prefix.size() - suffix.size());
        EXPECT_EQ(shown, name.substr(0, shown.size()));
        if (name[1] == wide[0]) {
            EXPECT_EQ(shown.size() % 2, 1U) << "the L and whole characters";
        }
    }
}

TEST(Program, OutputThatCannotBeOpenedIsNamedByItsDerivedName) {
    ScratchDir dir;
    dir.write("notes.txt", "x\n");
    mkdir(dir.file("notes.tab").c_str(), 0755);
    RunResult run = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open("notes.tab"));
    EXPECT_EQ(run.err, "tabexpand: notes.tab: Is a directory\n");
}

// Creating the output would empty the input before it is read.
TEST(Program, OutputThatIsTheInputIsRefused) {
    struct Case {
        const char *name;
        const char *input;
        void (*make_output)(const ScratchDir &);
    } cases[] = {
        {"SameName", "notes.tab", [](const ScratchDir &) {}},
        {"SymbolicLink", "notes.txt",
         [](const ScratchDir &dir) {
             ASSERT_EQ(symlink("notes.txt", dir.file("notes.tab").c_str()), 0);
         }},
        {"HardLink", "notes.txt",
         [](const ScratchDir &dir) {
             ASSERT_EQ(link(dir.file("notes.txt").c_str(), dir.file("notes.tab").c_str()), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write(c.input, "keep\tme\n");
        c.make_output(dir);
        RunResult run = run_tabexpand(dir, {c.input});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, cannot_open("notes.tab"));
        EXPECT_EQ(run.err, "tabexpand: notes.tab: is the input file\n");
        EXPECT_EQ(dir.read(c.input), "keep\tme\n");
    }
}

TEST(Program, ReadErrorStopsTheCopyWithStatusOne) {
    ScratchDir dir;
    // The link resolves to the memory of the process that opens it; its first page cannot be read.
    ASSERT_EQ(symlink("/proc/self/mem", dir.file("mem").c_str()), 0);
    RunResult run = run_tabexpand(dir, {"mem"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tabexpand: mem: Input/output error\n");
}

TEST(Program, TooSmallAStackEndsWithStatusTwo) {
    ScratchDir dir;
    dir.write("notes.txt", "x\n");
    RunOptions options;
    options.stack_limit = 32 * 1024;
    RunResult run = run_tabexpand(dir, {"notes.txt"}, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "not enough memory\r\n");
    EXPECT_FALSE(dir.exists("notes.tab"));
    // A console that cannot be written is reported, and the status stays 2.
    options.stdout_path = "/dev/full";
    run = run_tabexpand(dir, {"notes.txt"}, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tabexpand: standard output: No space left on device\n");
}

TEST(Program, ConsoleNameReadsStandardInput) {
    for (const char *name : {"CON:", "con:"}) {
        ScratchDir dir;
        RunOptions options;
        options.input = "a\tb\r\nc\n\x1a"
                        "after the end\n";
        RunResult run = run_tabexpand(dir, {name}, options);
        EXPECT_EQ(run.status, 0) << name;
        EXPECT_EQ(run.out, marks(3));
        EXPECT_EQ(dir.read(std::string(name) + ".tab"), "a   b\r\nc\r\n");
    }
}

// A 0x1A that ends the copy before the input's end is said once on standard
// error, counted from byte 1 over the whole input, for a file, for CON: on a
// file and for CON: on a pipe, whose size is not known. The status stays 0.
TEST(Program, CopyCutShortByAnEndOfTextIsSaidOnce) {
    ScratchDir dir;
    const BigText text = big_text(40000); // over several transfers
    ASSERT_GT(text.input.size(), 2U * 512 * 1024);
    dir.write("big.txt", text.input + "\x1a" + "tail\n");
    const std::string at = std::to_string(text.input.size() + 1);
    const std::string ends = ": the copy ends at the Ctrl-Z (0x1A) at byte ";
    const struct {
        const char *script;
        std::string err;
    } cases[] = {
        {"\"$0\" big.txt",
         "tabexpand: big.txt" + ends + at + "; 5 bytes after it are not copied\n"},
        {"\"$0\" CON: <big.txt",
         "tabexpand: CON:" + ends + at + "; 5 bytes after it are not copied\n"},
        {"printf 'ab\\n\\032cd\\n' | \"$0\" CON:",
         "tabexpand: CON:" + ends + "4; the input after it is not copied\n"},
        {"printf 'ab\\n\\032' | \"$0\" CON:", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        RunResult run = run_in_shell(dir, c.script, {});
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 0);
    }
    EXPECT_EQ(dir.read("big.tab"), text.output);
    EXPECT_EQ(dir.read("CON:.tab"), "ab\r\n");

    // On the terminal that shows the marks the note follows them on a line
    // of its own, and the run adds nothing after it.
    dir.write("t.txt", "line1\n\x1aline2\nline3\n");
    RawPty terminal;
    RunOptions options;
    options.stdout_path = options.stderr_path = terminal.slave_name();
    EXPECT_EQ(run_tabexpand(dir, {"t.txt"}, options).status, 0);
    ASSERT_EQ(write(terminal.slave(), "", 1), 1);
    EXPECT_EQ(joined(terminal.read_until('\0', std::chrono::milliseconds(10000))),
              marks(2) + "\r\n" +
                  "tabexpand: t.txt: the copy ends at the Ctrl-Z (0x1A) at byte 7; 12 bytes "
                  "after it are not copied\n" +
                  '\0');
    EXPECT_EQ(dir.read("t.tab"), "line1\r\n");
}

// A device name that also names a file or folder in the current folder is
// still the device; standard error says once which, and how to reach the
// file. Another case of the name and a name without the colon say nothing.
TEST(Program, DeviceNameThatHidesAFileSaysSo) {
    ScratchDir dir;
    dir.write("CON:", "from the file\n");
    dir.write("CON", "plain file\n");
    ASSERT_EQ(mkdir(dir.file("lst:").c_str(), 0755), 0);
    const struct {
        const char *name;
        std::string err;
        std::string copy; // what the .tab holds
    } cases[] = {
        {"CON:", "tabexpand: CON: is the console, standard input (./CON: names the file)\n",
         "typed\r\n"},
        {"lst:", "tabexpand: lst: is the printer, which reads as empty (./lst: names the folder)\n",
         ""},
        {"con:", "", "typed\r\n"},
        {"PRN:", "", ""},
        {"CON", "", "plain file\r\n"},
        // The file, which as any name with a '.' before its last '/' says where
        // its copy goes.
        {"./CON:", "tabexpand: ./CON: is copied to .tab (the name ends at its first '.')\n",
         "from the file\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.input = "typed\n";
        RunResult run = run_tabexpand(dir, {c.name}, options);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read(c.name[0] == '.' ? ".tab" : std::string(c.name) + ".tab"), c.copy);
    }
}

TEST(Program, PrinterNameIsAnEmptyInput) {
    ScratchDir dir;
    RunResult run = run_tabexpand(dir, {"lst:"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(1));
    EXPECT_EQ(dir.read("lst:.tab"), "");
}

// A closed standard stream is never taken by the input or the output, so
// neither gets a mark or a diagnostic, even the input that is refused as output;
// the streams left open get what they always get.
TEST(Program, ClosedStandardStreamsCostNoByteOfAFile) {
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
TEST(Program, ClosedStreamWithoutDevNullEndsWithStatusOne) {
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

// A write that the system refuses stops the copy with status 1, and standard
// error names the output and the reason. A short file fails when its rest is
// passed on at the close, a long one while it is copied.
TEST(Program, RefusedWriteIsReportedWithItsReason) {
    const BigText long_text = big_text(100000);
    ASSERT_GT(long_text.output.size(), 4U * 512 * 1024) << "several transfers";
    struct Case {
        const char *name;
        std::string input;
        bool full_disk; // the output a link to /dev/full, else a file under a size limit
        const char *script;
        const char *reason;
    } cases[] = {
        {"FullDiskAtTheClose", "a\tb\n", true, "exec \"$0\" \"$@\"", "No space left on device"},
        {"FullDiskDuringTheCopy", long_text.input, true, "exec \"$0\" \"$@\"",
         "No space left on device"},
        {"FileSizeLimit", long_text.input, false, "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
         "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        dir.write("notes.txt", c.input);
        if (c.full_disk) {
            ASSERT_EQ(symlink("/dev/full", dir.file("notes.tab").c_str()), 0);
        }
        RunResult run = run_in_shell(dir, c.script, {"notes.txt"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("tabexpand: notes.tab: ") + c.reason + "\n");
        EXPECT_EQ(run.out.find("Cannot"), std::string::npos);
        if (c.full_disk) continue;
        // The file keeps what reached it, the 1024 bytes the limit lets through.
        const std::string kept = dir.read("notes.tab");
        EXPECT_LE(kept.size(), 1024U);
        EXPECT_TRUE(long_text.output.compare(0, kept.size(), kept) == 0);
    }
}

// The input is only read: a FIFO ends when its writer closes it.
TEST(Program, FifoInputEnds) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
    RunResult run =
        run_in_shell(dir, "printf 'a\\tb\\n' >in.fifo & exec timeout 20 \"$0\" in.fifo", {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(2));
    EXPECT_EQ(dir.read("in.tab"), "a   b\r\n");
}

// A signal whose default action ends a process ends the copy part way: the
// program blocks no signal. The FIFO is fed several transfers, so that full
// ones have been written, and then held open while the signal comes; the
// writer of the FIFO gives up after 20 s, so that a copy the signal did not
// end still ends.
TEST(Program, EndingSignalDuringTheCopyEndsIt) {
    const BigText text = big_text(60000);
    ASSERT_GT(text.input.size(), 2U * TRANSFER_SIZE);
    ScratchDir dir;
    dir.write("notes.txt", text.input);
    ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
    const RunResult run = run_in_shell(dir,
                                       "\"$0\" in.fifo >marks.txt 2>&1 & copy=$!\n"
                                       "{ cat notes.txt; kill -TERM $copy; exec sleep 20; }"
                                       " >in.fifo 2>/dev/null & feed=$!\n"
                                       "wait $copy; echo $?; kill $feed",
                                       {});
    EXPECT_EQ(run.out, "143\n") << "128 + SIGTERM";
}

TEST(Program, ReadOnlyInputIsCopiedForAnOrdinaryUser) {
    ScratchDir dir;
    dir.write("notes.txt", "a\tb\n");
    ASSERT_EQ(chmod(dir.file("notes.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    // Root may write to any file, so the copy runs as nobody.
    RunResult run =
        geteuid() == 0
            ? run_in_shell(dir,
                           "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"",
                           {"notes.txt"})
            : run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.read("notes.tab"), "a   b\r\n");
}

// A regular output file is written in large transfers. A file that stops
// growing part way (a size limit, with SIGXFSZ ignored so that the write fails
// instead) is reported once, with its reason, and keeps the start of the copy.
TEST(Program, FileThatStopsGrowingPartWayIsReportedOnce) {
    const BigText text = big_text(300000);
    ASSERT_GT(text.output.size(), 4u * 1024 * 1024); // eight transfers and more
    ScratchDir dir;
    dir.write("notes.txt", text.input);
    RunResult whole = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    EXPECT_TRUE(dir.read("notes.tab") == text.output) << "the copy is whole";

    RunResult cut =
        run_in_shell(dir, "ulimit -f 2000; trap '' XFSZ; exec \"$0\" \"$@\"", {"notes.txt"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "tabexpand: notes.tab: File too large\n");
    EXPECT_TRUE(dir.read("notes.tab") == text.output.substr(0, 2000u * 1024))
        << "the file holds the start of the copy";
}

// Standard output that fails is reported once and dropped; the file is still
// written whole, and the status says that not everything happened.
TEST(Program, FailedStandardOutputLeavesTheFileWhole) {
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

// On a terminal the marks are shown in batches, but every one of them arrives,
// and a line end after the last, so that the shell's prompt starts a line of
// its own.
TEST(Program, MarksReachATerminalWhole) {
    ScratchDir dir;
    const BigText text = big_text(500);
    dir.write("notes.txt", text.input);
    RawPty terminal;
    RunOptions options;
    options.stdout_path = terminal.slave_name();
    RunResult run = run_tabexpand(dir, {"notes.txt"}, options);
    EXPECT_EQ(run.status, 0);
    std::string shown = joined(terminal.read_until('\0', std::chrono::milliseconds(500)));
    EXPECT_EQ(shown, marks(text.lines + 1) + "\r\n");
    EXPECT_EQ(dir.read("notes.tab"), text.output);
}

// Starts the program on name in dir, its standard output on the terminal;
// the thread ends with the program, its result in run.
std::thread start_on_terminal(const ScratchDir &dir, const char *name, const RawPty &terminal,
                              RunResult &run) {
    return std::thread([&dir, name, &terminal, &run] {
        RunOptions options;
        options.cwd = dir.path();
        options.stdout_path = terminal.slave_name();
        run = run_program(TABEXPAND_BIN, {name}, options);
    });
}

// On a terminal the marks are shown during the copy, not only at its end: the
// marks of a first part of the text reach the terminal while the program
// waits for the rest, here from a FIFO that is not a terminal.
TEST(Program, MarksReachATerminalDuringTheCopy) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
    RawPty terminal;
    RunResult run;
    std::thread program = start_on_terminal(dir, "in.fifo", terminal, run);
    const int feed = open(dir.file("in.fifo").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    const std::string first = "a\tb\nc\td\n";
    EXPECT_EQ(write(feed, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    const std::string shown = joined(terminal.read_until(' ', std::chrono::milliseconds(5000)));
    EXPECT_NE(shown, "") << "marks shown while the program waits for more text";
    EXPECT_EQ(shown.find_first_not_of("* "), std::string::npos);
    const std::string rest = "e\tf\n";
    EXPECT_EQ(write(feed, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(feed);
    program.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(shown + joined(terminal.read_until('\0', std::chrono::milliseconds(500))),
              marks(4) + "\r\n");
    EXPECT_EQ(dir.read("in.tab"), "a   b\r\nc   d\r\ne   f\r\n");
}

// Elsewhere (a FIFO here) the marks are collected and written in large
// blocks: none reaches standard output while the program, having read the
// first part of the text, waits for the rest; all of them come at the end.
TEST(Program, MarksForAFifoAreCollectedUntilTheEnd) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.file("out.fifo").c_str(), 0600), 0);
    const int shown = open(dir.file("out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(shown, 0);
    RunResult run;
    std::thread program([&] {
        RunOptions options;
        options.stdout_path = dir.file("out.fifo");
        run = run_tabexpand(dir, {"in.fifo"}, options);
    });
    const int feed = open(dir.file("in.fifo").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    const std::string first = "a\tb\nc\td\n";
    EXPECT_EQ(write(feed, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // Taken from the FIFO, then a while to copy it and wait for more.
    int queued = 1;
    for (int i = 0; i < 500 && ioctl(feed, FIONREAD, &queued) == 0 && queued > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(queued, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    char bytes[64];
    EXPECT_EQ(read(shown, bytes, sizeof bytes), -1) << "no mark before the end";
    close(feed);
    program.join();
    EXPECT_EQ(run.status, 0);
    const ssize_t got = read(shown, bytes, sizeof bytes);
    close(shown);
    EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<size_t>(got) : 0), marks(3));
    EXPECT_EQ(dir.read("in.tab"), "a   b\r\nc   d\r\n");
}

// On a terminal the marks are written at most ten times a second: lines that
// arrive every 10 ms reach the terminal's marks in about one write per tenth
// of a second, not one per line.
TEST(Program, MarksReachATerminalAtMostTenTimesASecond) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
    RawPty terminal;
    RunResult run;
    std::thread program = start_on_terminal(dir, "in.fifo", terminal, run);
    constexpr int LINES = 100;
    const std::string shown = marks(LINES + 1) + "\r\n";
    std::vector<RawPty::Chunk> chunks;
    std::thread reader([&] {
        size_t got = 0;
        while (got < shown.size()) {
            std::vector<RawPty::Chunk> more =
                terminal.read_until(' ', std::chrono::milliseconds(5000));
            if (more.empty()) break;
            for (const RawPty::Chunk &chunk : more) got += chunk.bytes.size();
            chunks.insert(chunks.end(), more.begin(), more.end());
        }
    });
    const int feed = open(dir.file("in.fifo").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    for (int i = 0; i < LINES; ++i) {
        EXPECT_EQ(write(feed, "\tx\n", 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(feed);
    program.join();
    reader.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(joined(chunks), shown);
    ASSERT_FALSE(chunks.empty());
    const auto tenths =
        std::chrono::duration_cast<std::chrono::milliseconds>(chunks.back().at - chunks.front().at)
            .count() /
        100;
    EXPECT_LE(static_cast<long>(chunks.size()), tenths + 3)
        << "writes to the terminal over " << tenths << " tenths of a second";
}

// Marks held back for the tenth of a second are written before the program
// waits for input typed on a terminal, so each line typed shows its mark, and
// so does a stretch of 254 characters, which fills a piece without a line end.
TEST(Program, MarksShowBeforeWaitingForTypedInput) {
    ScratchDir dir;
    RawPty terminal;
    RunResult run;
    std::thread program([&] {
        run = run_in_shell(dir, "exec \"$0\" CON: <\"$1\" >\"$1\"", {terminal.slave_name()});
    });
    auto type = [&](const std::string &text) {
        EXPECT_EQ(write(terminal.master(), text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
        return joined(terminal.read_until(' ', std::chrono::milliseconds(5000)));
    };
    EXPECT_EQ(type("a\n"), "* ");
    EXPECT_EQ(type("b\tc\n"), "* ") << "the second mark comes within the tenth of a second";
    EXPECT_EQ(type(std::string(254, 'x')), "* ") << "a piece that ends with its room, at once";
    EXPECT_EQ(write(terminal.master(), "\x1a", 1), 1);
    EXPECT_EQ(terminal.read_until_end("* \r\n", std::chrono::milliseconds(5000)), "* \r\n")
        << "the last mark, and the line end at the end of the run";
    program.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("CON:.tab"), "a\r\nb   c\r\n" + std::string(254, 'x'));
}

} // namespace
