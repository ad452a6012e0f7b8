// What the progress line draws on standard error's terminal: beside hex
// shown on another terminal, its first "left" time against the plan, and
// cut to narrow terminals. The built program runs with real
// pseudo-terminals as its standard output and standard error.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <regex>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// 40 bytes make 120 characters in three lines: at W 100 the 117 that are
// not CRs wait 1.17 s.
const std::string IMAGE(40, '\x33');

struct Terminals {
    RunResult run;
    std::string out, err; // what standard output's and standard error's terminals received
    std::string file;     // the output file
};

// Runs the program with standard error on `err` and, if given, standard
// output on `out`, reading both terminals while it runs.
Terminals run_on(const std::vector<std::string> &args, RawPty &err, RawPty *out = nullptr,
                 const std::vector<std::string> &env = {}) {
    ScratchDir dir;
    dir.write("in.bin", IMAGE);
    RunOptions options;
    options.env = {"KORVAN_AUX=/nonexistent/aux"};
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.stderr_path = err.slave_name();
    if (out != nullptr) options.stdout_path = out->slave_name();
    Terminals t;
    // Nothing the program writes holds a zero byte; it marks the end.
    std::thread err_reader([&] { t.err = joined(err.read_until('\0', 30s)); });
    std::thread out_reader;
    if (out != nullptr)
        out_reader = std::thread([&] { t.out = joined(out->read_until('\0', 30s)); });
    t.run = korvan(dir, args, options);
    const char end = '\0';
    EXPECT_EQ(write(err.slave(), &end, 1), 1);
    err_reader.join();
    t.err.pop_back();
    if (out != nullptr) {
        EXPECT_EQ(write(out->slave(), &end, 1), 1);
        out_reader.join();
        t.out.pop_back();
    }
    t.file = dir.read("out.hex");
    EXPECT_EQ(t.file.size(), 120u);
    return t;
}

// The pieces of a terminal's bytes, each begun by a CR.
std::vector<std::string> pieces(const std::string &terminal) {
    std::vector<std::string> all;
    if (terminal.empty()) return all;
    EXPECT_EQ(terminal[0], '\r');
    for (size_t at = 0; at < terminal.size();) {
        size_t next = terminal.find('\r', at + 1);
        if (next == std::string::npos) next = terminal.size();
        all.push_back(terminal.substr(at + 1, next - at - 1));
        at = next;
    }
    return all;
}

// Two terminals, one for the hex and one for the line, in both orders of
// their device numbers.
TEST(ProgressDrawing, DrawnWhenTheHexIsShownOnAnotherTerminal) {
    RawPty first, second;
    for (bool hex_on_first : {true, false}) {
        SCOPED_TRACE(hex_on_first ? "hex on the first terminal" : "hex on the second terminal");
        RawPty &hex = hex_on_first ? first : second;
        RawPty &line = hex_on_first ? second : first;
        const Terminals t = run_on({"in.bin", "X", "F", "out.hex", "W", "100"}, line, &hex);
        EXPECT_EQ(t.run.status, 0);
        EXPECT_EQ(t.err.rfind("\rSent 0 of 120 characters (0%)", 0), 0u) << t.err;
        EXPECT_EQ(t.err.back(), '\r') << "erased at the end";
        EXPECT_NE(t.out.find(":00000001FF\r\r\n"), std::string::npos) << t.out;
        EXPECT_EQ(t.out.find("Sent"), std::string::npos);
    }
}

// Standard error's terminal is opened again by /proc/self/fd/2, or, without
// /proc (a chroot, a container that does not mount it), by the name ttyname
// finds; a container's terminal may have no such name, and /proc serves.
TEST(ProgressDrawing, DrawnWithoutProcOrWithoutATerminalName) {
    for (const char *library : {NO_PROC_SHIM, NO_TTY_NAME_SHIM}) {
        SCOPED_TRACE(library);
        RawPty terminal;
        const Terminals t =
            run_on({"in.bin", "F", "out.hex", "W", "100"}, terminal, nullptr,
                   {std::string("LD_PRELOAD=") + library, "ASAN_OPTIONS=verify_asan_link_order=0"});
        EXPECT_EQ(t.run.status, 0) << t.run.err;
        EXPECT_EQ(t.err.rfind("\rSent 0 of 120 characters (0%)", 0), 0u) << t.err;
        EXPECT_EQ(t.err.back(), '\r') << "erased at the end";
    }
}

