// The progress marks of the built program: every one reaches a file or a
// terminal, on a terminal during the copy and about ten times a second,
// elsewhere collected until the end.
#include "program_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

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

TEST(Marks, ReachAFileWhole) {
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

// On a terminal the marks are shown in batches, but every one of them arrives,
// and a line end after the last, so that the shell's prompt starts a line of
// its own.
TEST(Marks, ReachATerminalWhole) {
    ScratchDir dir;
    const BigText text = big_text(500);
    dir.write("notes.txt", text.input);
    RawPty terminal;
    RunOptions options;
    options.stdout_path = terminal.slave_name();
    RunResult run = run_tabexpand(dir, {"notes.txt"}, options);
    EXPECT_EQ(run.status, 0);
    std::string shown = terminal.hang_up_and_read_rest();
    EXPECT_EQ(shown, marks(text.lines + 1) + "\r\n");
    EXPECT_EQ(dir.read("notes.tab"), text.output);
}

// On a terminal the marks are shown during the copy, not only at its end: the
// marks of a first part of the text reach the terminal while the program
// waits for the rest, here from a FIFO that is not a terminal.
TEST(Marks, ReachATerminalDuringTheCopy) {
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
    EXPECT_EQ(shown + terminal.hang_up_and_read_rest(), marks(4) + "\r\n");
    EXPECT_EQ(dir.read("in.tab"), "a   b\r\nc   d\r\ne   f\r\n");
}

// Elsewhere (a FIFO here) the marks are collected and written in large
// blocks: none reaches standard output while the program, having read the
// first part of the text, waits for the rest; all of them come at the end.
TEST(Marks, ForAFifoAreCollectedUntilTheEnd) {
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

// On a terminal the marks are written about ten times a second: lines that
// arrive every 10 ms reach the terminal's marks in about one write per tenth
// of a second, not one per line, nor one per second.
TEST(Marks, ReachATerminalAboutTenTimesASecond) {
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
    const auto fed_from = std::chrono::steady_clock::now();
    for (int i = 0; i < LINES; ++i) {
        EXPECT_EQ(write(feed, "\tx\n", 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto fed_tenths = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - fed_from)
                                .count() /
                            100;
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
    // And about once a tenth while lines come, not once a second: half of that
    // leaves room for a busy machine.
    EXPECT_GE(static_cast<long>(chunks.size()), fed_tenths / 2)
        << "writes to the terminal while lines came for " << fed_tenths << " tenths of a second";
}

// Marks held back for the tenth of a second are written before the program
// waits for input typed on a terminal, so each line typed shows its mark, and
// so does a stretch of 254 characters, which fills a piece without a line end.
TEST(Marks, ShowBeforeWaitingForTypedInput) {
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
