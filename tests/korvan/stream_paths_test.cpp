// Runs in one process start afresh, and a pause changes only the timing.
#include "run.h"

#include "korvan_run.h"
#include "raw_pty.h"
#include "stream_model.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the conversion in this process on the words, standard output on fd.
int run_here(int fd, std::vector<std::string> words) {
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    const int saved_stdout = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    const int status = run_conversion(static_cast<int>(argv.size()), argv.data());
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    return status;
}

TEST(StreamPaths, EachRunInOneProcessStartsAFreshConsole) {
    // A run on a terminal, then one whose console was dropped, leave nothing
    // behind: the next run prints what the program prints when redirected.
    ScratchDir dir;
    dir.write("in.bin", random_image(100));
    const std::vector<std::string> words{dir.file("in.bin"), "X", "B", "16"};
    RawPty terminal;
    EXPECT_EQ(run_here(terminal.slave(), words), 0);
    const int full = open("/dev/full", O_WRONLY);
    EXPECT_EQ(run_here(full, words), 1);
    close(full);
    const int console_fd = memfd_create("console", 0);
    EXPECT_EQ(run_here(console_fd, words), 0);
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
