// The serial line as a new user finds it: a pseudo-terminal left at Linux's
// default settings (NL to CR NL on output, echo, canonical input, signal
// characters), as a serial port that nobody has set up. The reader gets the
// stream byte for byte, nothing it sends comes back, and the settings after
// the run are the ones before it, however the run ends.
#include "korvan_run.h"
#include "loop_device.h"
#include "raw_pty.h"
#include "serial_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

TEST_F(SerialLine, ReceivesTheStreamOfTheFileByteForByteAndIsLeftAsFound) {
    const std::vector<std::string> pacings[] = {{}, {"W", "2"}, {"M", "200"}, {"W", "2", "M", "5"}};
    for (const auto &pacing : pacings) {
        std::string what = "pacing";
        for (const auto &w : pacing) what += " " + w;
        SCOPED_TRACE(what);
        DefaultPty aux;
        aux.set_slow_with_flow_control();
        const termios before = aux.settings();
        std::vector<std::string> args{"in.bin", "A", "F", "out.hex"};
        args.insert(args.end(), pacing.begin(), pacing.end());
        RunResult r;
        std::thread run([&] { r = korvan(dir, args, aux_on(aux)); });
        const Received got = receive_until_end(aux);
        run.join();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(got.bytes, dir.read("out.hex"));
        EXPECT_EQ(got.bytes.size(), 2430u);
        // A paced send lasts long enough (0.5 s or more) to look at the line while it runs.
        if (!pacing.empty()) expect_raw_for_the_send(got.first_seen);
        expect_same_settings(before, aux.settings());
    }
}

TEST_F(SerialLine, WhatTheReceiverSendsIsNotEchoedAndXoffStillHoldsTheSend) {
    DefaultPty aux;
    const termios before = aux.settings();
    RunResult r;
    // 2430 characters at 0.5 ms each.
    std::thread run([&] {
        r = korvan(dir, {"in.bin", "A", "F", "out.hex", "W", "5"}, aux_on(aux));
    });
    std::string got = joined(aux.read_until(':', 30s));
    const std::string answer = "ack\r\n\x03?\n";
    ASSERT_EQ(write(aux.master(), answer.data(), answer.size()),
              static_cast<ssize_t>(answer.size()));
    // XOFF: once the line has taken it, nothing more arrives until XON.
    ASSERT_EQ(write(aux.master(), "\x13", 1), 1);
    got += joined(aux.read_until('\0', 500ms));
    const std::string held = joined(aux.read_until('\0', 500ms));
    EXPECT_EQ(held, "");
    got += held;
    ASSERT_EQ(write(aux.master(), "\x11", 1), 1);
    got += joined(aux.read_until('\x1A', 60s));
    run.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(got, dir.read("out.hex"));
    expect_same_settings(before, aux.settings());
}

// A run that fails on the way still gives the serial device the whole
// stream; one that fails before the conversion gives it nothing. Under a
// file-size limit the write past it fails as any other: the file keeps the
// whole record lines that fit, and the process is not ended by the limit's
// signal.
TEST_F(SerialLine, RunsThatFailAreLeftAsFound) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    struct Case {
        const char *why;
        std::string words;
        std::string err;
        bool sends;
        bool file_limit;  // the file may hold 1 KiB at most (ulimit -f 1)
        size_t file_kept; // bytes that fit in out.hex, or npos for no check
    };
    const std::string too_large = "korvan: out.hex: File too large\n";
    const Case cases[] = {
        {"the file fails on the way", "in.bin A F /dev/full W 2",
         "korvan: /dev/full: No space left on device\n", true, false, std::string::npos},
        {"the input is missing", "none.bin A", "korvan: none.bin: No such file or directory\n",
         false, false, std::string::npos},
        {"a file-size limit, paced", "in.bin A F out.hex W 2", too_large, true, true, 1024},
        {"a file-size limit, unpaced", "in.bin A F out.hex", too_large, true, true, 1024},
        {"a file-size limit, without the serial device", "in.bin F out.hex W 1", too_large, false,
         true, 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        std::remove(dir.file("out.hex").c_str());
        DefaultPty aux;
        aux.set_slow_with_flow_control();
        const termios before = aux.settings();
        RunResult r;
        std::thread run([&] {
            r = korvan_script(
                dir, std::string(c.file_limit ? "ulimit -f 1; " : "") + "exec \"$0\" " + c.words,
                aux_on(aux));
        });
        const Received got = c.sends ? receive_until_end(aux) : Received{};
        run.join();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        if (c.sends) {
            EXPECT_EQ(got.bytes, stream);
            // An unpaced send may be over, and the line put back, before
            // its first bytes are read: only a paced one is looked at.
            if (c.words.find(" W ") != std::string::npos) expect_raw_for_the_send(got.first_seen);
        }
        expect_same_settings(before, aux.settings());
        if (c.file_kept != std::string::npos) {
            EXPECT_EQ(dir.read("out.hex"),
                      stream.substr(0, stream.rfind('\n', c.file_kept - 1) + 1));
        }
    }
}

