// The built program run on real files in a scratch folder.
#include "output_names.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string NEED_A_FILENAME = "** Need a filename **\t";

std::string cannot_open(const std::string &name) { return "* Cannot Open: " + name + " *\r\n"; }

// Files of the folder, as "name=contents" lines, to show that nothing changed.
std::string listing(const ScratchDir &dir, std::initializer_list<const char *> names) {
    std::string text;
    for (const char *name : names)
        text += std::string(name) + (dir.exists(name) ? "=" + dir.read(name) : " missing") + "\n";
    return text;
}

struct CopyCase {
    const char *name;
    std::string input;
    std::string output;
    int passes; // marks on the console: the pieces read, and one for the read that finds none
};

void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

class Copy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(Copy, WritesTheExpandedFileAndAMarkPerPass) {
    ScratchDir dir;
    dir.write("notes.txt", GetParam().input);
    RunResult run = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(GetParam().passes));
    EXPECT_EQ(run.err, "");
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
     "ab\r\n", 2},
    {"EndOfTextInsideALineSplitsIt", "a\tb\x1a\tc\n", "a   b    c\r\n", 3},
    {"ZeroBytesAreCopied", std::string("p\0q\nr\n", 6), std::string("p\0q\r\nr\r\n", 8), 3},
    {"RunOfCarriageReturnsDoesNotEndTheCopy", std::string(300, '\r') + "z\tz\n", "z   z\r\n", 3},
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

TEST(Program, FurtherWordsAndBlankArgumentsAreIgnored) {
    ScratchDir dir;
    dir.write("my notes.txt", "\tx\n");
    RunResult run = run_tabexpand(dir, {"", " \t ", "my notes.txt", "other.txt", "-v"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(2));
    EXPECT_EQ(dir.read("my notes.tab"), "    x\r\n");
    EXPECT_FALSE(dir.exists("other.tab"));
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
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(listing(dir, {".tab"}), ".tab missing\n");
    }
}

TEST(Program, InputThatCannotBeOpenedIsNamedAsTyped) {
    ScratchDir dir;
    mkdir(dir.file("folder.d").c_str(), 0755);
    const std::string long_name = std::string(150, 'L') + ".txt";
    for (const std::string &name : {std::string("missing.txt"), std::string("folder.d"),
                                    std::string("./Missing.TXT"), long_name, std::string("CON")}) {
        RunResult run = run_tabexpand(dir, {name});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.out, cannot_open(name));
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(listing(dir, {"missing.tab", "folder.tab", "..tab", "CON.tab"}),
              "missing.tab missing\nfolder.tab missing\n..tab missing\nCON.tab missing\n");
}

TEST(Program, OutputThatCannotBeOpenedIsNamedByItsDerivedName) {
    ScratchDir dir;
    dir.write("notes.txt", "x\n");
    mkdir(dir.file("notes.tab").c_str(), 0755);
    RunResult run = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open("notes.tab"));
    EXPECT_EQ(run.err, "");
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

TEST(Program, FullDiskStopsTheCopyWithStatusOne) {
    // A short file fails when its remainder is passed on at the close, a long
    // one when its first full buffer is.
    for (const std::string &input : {std::string("a\tb\n"), std::string(200000, 'x') + "\n"}) {
        ScratchDir dir;
        dir.write("notes.txt", input);
        ASSERT_EQ(symlink("/dev/full", dir.file("notes.tab").c_str()), 0);
        RunResult run = run_tabexpand(dir, {"notes.txt"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tabexpand: notes.tab: No space left on device\n");
        EXPECT_EQ(run.out.find("Cannot"), std::string::npos);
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

TEST(Program, PrinterNameIsAnEmptyInput) {
    ScratchDir dir;
    RunResult run = run_tabexpand(dir, {"lst:"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(1));
    EXPECT_EQ(dir.read("lst:.tab"), "");
}

} // namespace