// The first drawing shows the plan rounded up to the second. Each later
// drawing, made during the pause before character "Sent", shows what is
// left of that pause and of all after it, rounded up.
TEST(ProgressDrawing, ShowsThePlannedTimeLeftRoundedUp) {
    struct Case {
        const char *why;
        std::vector<std::string> pauses;
        long long char_units, cr_units; // the pauses the stream really takes
        std::string first;
        std::string notes = ""; // said before the first drawing
    };
    const Case cases[] = {
        {"117 pauses of 10 ms and 3 of 100 ms at the CRs: 1.47 s",
         {"W", "100", "M", "1000"},
         100,
         1000,
         "Sent 0 of 120 characters (0%), 0:00 elapsed, 0:02 left"},
        {"a negative W takes no pause; 3 of 500 ms at the CRs: 1.5 s",
         {"W", "40000", "M", "5000"},
         0,
         5000,
         "Sent 75 of 120 characters (62%), 0:00 elapsed, 0:02 left",
         "korvan: W 40000: read as -25536: no pause is taken; the largest pause is 32767 "
         "(3.2767 s)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        RawPty terminal;
        std::vector<std::string> args{"in.bin", "F", "out.hex"};
        args.insert(args.end(), c.pauses.begin(), c.pauses.end());
        const Terminals t = run_on(args, terminal);
        EXPECT_EQ(t.run.status, 0);
        ASSERT_EQ(t.err.rfind(c.notes, 0), 0u) << t.err;
        const auto drawn = pieces(t.err.substr(c.notes.size()));
        ASSERT_GE(drawn.size(), 3u);
        EXPECT_EQ(drawn[0], c.first);

        // Pause units (100 us) from each character of the stream to its end.
        std::vector<long long> rest(t.file.size() + 1, 0);
        for (size_t i = t.file.size(); i-- > 0;)
            rest[i] = rest[i + 1] + (t.file[i] == '\r' ? c.cr_units : c.char_units);
        auto seconds_up = [](long long units) {
            return (units * 100'000 + 999'999'999) / 1'000'000'000;
        };
        const std::regex form(
            R"(Sent (\d+) of 120 characters \(\d+%\), 0:0\d elapsed, 0:0(\d) left *)");
        for (size_t i = 0; i + 2 < drawn.size(); ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(drawn[i], m, form)) << drawn[i];
            const auto sent = static_cast<size_t>(stol(m[1]));
            ASSERT_LT(sent, t.file.size());
            const long left = stol(m[2]);
            EXPECT_GE(left, seconds_up(rest[sent + 1])) << drawn[i];
            EXPECT_LE(left, seconds_up(rest[sent])) << drawn[i];
        }
    }
}

// A send planned to take an hour or more shows its times as h:mm:ss, a
// shorter one as m:ss, however long it is: a sparse file of 1 TiB plans
// 8.7e16 pause counts, whose nanoseconds do not fit in 64 bits. A plan too
// large to count at all (4 EiB, on a file system that holds such a sparse
// file) shows the count and the time elapsed only. The program is stopped
// once the first drawing is in.
TEST(ProgressDrawing, HoursShownAsHoursMinutesAndSeconds) {
    struct Case {
        const char *why;
        long long image_size; // from 1 MiB on, a sparse file
        const char *words;
        std::string first;
        const char *folder = nullptr; // where the image lies, if not in the scratch folder
    };
    const Case cases[] = {
        {"1200 bytes make 2908 characters; at W and M 32767 each waits 3.2767 s, 9528.6 s in all",
         1200, "W 32767 M 32767", "\rSent 0 of 2908 characters (0%), 0:00 elapsed, 2:38:49 left"},
        // One-byte records: 13 characters, then the CR's pause of 1 s.
        {"59 records and the end record at M 10000: a minute", 59, "B 1 M 10000",
         "\rSent 13 of 899 characters (1%), 0:00 elapsed, 1:00 left"},
        {"3598 records and the end record at M 10000: 3599 s", 3598, "B 1 M 10000",
         "\rSent 13 of 53984 characters (0%), 0:00 elapsed, 59:59 left"},
        {"3599 records and the end record at M 10000: 3600 s", 3599, "B 1 M 10000",
         "\rSent 13 of 53999 characters (0%), 0:00 elapsed, 1:00:00 left"},
        {"1 TiB makes 2645699854350 characters; at W and M 32767, 8669164712748.6 s", 1LL << 40,
         "W 32767 M 32767",
         "\rSent 0 of 2645699854350 characters (0%), 0:00 elapsed, 2408101309:05:49 left"},
        {"the same at W and M 30000, 7937099563050 s", 1LL << 40, "W 30000 M 30000",
         "\rSent 0 of 2645699854350 characters (0%), 0:00 elapsed, 2204749878:37:30 left"},
        {"4 EiB makes 1.1e19 characters", 1LL << 62, "W 1", "\rSent 0 characters, 0:00 elapsed",
         "/dev/shm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        const std::string image =
            c.folder != nullptr ? std::string(c.folder) + "/korvan-" + std::to_string(getpid())
                                : dir.file("in.bin");
        if (c.image_size < (1LL << 20)) {
            write_file(image, std::string(static_cast<size_t>(c.image_size), '\x55'));
        } else {
            // Where a file-size limit or the file system does not allow
            // the sparse file, the case is not run.
            write_file(image, "");
            const auto before = signal(SIGXFSZ, SIG_IGN);
            const int made = truncate(image.c_str(), c.image_size);
            const int reason = errno;
            signal(SIGXFSZ, before);
            if (made != 0) {
                unlink(image.c_str());
                std::cout << "not run, " << image << ": " << strerror(reason) << "\n";
                continue;
            }
        }
        RawPty terminal;
        // Started by this process, so that the test's SIGTERM reaches the
        // program itself, and while it is not yet waited for its pid cannot
        // be another process's.
        std::vector<std::string> args{image, "F", "out.hex"};
        std::istringstream words(c.words);
        for (std::string word; words >> word;) args.push_back(word);
        Launch how{.program = KORVAN_BIN, .args = args, .cwd = dir.path()};
        how.err.path = terminal.slave_name();
        const pid_t pid = launch(how);
        ASSERT_GT(pid, 0);
        // The first drawing, up to the CR of the next one.
        std::string drawn;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (drawn.size() < c.first.size() && std::chrono::steady_clock::now() < deadline)
            drawn += joined(terminal.read_until('\0', 100ms));
        kill(pid, SIGTERM);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        if (c.folder != nullptr) unlink(image.c_str());
        EXPECT_EQ(drawn.substr(0, drawn.find('\r', 1)), c.first);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
}

// The line keeps the last column free and is cut to the rest: nothing on a
// one-column terminal, where a wider line would run down the screen.
TEST(ProgressDrawing, CutToWhatFitsOnNarrowTerminals) {
    for (unsigned short columns : {1, 2, 40}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        RawPty terminal;
        winsize size{};
        size.ws_col = columns;
        ASSERT_EQ(ioctl(terminal.slave(), TIOCSWINSZ, &size), 0);
        const Terminals t = run_on({"in.bin", "F", "out.hex", "W", "100"}, terminal);
        EXPECT_EQ(t.run.status, 0);
        ASSERT_FALSE(t.err.empty()) << "drawn";
        const size_t fits = columns - 1u;
        if (fits == 0) {
            EXPECT_EQ(t.err.find_first_not_of('\r'), std::string::npos) << t.err.substr(0, 80);
            continue;
        }
        auto drawn = pieces(t.err);
        ASSERT_GE(drawn.size(), 3u);
        EXPECT_EQ(drawn.back(), "") << "erased";
        drawn.pop_back();
        EXPECT_EQ(drawn.back(), std::string(fits, ' ')) << "erased";
        drawn.pop_back();
        for (const auto &piece : drawn) {
            EXPECT_EQ(piece.size(), fits) << piece;
            EXPECT_EQ(piece.substr(0, 5), std::string("Sent ").substr(0, fits)) << piece;
        }
    }
}

// Without any channel the pauses are still taken, and the line says what
// it counts: the characters paced, none of them sent.
TEST(ProgressDrawing, SaysPacedWhenNoChannelTakesTheStream) {
    ScratchDir dir;
    dir.write("in.bin", IMAGE);
    RawPty err;
    RunOptions options;
    options.stderr_path = err.slave_name();
    std::thread reader([&] {
        RunResult r = korvan(dir, {"in.bin", "W", "100"}, options);
        EXPECT_EQ(r.status, 0);
        const char end = '\0';
        EXPECT_EQ(write(err.slave(), &end, 1), 1);
    });
    const std::string shown = joined(err.read_until('\0', 30s));
    reader.join();
    EXPECT_NE(shown.find("Paced 0 of 120 characters (0%)"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Sent"), std::string::npos) << shown;
}

} // namespace
