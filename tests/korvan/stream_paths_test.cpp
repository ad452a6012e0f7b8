// The two ways the record stream leaves the encoder give the same bytes:
// whole record lines built into the output blocks (runs without a pause or a
// device) and one character at a time through emit_char (paced runs and
// devices).
#include "channels.h"
#include "run.h"
#include "settings.h"

#include "korvan_run.h"
#include "raw_pty.h"
#include "stream_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

struct Output {
    std::string file;
    std::string console;
};

// Runs the conversion in this process on the words, standard output on fd.
int run_here(int fd, std::vector<std::string> words, LineHandover handover) {
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    const int saved_stdout = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    const int status = run_conversion(static_cast<int>(argv.size()), argv.data(), handover);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    return status;
}

// Converts in.bin in this process with the option words, the encoder handing
// the channels whole record lines or single characters; returns what the
// output file and standard output received.
Output convert(const ScratchDir &dir, std::vector<std::string> words, bool whole_records) {
    words.insert(words.begin(), dir.file("in.bin"));
    const int console_fd = memfd_create("console", 0);
    EXPECT_EQ(run_here(console_fd, words,
                       whole_records ? LineHandover::whole_lines : LineHandover::characters),
              0);
    if (whole_records) {
        EXPECT_TRUE(channels.whole_lines);
    }
    Output out{settings.to_file ? dir.read("out.hex") : "", read_fd(console_fd)};
    close(console_fd);
    return out;
}

struct Case {
    size_t size;
    std::vector<std::string> words; // after the input name
};

// Sizes around record ends and around the input block (256 KiB); 300000
// bytes make three file blocks of hex and part of a fourth.
const Case CASES[] = {
    {0, {}},
    {0, {"N"}},
    {1, {"X"}},
    {31, {"Z", "R", "1234"}},
    {32, {}},
    {33, {"X", "N"}},
    {64, {"B", "1", "E"}},
    {100, {"O", "S", "3", "B", "7", "X"}},
    {48, {"L", "FFF0", "B", "16", "X"}},
    {5000, {"L", "FF00", "B", "1024"}},
    {5000, {"B", "255", "S", "1", "E", "Z"}},
    {5000, {"B", "256", "O", "N", "X"}},
    {5000, {"S", "6000"}},
    {262143, {}},
    {262144, {"X"}},
    {262145, {"B", "1000", "L", "8000", "N"}},
    {300000, {"B", "17", "E", "S", "65535", "X"}},
    {300000, {"B", "64", "Z", "R", "FEDC"}},
};

TEST(StreamPaths, WholeRecordLinesAndSingleCharactersGiveTheSameBytes) {
    ScratchDir dir;
    for (const auto &c : CASES) {
        dir.write("in.bin", random_image(c.size));
        for (bool to_file : {true, false}) {
            std::vector<std::string> words = c.words;
            if (to_file)
                words.insert(words.end(), {"F", dir.file("out.hex")});
            else if (std::find(words.begin(), words.end(), "X") == words.end())
                continue; // no channel at all
            std::string what = "size " + std::to_string(c.size);
            for (const auto &w : words) what += " " + w;
            Output lines = convert(dir, words, true);
            Output characters = convert(dir, words, false);
            EXPECT_EQ(first_difference(lines.file, characters.file), "same") << what;
            EXPECT_EQ(first_difference(lines.console, characters.console), "same") << what;
            EXPECT_EQ(to_file ? lines.file.back() : lines.console.back(), '\x1A') << what;
        }
    }
}

TEST(StreamPaths, EachRunInOneProcessStartsAFreshConsole) {
    // A run on a terminal, then one whose console was dropped, leave nothing
    // behind: the next run prints what the program prints when redirected.
    ScratchDir dir;
    dir.write("in.bin", random_image(100));
    const std::vector<std::string> words{dir.file("in.bin"), "X", "B", "16"};
    RawPty terminal;
    EXPECT_EQ(run_here(terminal.slave(), words, LineHandover::characters), 0);
    const int full = open("/dev/full", O_WRONLY);
    EXPECT_EQ(run_here(full, words, LineHandover::whole_lines), 1);
    close(full);
    const int console_fd = memfd_create("console", 0);
    EXPECT_EQ(run_here(console_fd, words, LineHandover::characters), 0);
    EXPECT_EQ(read_fd(console_fd), korvan(dir, {"in.bin", "X", "B", "16"}).out);
    close(console_fd);
}

TEST(StreamPaths, ThePaceOnlyChangesTheTiming) {
    // The built program: 1000 bytes at W 1 (100 us before each of some 2700
    // characters) against the same run without a pause.
    ScratchDir dir;
    dir.write("in.bin", random_image(1000));
    RunResult fast = korvan(dir, {"in.bin", "X", "F", "fast.hex", "L", "FFF0", "B", "48"});
    RunResult paced =
        korvan(dir, {"in.bin", "X", "F", "paced.hex", "L", "FFF0", "B", "48", "W", "1"});
    ASSERT_EQ(fast.status, 0);
    ASSERT_EQ(paced.status, 0);
    EXPECT_EQ(dir.read("fast.hex"), dir.read("paced.hex"));
    const std::string pause_message = "Delay 1 between characters\r\n";
    std::string paced_out = paced.out;
    paced_out.erase(paced_out.find(pause_message), pause_message.size());
    std::string fast_out = fast.out;
    const std::string fast_name = "Sending output to fast.hex";
    fast_out.replace(fast_out.find(fast_name), fast_name.size(), "Sending output to paced.hex");
    EXPECT_EQ(fast_out, paced_out);
    EXPECT_EQ(fast.err, paced.err);
}

} // namespace