// A line that hangs up part way (its other end closed) takes nothing more:
// alone, or beside a file on a full disk, the run ends at once instead of
// waiting out 28 s of pauses, and each reason is said once. (A hung-up
// pseudo-terminal cannot be asked for its settings afterwards.)
TEST_F(SerialLine, LineThatHangsUpEndsTheRunAtOnce) {
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"in.bin", "A", "W", "100"}, ""},
        {{"in.bin", "A", "W", "100", "F", "/dev/full"},
         "korvan: /dev/full: No space left on device\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.size());
        int master = -1, slave = -1;
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        // The run must not hold the master side open itself.
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        RunOptions options;
        options.env = {std::string("KORVAN_AUX=") + name};
        RunResult r;
        std::thread run([&] { r = korvan(dir, c.words, options); });
        char first;
        ASSERT_EQ(read(master, &first, 1), 1);
        const auto hung_up = steady_clock::now();
        close(master);
        run.join();
        EXPECT_LT(steady_clock::now() - hung_up, 10s);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err + "korvan: auxiliary device " + name + ": Input/output error\n");
        EXPECT_EQ(r.out.find("End of file"), std::string::npos);
        close(slave);
    }
}

TEST_F(SerialLine, LineSettingsThatFailAreReportedWithStatusOne) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    struct Case {
        const char *failure; // the call that fails (line_failure_shim.cpp)
        bool on_file;        // the terminal is F's, else the serial device
        bool raw;            // the send went out raw all the same
    };
    const Case cases[] = {
        {"read", false, false}, {"set", false, false},    {"set", true, false},
        {"drain", false, true}, {"restore", false, true}, {"drain", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.failure) + (c.on_file ? " on F" : " on A"));
        DefaultPty line;
        const termios before = line.settings();
        RunOptions options = aux_on(line);
        options.env.insert(options.env.end(), {"LD_PRELOAD=" LINE_FAILURE_SHIM,
                                               std::string("KORVAN_LINE_FAILURE=") + c.failure,
                                               "ASAN_OPTIONS=verify_asan_link_order=0"});
        const std::vector<std::string> args =
            c.on_file ? std::vector<std::string>{"in.bin", "F", line.slave_name()}
                      : std::vector<std::string>{"in.bin", "A"};
        RunResult r;
        std::thread run([&] { r = korvan(dir, args, options); });
        const Received got = receive_until_end(line);
        run.join();
        const std::string label =
            c.on_file ? line.slave_name() : "auxiliary device " + line.slave_name();
        EXPECT_EQ(r.err, "korvan: " + label + ": Input/output error\n");
        EXPECT_EQ(r.status, 1);
        // Without its settings the device is used as it is.
        EXPECT_EQ(got.bytes, c.raw ? stream : mapped(stream));
        // A failed drain still puts the settings back.
        if (std::string(c.failure) != "restore") expect_same_settings(before, line.settings());
    }
}

