// Copies made by the built program: the shared cases on notes.txt, and the
// file it creates, replaces or reads.
#include "copy_cases.h"
#include "program_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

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

INSTANTIATE_TEST_SUITE_P(Cases, Copy, ::testing::ValuesIn(COPY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// A new output is readable and writable by its owner, and by the group and
// others only as far as a regular input is (never more readable than the
// input, never executable), under the umask, standard input redirected from a
// file included; a pipe, FIFO or device as the input (standard input too)
// gives read and write for all under the umask,
// and an output that exists keeps its permissions. As root and as an
// ordinary user (who must be able to replace the copy of a read-only file).
TEST(CopyRun, OutputIsNoMoreReadableThanItsInput) {
    struct Case {
        const char *input_mode; // of in.txt
        const char *mask;
        const char *run; // "$1" is the program
        const char *copy;
        const char *mode;
    } cases[] = {
        {"644", "022", "\"$1\" in.txt", "in.tab", "644"},
        {"600", "022", "\"$1\" in.txt", "in.tab", "600"},
        {"444", "022", "\"$1\" in.txt && \"$1\" in.txt", "in.tab", "644"},
        {"640", "022", "\"$1\" in.txt", "in.tab", "640"},
        {"604", "000", "\"$1\" in.txt", "in.tab", "604"},
        {"666", "022", "\"$1\" in.txt", "in.tab", "644"},
        {"666", "000", "\"$1\" in.txt", "in.tab", "666"},
        {"777", "002", "\"$1\" in.txt", "in.tab", "664"},
        {"644", "077", "\"$1\" in.txt", "in.tab", "600"},
        {"400", "000", "\"$1\" in.txt", "in.tab", "600"},
        {"600", "022", "printf x >in.tab; chmod 640 in.tab; \"$1\" in.txt", "in.tab", "640"},
        {"666", "000", "printf x >in.tab; chmod 600 in.tab; \"$1\" in.txt", "in.tab", "600"},
        {"600", "000", "mkfifo -m 600 in.fifo; cat in.txt >in.fifo & \"$1\" in.fifo", "in.tab",
         "666"},
        {"600", "022", "\"$1\" CON: <in.txt", "CON:.tab", "600"},
        {"600", "000", "cat in.txt | \"$1\" CON:", "CON:.tab", "666"},
        {"600", "022", "ln -s /dev/null null; \"$1\" null", "null.tab", "644"},
        {"600", "002", "\"$1\" PRN:", "PRN:.tab", "664"},
    };
    for (const bool ordinary : {false, true}) {
        // Root reads any file: an ordinary user shows what the modes allow.
        if (ordinary && geteuid() != 0) continue;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(ordinary ? "ordinary user: " : "") + c.input_mode +
                         ", umask " + c.mask + ": " + c.run);
            ScratchDir dir;
            ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
            const std::string script = std::string("umask 000; printf 'a\\tb\\n' >in.txt; chmod ") +
                                       c.input_mode + " in.txt; umask " + c.mask + "; { " + c.run +
                                       "; } >/dev/null && stat -c %a " + c.copy;
            dir.write("run.sh", script);
            RunResult run = run_in_shell(
                dir,
                // The program runs from a copy in the scratch folder, which
                // every user may reach, whatever the folder it was built in allows.
                std::string("cp \"$0\" prog && ") +
                    (ordinary ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups "
                              : "exec ") +
                    "bash run.sh ./prog",
                {});
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, std::string(c.mode) + "\n");
            // The device and the printer read as empty.
            const bool empty =
                c.copy == std::string("null.tab") || c.copy == std::string("PRN:.tab");
            EXPECT_EQ(dir.read(c.copy), empty ? "" : "a   b\r\n");
        }
    }
}

TEST(CopyRun, ExistingOutputIsReplaced) {
    ScratchDir dir;
    dir.write("notes.txt", "new\n");
    dir.write("notes.tab", "an older and longer copy\r\n");
    RunResult run = run_tabexpand(dir, {"notes.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.read("notes.tab"), "new\r\n");
}

TEST(CopyRun, ReadOnlyInputIsCopiedForAnOrdinaryUser) {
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

// The input is only read: a FIFO ends when its writer closes it.
TEST(CopyRun, FifoInputEnds) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("in.fifo").c_str(), 0600), 0);
    RunResult run =
        run_in_shell(dir, "printf 'a\\tb\\n' >in.fifo & exec timeout 20 \"$0\" in.fifo", {});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, marks(2));
    EXPECT_EQ(dir.read("in.tab"), "a   b\r\n");
}

// A 0x1A that ends the copy before the input's end is said once on standard
// error, counted from byte 1 over the whole input, for a file, for CON: on a
// file and for CON: on a pipe, whose size is not known. The status stays 0.
TEST(CopyRun, CopyCutShortByAnEndOfTextIsSaidOnce) {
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

// The terminal number (tty_nr) of a process's controlling terminal, 0 for
// none; -1 when it cannot be read.
long controlling_terminal(pid_t process) {
    const std::string text = read_file("/proc/" + std::to_string(process) + "/stat");
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string state;
    long parent = 0, group = 0, session = 0, terminal = -1;
    fields >> state >> parent >> group >> session >> terminal;
    return terminal;
}

// Whether the process holds the file open under one of its first descriptors.
bool holds_open(pid_t process, const std::string &path) {
    for (int fd = 0; fd < 16; ++fd) {
        char target[PATH_MAX];
        const std::string link = "/proc/" + std::to_string(process) + "/fd/" + std::to_string(fd);
        const ssize_t got = readlink(link.c_str(), target, sizeof target);
        if (got > 0 && std::string(target, static_cast<size_t>(got)) == path) return true;
    }
    return false;
}

// A terminal named as the input is read, never taken as the run's controlling
// terminal, which a session leader (setsid tabexpand term) gets by opening one
// without O_NOCTTY.
TEST(CopyRun, NamedTerminalIsNotTakenAsTheControllingTerminal) {
    ScratchDir dir;
    RawPty terminal;
    ASSERT_EQ(symlink(terminal.slave_name().c_str(), dir.file("term").c_str()), 0);
    // The terminal is the run's own to open.
    Launch how{.program = TABEXPAND_BIN, .args = {"term"}, .cwd = dir.path()};
    how.closed = {terminal.slave(), terminal.master()};
    how.new_session = true;
    const pid_t child = launch(how);
    ASSERT_GE(child, 0);
    // Once the run holds the terminal open, the open is over and has done what
    // it does; the run then waits for typed input.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds_open(child, terminal.slave_name()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const long taken = controlling_terminal(child);
    // A Ctrl-Z at the start of a piece ends the copy.
    ASSERT_EQ(write(terminal.master(), "a\tb\n\x1a", 5), 5);
    int status = -1;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_EQ(taken, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(dir.read("term.tab"), "a   b\r\n");
}

} // namespace
