// The names of a run on the built program: the output named by the text
// before the first '.', the notes of a surprising or long name, and the
// device names CON:, PRN: and LST:.
#include "output_names.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(OutputNames, OutputIsNamedByTheTextBeforeTheFirstDot) {
    for (const auto &name : CREATABLE_NAMES) {
        ScratchDir dir;
        dir.write(name.input, "\t.\n");
        RunResult run = run_tabexpand(dir, {name.input});
        EXPECT_EQ(run.status, 0) << name.input;
        EXPECT_EQ(dir.read(name.output), "    .\r\n") << name.input;
    }
}

// The examples of the manual: the name is cut at its first '.', folders and
// all, so a dot in a folder's name sends the output to the folder the program
// runs in; the dots of "." and ".." are no name's and cut nothing.
TEST(OutputNames, DotsInFoldersCutTheOutputName) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("my.proj").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("notes.txt", "\t1\n");
    dir.write("my.proj/notes.txt", "\t2\n");
    struct Case {
        const char *input;
        const char *folder; // where the program runs, in the scratch folder
        const char *output; // in the scratch folder
        const char *expanded;
    } cases[] = {
        {"./notes.txt", ".", "notes.tab", "    1\r\n"},
        {"../notes.txt", "sub", "notes.tab", "    1\r\n"},
        {"my.proj/notes.txt", ".", "my.tab", "    2\r\n"},
        {"./my.proj/notes.txt", ".", "my.tab", "    2\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        unlink(dir.file(c.output).c_str());
        RunOptions options;
        options.cwd = dir.file(c.folder);
        RunResult run = run_program(TABEXPAND_BIN, {c.input}, options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read(c.output), c.expanded);
        EXPECT_FALSE(dir.exists(".tab") || dir.exists("sub/.tab"));
    }
}

// find hands each file over as ./folder/name: each gets its own copy in its
// folder, and nothing is said.
TEST(OutputNames, EachFileThatFindNamesGetsItsOwnCopy) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("src").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("src/deep").c_str(), 0755), 0);
    const char *files[] = {"a.c", "src/b.c", "src/deep/c.c"};
    for (const char *file : files) dir.write(file, std::string("\t") + file + "\n");
    RunResult run = run_in_shell(dir, "find . -name '*.c' -exec \"$0\" {} \\;", {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, marks(2) + marks(2) + marks(2));
    for (const char *file : files) {
        std::string copy = file;
        copy.replace(copy.size() - 2, 2, ".tab");
        EXPECT_EQ(dir.read(copy), std::string("    ") + file + "\r\n") << copy;
    }
    EXPECT_FALSE(dir.exists(".tab"));
}

// Where the cut at the first '.' sends the copy elsewhere than beside the
// input, or leaves no name before the '.', standard error says so once, before
// the copy; the name, the copy, the console and the status stay as they are.
TEST(OutputNames, SurprisingOutputNameIsSaid) {
    const std::string NOTE = " (the name ends at its first '.')\n";
    struct Case {
        const char *input;
        const char *output;
        bool said;
    } cases[] = {
        {"./src/a.c", "./src/a.tab", false},
        {"src/../w/a.c", "src/../w/a.tab", false},
        {"./.hidden", "./.tab", true},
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
    // From a folder below: the copy of a name with a dot in a folder lands in
    // the folder the program runs in, after the note of the words passed over.
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("my.proj").c_str(), 0755), 0);
    dir.write("my.proj/notes.txt", "a\tb\n");
    RunOptions options;
    options.cwd = dir.file("sub");
    RunResult run = run_program(TABEXPAND_BIN, {"../my.proj/notes.txt", "more.txt"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(2));
    EXPECT_EQ(run.err,
              IGNORED + "more.txt\ntabexpand: ../my.proj/notes.txt is copied to ../my.tab" + NOTE);
    EXPECT_EQ(dir.read("my.tab"), "a   b\r\n");
}

// The note says where a copy goes, so it is not said when there is none.
TEST(OutputNames, NoNoteWithoutACopy) {
    ScratchDir dir;
    RunResult run = run_tabexpand(dir, {"./.missing.c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open("./.missing.c"));
    EXPECT_EQ(run.err, "tabexpand: ./.missing.c: No such file or directory\n");
    dir.write(".x.c", "x\n");
    ASSERT_EQ(mkdir(dir.file(".tab").c_str(), 0755), 0);
    run = run_tabexpand(dir, {".x.c"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, cannot_open(".tab"));
    EXPECT_EQ(run.err, "tabexpand: .tab: Is a directory\n");
}

// A note keeps to the 8192 bytes of a diagnostic line: a name longer than
// 4000 bytes in it is cut there, "..." marking the cut. The names are relative to the scratch
// folder and are made and read from it (mkdirat, openat), so that the test works however long the
// folder's own path is.
TEST(OutputNames, NoteOfLongNamesIsCut) {
    ScratchDir dir;
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::string path = "d";
    ASSERT_EQ(mkdirat(folder, path.c_str(), 0755), 0);
    while (path.size() + 201 + 8 < 4090) {
        path += "/" + std::string(200, 'a');
        ASSERT_EQ(mkdirat(folder, path.c_str(), 0755), 0);
    }
    const std::string input = path + "/.hidden";
    ASSERT_GT(input.size(), 4000U);
    const std::string text = "a\tb\n";
    const int written = openat(folder, input.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(written, 0);
    ASSERT_EQ(write(written, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(close(written), 0);
    RunResult run = run_tabexpand(dir, {input});
    EXPECT_EQ(run.status, 0);
    char copied[64] = {};
    const int made = openat(folder, (path + "/.tab").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(made, 0);
    const ssize_t got = read(made, copied, sizeof copied);
    close(made);
    EXPECT_EQ(std::string(copied, static_cast<size_t>(std::max<ssize_t>(got, 0))), "a   b\r\n");
    close(folder);
    const std::string output = path + "/.tab";
    EXPECT_EQ(run.err, "tabexpand: " + input.substr(0, 4000) + "... is copied to " +
                           output.substr(0, 4000) + "... (the name ends at its first '.')\n");
}

TEST(DeviceNames, ConsoleNameReadsStandardInput) {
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

TEST(DeviceNames, PrinterNameIsAnEmptyInput) {
    ScratchDir dir;
    RunResult run = run_tabexpand(dir, {"lst:"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(1));
    EXPECT_EQ(dir.read("lst:.tab"), "");
}

// A device name that also names a file or folder in the current folder is
// still the device; standard error says once which, and how to reach the
// file. Another case of the name and a name without the colon say nothing.
TEST(DeviceNames, DeviceNameThatHidesAFileSaysSo) {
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
        // The file, reached through the current folder: its copy lies beside it.
        {"./CON:", "", "from the file\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.input = "typed\n";
        RunResult run = run_tabexpand(dir, {c.name}, options);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(dir.read(std::string(c.name) + ".tab"), c.copy);
    }
}

} // namespace