// A driver that takes no terminal requests at all answers the settings query
// with EINVAL instead of ENOTTY: a block device, some printers. It is no
// terminal, not a terminal whose settings cannot be read: the run says
// nothing, leaves the device as it is and ends with status 0. Played here by
// a library that makes every settings query answer so, for F's file and for
// the serial device.
TEST_F(SerialLine, DeviceThatTakesNoTerminalRequestsIsNoFailedTerminal) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    for (const bool on_aux : {false, true}) {
        SCOPED_TRACE(on_aux ? "A" : "F");
        DefaultPty line;
        const termios before = line.settings();
        RunOptions options = aux_on(line);
        options.env.insert(options.env.end(),
                           {"LD_PRELOAD=" LINE_FAILURE_SHIM, "KORVAN_LINE_FAILURE=no terminal",
                            "ASAN_OPTIONS=verify_asan_link_order=0"});
        const std::vector<std::string> args =
            on_aux ? std::vector<std::string>{"in.bin", "A", "F", "out.hex"}
                   : std::vector<std::string>{"in.bin", "F", "out.hex"};
        RunResult r;
        std::thread run([&] { r = korvan(dir, args, options); });
        const Received got = on_aux ? receive_until_end(line) : Received{};
        run.join();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dir.read("out.hex"), stream);
        // Taken as no terminal, the line is written at its own settings.
        if (on_aux) {
            EXPECT_EQ(got.bytes, mapped(stream));
        }
        expect_same_settings(before, line.settings());
    }
}

// The same on a real block device: F takes the stream as on a file, nothing
// said, status 0.
TEST_F(SerialLine, BlockDeviceTakesTheStreamWithNothingSaid) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    dir.write("image", std::string(size_t{64} * 1024, '\0'));
    const LoopDevice loop(dir.file("image"));
    if (loop.name().empty()) GTEST_SKIP() << loop.why();
    const RunResult r = korvan(dir, {"in.bin", "F", loop.name()});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Sending output to " + loop.name()), std::string::npos) << r.out;
    EXPECT_EQ(read_file(loop.name()).substr(0, stream.size()), stream);
}

// A stop and a continue during the drain at the end of a paced send cut into
// tcdrain with EINTR: the drain is taken again and the run ends at once, the
// line drained and put back, with nothing said. The library ends a process
// that drains again and again with status 99.
TEST_F(SerialLine, InterruptedDrainIsTakenAgainAndTheRunEnds) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    DefaultPty line;
    const termios before = line.settings();
    RunOptions options = aux_on(line);
    options.env.insert(options.env.end(),
                       {"LD_PRELOAD=" LINE_FAILURE_SHIM, "KORVAN_LINE_FAILURE=interrupt",
                        "ASAN_OPTIONS=verify_asan_link_order=0"});
    RunResult r;
    std::thread run([&] { r = korvan(dir, {"in.bin", "A", "W", "1"}, options); });
    const Received got = receive_until_end(line);
    run.join();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(got.bytes, stream);
    expect_same_settings(before, line.settings());
}

// With no channel to prepare (a paced run that sends nowhere) an ending
// signal still erases the progress line before it ends the process.
TEST_F(SerialLine, EndingSignalErasesTheProgressAlsoWithNoChannel) {
    RawPty terminal; // standard error, where the progress line is drawn
    // 2430 characters at 1 ms each: the progress line is kept.
    const pid_t pid =
        start_korvan(dir, {"in.bin", "W", "10"}, "/nonexistent/aux", terminal.slave_name());
    std::string shown = joined(terminal.read_until(')', 30s)); // the first drawing
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(write(terminal.slave(), "", 1), 1);
    shown += joined(terminal.read_until('\0', 30s));
    shown.pop_back();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const size_t last = shown.rfind("\rPaced ");
    ASSERT_NE(last, std::string::npos) << shown;
    const size_t blanks = shown.find('\r', last + 1);
    ASSERT_NE(blanks, std::string::npos) << "the last drawing is erased: " << shown;
    const std::string erased = shown.substr(blanks + 1);
    EXPECT_EQ(erased, std::string(erased.size() - 1, ' ') + "\r");
    EXPECT_GE(erased.size() - 1, blanks - last - 1);
}

// Reads the line's master side until the program has ended, so that a
// program that sends without end never waits for the line.
class Drain {
  public:
    explicit Drain(const RawPty &pty)
        : reader_([this, &pty] {
              char buf[4096];
              while (!done_) {
                  pollfd fd{pty.master(), POLLIN, 0};
                  if (poll(&fd, 1, 100) > 0 && read(pty.master(), buf, sizeof buf) <= 0) break;
              }
          }) {}
    ~Drain() {
        done_ = true;
        reader_.join();
    }
    Drain(const Drain &) = delete;
    Drain &operator=(const Drain &) = delete;

  private:
    std::atomic<bool> done_ = false;
    std::thread reader_;
};

