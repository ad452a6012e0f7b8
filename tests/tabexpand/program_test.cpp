// The built program run on real files in a scratch folder.
#include "output_names.h"
#include "program_run.h"

#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

// The console names the file as typed; standard error adds the system's reason.
TEST(Program, InputThatCannotBeOpenedIsNamedAsTyped) {
    ScratchDir dir;
    mkdir(dir.file("folder.d").c_str(), 0755);
    const std::string long_name = std::string(150, 'L') + ".txt";
    const std::string no_such_file = "No such file or directory";
    struct Case {
        std::string name;
        std::string reason;
    } cases[] = {
        {"missing.txt", no_such_file},   {"folder.d", "Is a directory"},
        {"./Missing.TXT", no_such_file}, {long_name, no_such_file},
        {"CON", no_such_file},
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

// Lines over several transfers, and the file a normal run makes of them.
struct BigText {
    std::string input;
    std::string output;
    int lines;
};

BigText big_text(int lines) {
    BigText text{{}, {}, lines};
    for (int i = 0; i < lines; ++i) {
        std::string line =
            std::to_string(i) + "\tx\t" + std::string(static_cast<size_t>(i % 40), 'y');
        text.input += line + "\r\n";
        std::string expanded;
        for (char c : line) {
            if (c != '\t')
                expanded += c;
            else
                do expanded += ' ';
                while (expanded.size() % 4 != 0);
        }
        text.output += expanded + "\r\n";
    }
    return text;
}

// The program started by a shell that arranges its standard streams first.
RunResult run_in_shell(const ScratchDir &dir, const std::string &script,
                       const std::vector<std::string> &args) {
    std::vector<std::string> words = {"-c", script, TABEXPAND_BIN};
    words.insert(words.end(), args.begin(), args.end());
    RunOptions options;
    options.cwd = dir.path();
    return run_program("/bin/bash", words, options);
}

// A closed standard stream is never taken by the input or the output, so
// neither gets a mark or a diagnostic, even the input that is refused as output.
TEST(Program, ClosedStandardStreamsCostNoByteOfAFile) {
    const BigText text = big_text(4000);
    ASSERT_GT(text.input.size(), 64U * 1024);
    for (const char *closing : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closing);
        ScratchDir dir;
        dir.write("notes.txt", text.input);
        dir.write("self.tab", text.input);
        RunResult copy =
            run_in_shell(dir, std::string("exec \"$0\" \"$@\" ") + closing, {"notes.txt"});
        EXPECT_EQ(copy.status, 0);
        EXPECT_EQ(dir.read("notes.txt"), text.input);
        EXPECT_EQ(dir.read("notes.tab"), text.output);
        RunResult refused =
            run_in_shell(dir, std::string("exec \"$0\" \"$@\" ") + closing, {"self.tab"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(dir.read("self.tab"), text.input);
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

// A regular output file is written in large transfers on a second thread
// while the next is expanded; when no thread can be started, at once. Either
// way a file that stops growing part way (a size limit, with SIGXFSZ ignored
// so that the write fails instead) is reported once, with its reason, and
// keeps the start of the copy.
TEST(Program, FileThatStopsGrowingPartWayIsReportedOnce) {
    const BigText text = big_text(300000);
    ASSERT_GT(text.output.size(), 4u * 1024 * 1024); // eight transfers and more
    const std::string no_threads =
        "LD_PRELOAD=" NO_THREADS_SHIM " ASAN_OPTIONS=verify_asan_link_order=0 ";
    for (const std::string &env : {std::string(), no_threads}) {
        SCOPED_TRACE(env.empty() ? "second thread" : "no thread");
        ScratchDir dir;
        dir.write("notes.txt", text.input);
        RunResult whole = run_in_shell(dir, env + "exec \"$0\" \"$@\"", {"notes.txt"});
        EXPECT_EQ(whole.status, 0);
        EXPECT_EQ(whole.err, "");
        EXPECT_TRUE(dir.read("notes.tab") == text.output) << "the copy is whole";

        RunResult cut = run_in_shell(
            dir, "ulimit -f 2000; trap '' XFSZ; " + env + "exec \"$0\" \"$@\"", {"notes.txt"});
        EXPECT_EQ(cut.status, 1);
        EXPECT_EQ(cut.err, "tabexpand: notes.tab: File too large\n");
        EXPECT_TRUE(dir.read("notes.tab") == text.output.substr(0, 2000u * 1024))
            << "the file holds the start of the copy";
    }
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

// On a terminal the marks are shown in batches, but every one of them arrives.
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
    EXPECT_EQ(shown, marks(text.lines + 1));
    EXPECT_EQ(dir.read("notes.tab"), text.output);
}

// Marks held back for the tenth of a second are written before the program
// waits for input typed on a terminal, so each line typed shows its mark.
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
    EXPECT_EQ(type("\x1a"), "* ");
    program.join();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("CON:.tab"), "a\r\nb   c\r\n");
}

} // namespace
