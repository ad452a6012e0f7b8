// Runs of the built program that fail: an input or output that cannot be
// opened or is the input, a read or write the system refuses, too small a
// stack, an ending signal, a file that stops growing.
#include "program_run.h"
#include "stream_places.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The console names the file as typed; standard error adds the system's
// reason, and for a missing name that begins with '-' that the program takes
// no options.
TEST(Failures, InputThatCannotBeOpenedIsNamedAsTyped) {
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
TEST(Failures, DiagnosticOfAVeryLongNameIsCutAndWellFormed) {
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

TEST(Failures, OutputThatCannotBeOpenedIsNamedByItsDerivedName) {
    ScratchDir dir;
    dir.write("notes.txt", "x\n");
    mkdir(dir.file("notes.tab").c_str(), 0755);
    RunResult run = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open("notes.tab"));
    EXPECT_EQ(run.err, "tabexpand: notes.tab: Is a directory\n");
}

// Creating the output would empty the input before it is read.
TEST(Failures, OutputThatIsTheInputIsRefused) {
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

TEST(Failures, ReadErrorStopsTheCopyWithStatusOne) {
    ScratchDir dir;
    // The link resolves to the memory of the process that opens it; its first page cannot be read.
    ASSERT_EQ(symlink("/proc/self/mem", dir.file("mem").c_str()), 0);
    RunResult run = run_tabexpand(dir, {"mem"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tabexpand: mem: Input/output error\n");
}

TEST(Failures, TooSmallAStackEndsWithStatusTwo) {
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

// A write that the system refuses stops the copy with status 1, and standard
// error names the output and the reason. A short file fails when its rest is
// passed on at the close, a long one while it is copied.
TEST(Failures, RefusedWriteIsReportedWithItsReason) {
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

// A signal whose default action ends a process ends the copy part way: the
// program blocks no signal. The FIFO is fed several transfers, so that full
// ones have been written, and then held open while the signal comes; the
// writer of the FIFO gives up after 20 s, so that a copy the signal did not
// end still ends.
TEST(Failures, EndingSignalDuringTheCopyEndsIt) {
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

// A regular output file is written in large transfers. A file that stops
// growing part way (a size limit, with SIGXFSZ ignored so that the write fails
// instead) is reported once, with its reason, and keeps the start of the copy.
TEST(Failures, FileThatStopsGrowingPartWayIsReportedOnce) {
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

// Where standard output and standard error reach one file or pipe, each line
// on standard error comes after the console text shown before it: the
// console writes out what it holds first. Apart, each stream gets its own.
TEST(Messages, FollowTheConsoleTextOnAFileOrPipeTheyShare) {
    struct Case {
        const char *words;
        std::string console;
        std::string line;
    } cases[] = {
        {"nosuch.txt", cannot_open("nosuch.txt"),
         "tabexpand: nosuch.txt: No such file or directory\n"},
        {"d.txt", cannot_open("d.tab"), "tabexpand: d.tab: Is a directory\n"},
        {"t.txt", marks(2),
         "tabexpand: t.txt: the copy ends at the Ctrl-Z (0x1A) at byte 7; 6 bytes after it are "
         "not copied\n"},
        {"full.txt", marks(2), "tabexpand: full.tab: No space left on device\n"},
    };
    for (const FilePlace &place : FILE_PLACES) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(place.where) + ": " + c.words);
            ScratchDir dir;
            dir.write("d.txt", "a\n");
            ASSERT_EQ(mkdir(dir.file("d.tab").c_str(), 0755), 0);
            dir.write("t.txt", "line1\n\x1aline2\n");
            dir.write("full.txt", "a\tb\n");
            ASSERT_EQ(symlink("/dev/full", dir.file("full.tab").c_str()), 0);
            dir.write("a.txt", "");
            dir.write("b.txt", "");
            run_in_shell(dir, std::string("\"$0\" ") + c.words + " " + place.redirection, {});
            EXPECT_EQ(dir.read("a.txt"),
                      place.apart ? file_a(place, c.console, c.line) : c.console + c.line);
            EXPECT_EQ(dir.read("b.txt"), file_b(place, c.console, c.line));
        }
    }
}

} // namespace
