// Every signal that ends a process, sent during a paced send to the serial
// device: the line is put back as it was found, the progress line erased,
// the file left with whole records, and the process ends by that signal.
#include "korvan_run.h"
#include "raw_pty.h"
#include "serial_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

class EndingSignalInAPacedSend : public SerialLine,
                                 public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(EndingSignalInAPacedSend, RestoresTheLineErasesTheProgressAndEndsBySignal) {
    if (SANITIZED && GetParam().sanitizer_takes) GTEST_SKIP() << "the sanitizer's runtime takes it";
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    const int stop = GetParam().number;
    DefaultPty aux;
    aux.set_slow_with_flow_control();
    const termios before = aux.settings();
    RawPty terminal; // standard error, where the progress line is drawn
    // 2430 characters at 1 ms each: the progress line is kept.
    const pid_t pid = start_korvan(dir, {"in.bin", "A", "F", "out.hex", "W", "10"},
                                   aux.slave_name(), terminal.slave_name());
    std::string got = joined(aux.read_until('\n', 30s));
    const termios during = aux.settings();
    // The signal comes once the line has been drawn twice, 0.1 s apart.
    std::string shown;
    const auto deadline = steady_clock::now() + 30s;
    while (std::count(shown.begin(), shown.end(), ')') < 2 && steady_clock::now() < deadline)
        shown += joined(terminal.read_until(')', 1s));
    ASSERT_EQ(kill(pid, stop), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const termios after = aux.settings();
    got += aux.hang_up_and_read_rest();
    ASSERT_EQ(write(terminal.slave(), "", 1), 1);
    shown += joined(terminal.read_until('\0', 30s));

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
    expect_raw_for_the_send(during);
    expect_same_settings(before, after);
    EXPECT_EQ(got, stream.substr(0, got.size()));
    EXPECT_GE(got.size(), 77u); // the first record line at least
    EXPECT_LT(got.size(), stream.size());
    // The file keeps whole records.
    const std::string file = dir.read("out.hex");
    EXPECT_EQ(file, stream.substr(0, file.size()));
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    // The line was drawn and its last drawing covered with blanks.
    shown.pop_back();
    ASSERT_NE(shown.find("\rSent "), std::string::npos) << shown;
    const size_t last = shown.rfind("\rSent ");
    const size_t blanks = shown.find('\r', last + 1);
    ASSERT_NE(blanks, std::string::npos) << shown;
    const std::string erased = shown.substr(blanks + 1);
    ASSERT_FALSE(erased.empty());
    EXPECT_EQ(erased.back(), '\r') << shown;
    EXPECT_EQ(erased.find_first_not_of(' '), erased.size() - 1) << shown;
    EXPECT_GE(erased.size() - 1, blanks - last - 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalInAPacedSend, ::testing::ValuesIn(ENDING_SIGNALS),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