// A fault ends the process with its default action, so that the core dump
// is still written: here a core file in the working folder, where the
// kernel's pattern, a plain name, puts it. Not run where the dumps go to a
// program (a crash collector) or a folder of the system's, nor in the
// sanitizer builds, whose runtime turns core dumps off.
TEST_F(SerialLine, AFaultStillWritesItsCoreDump) {
    if (SANITIZED) GTEST_SKIP() << "the sanitizer's runtime turns core dumps off";
    const std::string pattern = read_file("/proc/sys/kernel/core_pattern");
    if (pattern.empty() || pattern.find_first_of("|/") != std::string::npos)
        GTEST_SKIP() << "core dumps go to " << pattern;
    constexpr rlim_t core_limit = rlim_t{64} << 20;
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_max < core_limit)
        GTEST_SKIP() << "core dumps are limited here";
    for (const int fault : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(fault));
        DefaultPty aux;
        const termios before = aux.settings();
        const pid_t pid = start_korvan(dir, {"in.bin", "A", "W", "10"}, aux.slave_name(),
                                       "/dev/null", {.core_limit = core_limit});
        EXPECT_NE(joined(aux.read_until('\n', 30s)), "");
        ASSERT_EQ(kill(pid, fault), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == fault) << status;
        EXPECT_TRUE(WIFSIGNALED(status) && WCOREDUMP(status)) << "no core dump";
        expect_same_settings(before, aux.settings());
    }
}

// The stack overflows in the middle of the send: the handler runs on a
// stack of its own, puts the line back, and the process ends by SIGSEGV.
TEST_F(SerialLine, AStackOverflowPutsTheLineBack) {
    if (SANITIZED) GTEST_SKIP() << "the sanitizer's runtime takes SIGSEGV";
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    DefaultPty aux;
    const termios before = aux.settings();
    // 2430 characters at 1 ms each; the overflow comes some 300 in.
    const pid_t pid =
        start_korvan(dir, {"in.bin", "A", "W", "10"}, aux.slave_name(), "/dev/null",
                     {.env = {"LD_PRELOAD=" STACK_OVERFLOW_SHIM, "KORVAN_OVERFLOW_AFTER=300"}});
    std::string got = joined(aux.read_until('\n', 30s));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const termios after = aux.settings();
    got += aux.hang_up_and_read_rest();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    expect_same_settings(before, after);
    EXPECT_GE(got.size(), 77u);
    EXPECT_LT(got.size(), stream.size());
    EXPECT_EQ(got, stream.substr(0, got.size()));
}

// Under a CPU-time limit whose soft value is its hard one (ulimit -t) the
// kernel ends the process by SIGKILL, which would leave the line raw; the
// program lowers its soft limit by a second, and SIGXCPU ends it first,
// with the line put back. The send without end and without pauses spends
// its CPU time in a second or two.
TEST_F(SerialLine, ACpuTimeLimitEndsTheSendWithTheLinePutBack) {
    DefaultPty aux;
    const termios before = aux.settings();
    int status = 0;
    {
        const Drain drain(aux);
        const pid_t pid =
            start_korvan(dir, {"/dev/zero", "A"}, aux.slave_name(), "/dev/null", {.cpu_limit = 2});
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) << status;
    expect_same_settings(before, aux.settings());
}

