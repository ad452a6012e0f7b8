// The serial line of the tests: a pseudo-terminal at Linux's default
// settings, the checks of its settings before, during and after a run, the
// SerialLine fixture, and the built program started in a process of its own
// with the ending signals at their defaults.
#pragma once

#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

inline termios linux_defaults() {
    int master = -1, slave = -1;
    termios settings{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) tcgetattr(slave, &settings);
    close(master);
    close(slave);
    return settings;
}

// A pseudo-terminal at the settings the kernel gives a new one.
class DefaultPty : public RawPty {
  public:
    DefaultPty() {
        const termios settings = linux_defaults();
        tcsetattr(slave(), TCSANOW, &settings);
    }
    termios settings() const {
        termios now{};
        tcgetattr(slave(), &now);
        return now;
    }
    // 1200 baud and XON/XOFF both ways, which a pseudo-terminal keeps.
    void set_slow_with_flow_control() const {
        termios slow = settings();
        cfsetispeed(&slow, B1200);
        cfsetospeed(&slow, B1200);
        slow.c_iflag |= IXON | IXOFF;
        tcsetattr(slave(), TCSANOW, &slow);
    }
};

inline void expect_same_settings(const termios &before, const termios &after) {
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    for (size_t i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc " << i;
}

// Raw as the send needs it, with the speed and flow control set beforehand.
inline void expect_raw_for_the_send(const termios &during) {
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_EQ(during.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_iflag & (INLCR | IGNCR | ICRNL), 0u);
    EXPECT_EQ(during.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
    EXPECT_EQ(cfgetospeed(&during), speed_t{B1200});
}

// Every byte doubled: the file channel and the serial device on one line.
inline std::string doubled(const std::string &s) {
    std::string out;
    for (char c : s) out += std::string(2, c);
    return out;
}

// The master side, read while the program runs, with the bytes that
// arrived and what the line's settings were when the first of them came.
struct Received {
    std::string bytes;
    termios first_seen{};
};

inline Received receive_until_end(const DefaultPty &pty, size_t end_count = 1) {
    Received got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    while (static_cast<size_t>(std::count(got.bytes.begin(), got.bytes.end(), '\x1A')) <
               end_count &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd fd{pty.master(), POLLIN, 0};
        if (poll(&fd, 1, 1000) <= 0) continue;
        const ssize_t n = read(pty.master(), buf, sizeof buf);
        if (n <= 0) break;
        if (got.bytes.empty()) got.first_seen = pty.settings();
        got.bytes.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// NL to CR NL, as a terminal at its default settings sends it on.
inline std::string mapped(const std::string &s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

class SerialLine : public ::testing::Test {
  protected:
    void SetUp() override { dir.write("in.bin", random_image(1000)); }

    RunOptions aux_on(const DefaultPty &pty) const {
        RunOptions options;
        options.env = {"KORVAN_AUX=" + pty.slave_name()};
        return options;
    }

    ScratchDir dir;
};

// The sanitizer builds' runtime takes SIGSEGV, SIGBUS and SIGFPE for its
// own reports, and the program leaves them to it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool SANITIZED = true;
#elif defined(__has_feature)
inline constexpr bool SANITIZED = __has_feature(address_sanitizer);
#else
inline constexpr bool SANITIZED = false;
#endif

// The signals that end a process unless it catches them: those that a user,
// a shell or a supervisor sends, and the faults.
struct EndingSignal {
    int number;
    const char *name;
    bool sanitizer_takes = false;
};
inline const EndingSignal ENDING_SIGNALS[] = {
    {SIGINT, "INT"},       {SIGTERM, "TERM"},     {SIGHUP, "HUP"},     {SIGQUIT, "QUIT"},
    {SIGALRM, "ALRM"},     {SIGUSR1, "USR1"},     {SIGUSR2, "USR2"},   {SIGXCPU, "XCPU"},
    {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"},     {SIGPWR, "PWR"},     {SIGPOLL, "POLL"},
    {SIGSTKFLT, "STKFLT"}, {SIGRTMIN, "RTMIN"},   {SIGRTMAX, "RTMAX"}, {SIGABRT, "ABRT"},
    {SIGILL, "ILL"},       {SIGTRAP, "TRAP"},     {SIGSYS, "SYS"},     {SIGSEGV, "SEGV", true},
    {SIGBUS, "BUS", true}, {SIGFPE, "FPE", true},
};

inline void PrintTo(const EndingSignal &s, std::ostream *out) { *out << "SIG" << s.name; }

// How start_korvan starts the program: with `ignored` ignored, these limits
// of core file size and CPU time, and these NAME=value entries added to its
// environment.
struct StartAs {
    int ignored = 0;
    rlim_t core_limit = 0;
    rlim_t cpu_limit = RLIM_INFINITY;
    std::vector<std::string> env = {};
    std::string stdout_path = {}; // standard output this file, created; else /dev/null
};

// Starts the built program in the scratch folder with standard error on
// stderr_path and every ending signal at its default action but
// as.ignored, and returns its process id.
inline pid_t start_korvan(const ScratchDir &dir, const std::vector<std::string> &args,
                          const std::string &aux, const std::string &stderr_path, StartAs as = {}) {
    Launch how{.program = KORVAN_BIN, .args = args, .cwd = dir.path()};
    how.err.path = stderr_path;
    how.out.path = as.stdout_path;
    how.out.flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY;
    for (const EndingSignal &s : ENDING_SIGNALS) how.default_signals.push_back(s.number);
    how.ignored = as.ignored;
    how.limits = {{RLIMIT_CORE, as.core_limit}, {RLIMIT_CPU, as.cpu_limit}};
    how.env = {"KORVAN_AUX=" + aux};
    how.env.insert(how.env.end(), as.env.begin(), as.env.end());
    return launch(how);
}