// The soft CPU limit is lowered only once there is something to put back at
// the end, a terminal set raw or the progress line shown; a run that prepares
// other channels only (a file, a FIFO) keeps the limit it was given, and a
// hard limit of one second cannot be lowered. Each run is looked at once its
// first bytes have arrived, by then its channels are prepared and its
// progress line shown.
TEST_F(SerialLine, TheSoftCpuLimitIsLoweredOnlyWithSomethingToPutBack) {
    enum Watch { fifo, file, line, progress_line };
    const struct Case {
        const char *what;
        std::vector<std::string> args; // "LINE" stands for the terminal's name
        Watch watch;                   // where the first bytes arrive
        rlim_t limit;                  // the soft and hard limit the run is given
        rlim_t soft;                   // the soft limit during the run
    } cases[] = {
        {"F on a FIFO", {"/dev/zero", "F", "fifo"}, fifo, 3, 3},
        {"a paced F on a file", {"/dev/zero", "F", "out.hex", "W", "1"}, file, 3, 3},
        {"the serial device", {"/dev/zero", "A", "W", "1"}, line, 3, 2},
        {"F on a terminal", {"/dev/zero", "F", "LINE", "W", "1"}, line, 3, 2},
        {"the progress line", {"/dev/zero", "W", "10"}, progress_line, 3, 2},
        {"a hard limit of one second", {"/dev/zero", "A", "W", "1"}, line, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DefaultPty terminal;
        std::vector<std::string> args = c.args;
        for (std::string &a : args)
            if (a == "LINE") a = terminal.slave_name();
        int reader = -1;
        if (c.watch == fifo) {
            unlink(dir.file("fifo").c_str());
            ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
            reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        unlink(dir.file("out.hex").c_str());
        const pid_t pid = start_korvan(
            dir, args, terminal.slave_name(),
            c.watch == progress_line ? terminal.slave_name() : "/dev/null", {.cpu_limit = c.limit});
        const auto deadline = steady_clock::now() + 30s;
        bool arrived = false;
        while (!arrived && steady_clock::now() < deadline) {
            if (c.watch == file) {
                arrived = dir.exists("out.hex") && !dir.read("out.hex").empty();
                if (!arrived) std::this_thread::sleep_for(5ms);
                continue;
            }
            pollfd ready{c.watch == fifo ? reader : terminal.master(), POLLIN, 0};
            arrived = poll(&ready, 1, 100) > 0;
        }
        rlimit during{};
        EXPECT_TRUE(arrived);
        EXPECT_EQ(prlimit(pid, RLIMIT_CPU, nullptr, &during), 0);
        kill(pid, SIGTERM);
        if (reader >= 0) close(reader);
        int status = 0;
        {
            const Drain drain(terminal);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        EXPECT_EQ(during.rlim_cur, c.soft);
        EXPECT_EQ(during.rlim_max, c.limit);
    }
}

// A run with no terminal to put back runs for all the CPU time it is given:
// at the hard limit the kernel ends it by SIGKILL, not a second early by
// SIGXCPU.
TEST_F(SerialLine, ARunWithNothingToPutBackRunsItsWholeCpuTimeLimit) {
    const pid_t pid = start_korvan(dir, {"/dev/zero", "F", "/dev/null"}, "/nonexistent/aux",
                                   "/dev/null", {.cpu_limit = 2});
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// Standard error's terminal takes no output (Ctrl-S, a stalled session),
// from the first drawing on or after a diagnostic in the middle of the
// send: the drawings that it cannot take are dropped and the send goes on;
// at a signal the line is put back first, the erase of the progress line is
// dropped, and the process ends by the signal at once all the same.
TEST_F(SerialLine, EndingSignalWhileStandardErrorsTerminalIsStalledEndsAtOnce) {
    const std::string warning = "korvan: warning: data past address FFFF wraps round to 0000\n";
    const struct {
        int stop;
        bool after_warning; // from FFE0 the second record wraps round, some 80 characters in
    } cases[] = {{SIGTERM, false}, {SIGINT, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.stop)) + (c.after_warning ? ", after a warning" : ""));
        const int stop = c.stop;
        DefaultPty aux;
        aux.set_slow_with_flow_control();
        const termios before = aux.settings();
        RawPty terminal;
        const pid_t pid =
            start_korvan(dir, {"in.bin", "A", "L", c.after_warning ? "FFE0" : "0", "W", "10"},
                         aux.slave_name(), terminal.slave_name());
        std::vector<RawPty::Chunk> sent;
        std::thread drain([&] { sent = aux.read_until('\x1A', 30s); });
        // The line drawn (again after the warning); then the terminal stops
        // taking output.
        std::string shown;
        const auto drawn_by = steady_clock::now() + 30s;
        auto drawn = [&] {
            const size_t from = c.after_warning ? shown.find(warning) : 0;
            return from != std::string::npos && shown.find("\rS", from) != std::string::npos;
        };
        while (!drawn() && steady_clock::now() < drawn_by)
            shown += joined(terminal.read_until('S', 1s));
        ASSERT_TRUE(drawn()) << shown;
        ASSERT_EQ(tcflow(terminal.slave(), TCOOFF), 0);
        const auto stalled = steady_clock::now();
        std::this_thread::sleep_for(400ms);
        ASSERT_EQ(kill(pid, stop), 0);
        const auto signalled = steady_clock::now();
        int status = 0;
        pid_t ended = 0;
        while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
               steady_clock::now() < signalled + 1s)
            std::this_thread::sleep_for(10ms);
        const termios after = aux.settings();
        tcflow(terminal.slave(), TCOON);
        if (ended == 0) {
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        ASSERT_EQ(write(aux.slave(), "\x1A", 1), 1); // ends the drain
        drain.join();
        size_t sent_while_stalled = 0;
        for (const auto &chunk : sent)
            if (chunk.at > stalled + 200ms && chunk.at < signalled)
                sent_while_stalled += chunk.bytes.size();
        EXPECT_GE(sent_while_stalled, 20u) << "the send stopped with the terminal";
        EXPECT_EQ(ended, pid) << "still running a second after the signal";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop) << status;
        expect_same_settings(before, after);
    }
}

// A signal that the program was started with ignored (nohup, a trap '' in a
// script) stays ignored: the send goes on to its end.
TEST_F(SerialLine, EndingSignalsStartedIgnoredStayIgnored) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    for (const int ignored : {SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(strsignal(ignored));
        DefaultPty aux;
        const termios before = aux.settings();
        const pid_t pid = start_korvan(dir, {"in.bin", "A", "W", "2"}, aux.slave_name(),
                                       "/dev/null", {.ignored = ignored});
        std::string got = joined(aux.read_until('\n', 30s));
        ASSERT_EQ(kill(pid, ignored), 0);
        got += joined(aux.read_until('\x1A', 30s));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(got, stream);
        expect_same_settings(before, aux.settings());
    }
}

TEST_F(SerialLine, TheUsersOwnTerminalsAreNeverChanged) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    struct Case {
        const char *why;
        std::string script; // "$t" is the terminal
        bool stream_alone;  // the terminal gets the stream and nothing else
    };
    const Case cases[] = {
        {"X on standard output", "exec \"$0\" in.bin X W 1 >\"$t\"", false},
        {"F naming standard output's terminal", "exec \"$0\" in.bin F \"$t\" W 1 >\"$t\"", false},
        {"A on standard error's terminal",
         "KORVAN_AUX=\"$t\" exec \"$0\" in.bin A W 1 2>\"$t\" >/dev/null", true},
        {"F CON, the controlling terminal",
         "exec setsid bash -c 'exec 3<>\"$1\" && exec \"$0\" in.bin F CON W 1 >/dev/null' \"$0\" "
         "\"$t\"",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        DefaultPty terminal;
        terminal.set_slow_with_flow_control();
        const termios before = terminal.settings();
        RunResult r;
        std::thread run(
            [&] { r = korvan_script(dir, "t='" + terminal.slave_name() + "'; " + c.script); });
        const Received got = receive_until_end(terminal);
        run.join();
        EXPECT_EQ(r.status, 0) << r.err;
        // The terminal's own output processing stays on for the run.
        expect_same_settings(before, got.first_seen);
        expect_same_settings(before, terminal.settings());
        if (c.stream_alone)
            EXPECT_EQ(got.bytes, mapped(stream));
        else
            EXPECT_NE(got.bytes.find(mapped(stream.substr(0, 75))), std::string::npos);
    }
}

TEST_F(SerialLine, OneTerminalReachedByTwoNamesIsSavedOnceAndRestored) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    for (const std::string file_name : {"COM1", "slave"}) {
        SCOPED_TRACE(file_name);
        DefaultPty aux;
        aux.set_slow_with_flow_control();
        const termios before = aux.settings();
        const std::string name = file_name == "slave" ? aux.slave_name() : file_name;
        RunResult r;
        std::thread run([&] {
            r = korvan(dir, {"in.bin", "A", "F", name, "W", "1"}, aux_on(aux));
        });
        const Received got = receive_until_end(aux, 2);
        run.join();
        EXPECT_EQ(r.status, 0) << r.err;
        // Each character goes to the file channel, then to the serial device.
        EXPECT_EQ(got.bytes, doubled(stream));
        expect_raw_for_the_send(got.first_seen);
        expect_same_settings(before, aux.settings());
    }
}

// Beside the serial device the output file is written at each record
// line's end: a send that the receiver holds and that is then stopped
// leaves in the file whole records, at least all that went out on the line.
// The receiver takes some 200 record lines, then sends XOFF and reads no
// more, so the send cannot end by itself: the line holds some 68 KB more at
// most (the pseudo-terminal's 64 KiB buffer and the master's 4 KiB queue).
TEST_F(SerialLine, FileHoldsWhatWentOutOnTheLineWhenASendIsStopped) {
    dir.write("big.bin", random_image(100'000)); // 240,639 bytes of hex: more than one block
    ASSERT_EQ(korvan(dir, {"big.bin", "F", "full.hex"}).status, 0);
    const std::string full = dir.read("full.hex");
    DefaultPty aux;
    const termios before = aux.settings();
    const pid_t pid =
        start_korvan(dir, {"big.bin", "A", "F", "out.hex"}, aux.slave_name(), "/dev/null");
    std::string got;
    while (got.size() < 16'384) {
        const std::string more = joined(aux.read_until('\n', 30s));
        if (more.empty()) break;
        got += more;
    }
    ASSERT_GE(got.size(), 16'384u);
    ASSERT_EQ(write(aux.master(), "\x13", 1), 1); // XOFF: the send is held
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const termios after = aux.settings();
    got += aux.hang_up_and_read_rest();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string file = dir.read("out.hex");
    ASSERT_NE(got.find("\r\n"), std::string::npos);
    EXPECT_LT(got.size(), full.size());
    EXPECT_TRUE(got == full.substr(0, got.size())) << "the start of the stream on the line";
    EXPECT_LT(file.size(), full.size());
    const size_t whole_records_sent = got.rfind("\r\n") + 2;
    EXPECT_GE(file.size(), whole_records_sent);
    EXPECT_TRUE(file == full.substr(0, file.size())) << "the start of the stream";
    EXPECT_TRUE(file.size() >= 2 && file.substr(file.size() - 2) == "\r\n") << "whole records";
    expect_same_settings(before, after);
}

// A paced send to the serial device writes each console line as it ends: the
// receiver holds it (XOFF) after its first record line, and the send ended
// by SIGTERM leaves the banner and the settings in the console's file.
TEST_F(SerialLine, ConsoleLinesOfASendEndedBySignalReachTheirFile) {
    DefaultPty aux;
    StartAs as;
    as.stdout_path = dir.file("term.out");
    const pid_t pid =
        start_korvan(dir, {"in.bin", "A", "W", "10"}, aux.slave_name(), "/dev/null", as);
    ASSERT_NE(joined(aux.read_until('\n', 30s)).find("\r\n"), std::string::npos);
    ASSERT_EQ(write(aux.master(), "\x13", 1), 1); // XOFF: the send is held
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    aux.hang_up_and_read_rest();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(dir.read("term.out"),
              BANNER + console("Output to AUX\nDelay 10 between characters\n"));
}

// The serial device and F on two terminals: each is set raw for the send
// and put back, as there is room for one terminal for each channel.
TEST_F(SerialLine, TwoTerminalsAreEachSetRawAndPutBack) {
    ASSERT_EQ(korvan(dir, {"in.bin", "F", "ref.hex"}).status, 0);
    const std::string stream = dir.read("ref.hex");
    DefaultPty aux, file;
    aux.set_slow_with_flow_control();
    file.set_slow_with_flow_control();
    const termios aux_before = aux.settings(), file_before = file.settings();
    RunResult r;
    std::thread run([&] {
        r = korvan(dir, {"in.bin", "A", "F", file.slave_name(), "W", "1"}, aux_on(aux));
    });
    Received on_file;
    std::thread file_reader([&] { on_file = receive_until_end(file); });
    const Received on_aux = receive_until_end(aux);
    file_reader.join();
    run.join();
    EXPECT_EQ(r.status, 0) << r.err;
    const struct {
        const char *which;
        const Received &got;
        const termios &before;
        const DefaultPty &line;
    } terminals[] = {{"A", on_aux, aux_before, aux}, {"F", on_file, file_before, file}};
    for (const auto &t : terminals) {
        SCOPED_TRACE(t.which);
        EXPECT_EQ(t.got.bytes, stream);
        expect_raw_for_the_send(t.got.first_seen);
        expect_same_settings(t.before, t.line.settings());
    }
}

} // namespace
