// The progress line of a paced send, drawn by the built program on a real
// pseudo-terminal as standard error, beside the other channels.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// 40 bytes make 120 characters; at W 100 the 117 that are not CRs take
// 1.17 s, long enough for the line to be kept.
const std::string IMAGE(40, '\x33');

struct Outcome {
    RunResult run;
    std::string aux, file, terminal; // terminal: what standard error's terminal received
    std::chrono::steady_clock::duration took;
};

Outcome paced_run(ScratchDir &dir, std::vector<std::string> args, bool stderr_on_terminal,
                  bool stdout_on_that_terminal = false) {
    RawPty aux, terminal;
    RunOptions options;
    options.env = {"KORVAN_AUX=" + aux.slave_name()};
    if (stderr_on_terminal) options.stderr_path = terminal.slave_name();
    if (stdout_on_that_terminal) options.stdout_path = terminal.slave_name();
    Outcome o;
    // The terminal is read while the program runs, as a terminal would be.
    std::thread reader([&] { o.terminal = joined(terminal.read_until('\0', 30s)); });
    const auto started = std::chrono::steady_clock::now();
    std::thread run([&] {
        o.run = korvan(dir, args, options);
        o.took = std::chrono::steady_clock::now() - started;
    });
    if (std::find(args.begin(), args.end(), "A") != args.end())
        o.aux = joined(aux.read_until('\x1A', 60s));
    run.join();
    // Nothing the program writes holds a zero byte; it marks the end.
    const char end = '\0';
    EXPECT_EQ(write(terminal.slave(), &end, 1), 1);
    reader.join();
    o.terminal.pop_back();
    o.file = dir.read("out.hex");
    return o;
}

// The drawings of the line, each begun by a CR; the last piece must be the
// blanks that erase it, followed by a CR.
std::vector<std::string> drawings(const std::string &terminal) {
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < terminal.size()) {
        EXPECT_EQ(terminal[at], '\r');
        size_t next = terminal.find('\r', at + 1);
        if (next == std::string::npos) next = terminal.size();
        pieces.push_back(terminal.substr(at + 1, next - at - 1));
        at = next;
    }
    EXPECT_GE(pieces.size(), 3u);
    if (pieces.size() < 3) return {};
    EXPECT_EQ(pieces.back(), "") << "the line ends erased";
    pieces.pop_back();
    const std::string blanks = pieces.back();
    pieces.pop_back();
    EXPECT_EQ(blanks, std::string(blanks.size(), ' '));
    EXPECT_GE(blanks.size(), pieces.back().size());
    return pieces;
}

TEST(ProgressLine, IsDrawnAndErasedAndTheChannelsGetTheSameBytes) {
    ScratchDir dir;
    dir.write("in.bin", IMAGE);
    const std::vector<std::string> args{"in.bin", "X", "A", "F", "out.hex", "W", "100"};
    const Outcome plain = paced_run(dir, args, false);
    const Outcome shown = paced_run(dir, args, true);

    EXPECT_EQ(plain.run.err, "");
    EXPECT_EQ(shown.run.err, "");
    EXPECT_EQ(shown.run.out, plain.run.out);
    EXPECT_EQ(shown.run.status, 0);
    EXPECT_EQ(shown.file, plain.file);
    EXPECT_EQ(shown.aux, plain.aux);
    EXPECT_EQ(shown.aux, plain.file);
    EXPECT_EQ(plain.file.size(), 120u);

    const auto lines = drawings(shown.terminal);
    const std::regex form(
        R"(Sent (\d+) of 120 characters \((\d+)%\), 0:0\d elapsed, 0:0\d left *)");
    long last = -1;
    for (const auto &line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, form)) << line;
        const long sent = stol(m[1]);
        EXPECT_GE(sent, last);
        EXPECT_EQ(stol(m[2]), sent * 100 / 120);
        last = sent;
    }
    // Drawn while the pauses wait, at most ten times a second: about a dozen
    // times over 1.2 s, not at each of the 117 pauses.
    EXPECT_GE(lines.size(), 2u);
    EXPECT_LE(static_cast<double>(lines.size()),
              std::chrono::duration<double>(shown.took).count() * 10 + 1);
    // Erased before "End of file": the last characters, the end record and
    // 0x1A, go out without it.
    EXPECT_LT(last, 120 - 14);
}

TEST(ProgressLine, GivesWayToADiagnosticInTheMiddleOfTheSend) {
    ScratchDir dir;
    dir.write("in.bin", IMAGE);
    // Records of 8 bytes from FFE0: the fifth wraps round to 0000, some
    // 116 characters (1.1 s) into the send.
    const Outcome o =
        paced_run(dir, {"in.bin", "L", "FFE0", "B", "8", "F", "out.hex", "W", "100"}, true);
    const std::string warning = "korvan: warning: data past address FFFF wraps round to 0000\n";
    const size_t at = o.terminal.find(warning);
    ASSERT_NE(at, std::string::npos) << o.terminal;
    // Before it: a drawing, then the blanks that erase it.
    const std::string before = o.terminal.substr(0, at);
    ASSERT_EQ(before.back(), '\r');
    const size_t blanks_at = before.rfind('\r', before.size() - 2);
    const size_t drawing_at = before.rfind('\r', blanks_at - 1);
    ASSERT_NE(drawing_at, std::string::npos);
    const std::string drawing = before.substr(drawing_at + 1, blanks_at - drawing_at - 1);
    EXPECT_EQ(drawing.rfind("Sent ", 0), 0u) << drawing;
    EXPECT_EQ(before.substr(blanks_at + 1, before.size() - blanks_at - 2),
              std::string(drawing.size(), ' '));
    // After it the line comes back, and is erased at the end.
    EXPECT_NE(o.terminal.find("\rSent ", at), std::string::npos);
    EXPECT_EQ(o.terminal.back(), '\r');
}

// The console, the only channel, fails part way (standard output on a file
// that reaches its size limit) and the send is cut short: the line, drawn
// while the first records are paced, is erased for the diagnostic and not
// drawn again. Records of 16 bytes, 45 characters at 0.6 ms: the console,
// written at each line's end in a paced run, passes its limit of 512 bytes
// at its tenth record line, some 0.25 s in.
TEST(ProgressLine, ErasedWhenTheSendIsCutShort) {
    ScratchDir dir;
    dir.write("in.bin", random_image(1024));
    RawPty terminal;
    RunOptions options;
    options.env = {"KORVAN_AUX=/nonexistent/aux"};
    options.stderr_path = terminal.slave_name();
    std::string shown;
    std::thread reader([&] { shown = joined(terminal.read_until('\0', 30s)); });
    const RunResult r =
        korvan_script(dir, "ulimit -f 1; exec \"$0\" in.bin X B 16 W 6 >out.txt", options);
    // Nothing the program writes holds a zero byte; it marks the end.
    const char end = '\0';
    EXPECT_EQ(write(terminal.slave(), &end, 1), 1);
    reader.join();
    shown.pop_back();
    EXPECT_EQ(r.status, 1);
    const std::string failure = "korvan: standard output: File too large\n";
    const size_t at = shown.find(failure);
    EXPECT_NE(shown.find("\rSent "), std::string::npos) << shown;
    ASSERT_NE(at, std::string::npos) << shown;
    const std::string after = shown.substr(at + failure.size());
    EXPECT_TRUE(after.empty() || after.back() == '\r') << "erased at the end: " << after;
}

TEST(ProgressLine, InputOfUnknownSizeShowsCountAndTimeOnly) {
    ScratchDir dir;
    // NUL reads as empty: the end record and 0x1A, 13 characters at 100 ms.
    const Outcome o = paced_run(dir, {"nul", "F", "out.hex", "W", "1000"}, true);
    EXPECT_EQ(o.file, ":00000001FF\r\n\x1A");
    const std::regex form(R"(Sent (\d+) characters, 0:0\d elapsed *)");
    for (const auto &line : drawings(o.terminal)) EXPECT_TRUE(std::regex_match(line, form)) << line;
}

// A send planned to take a second or more keeps the line: a one-byte image
// makes two record lines, and M 5000 a pause of 0.5 s before each CR,
// exactly one second in all; at M 4999 the plan is 0.2 ms short of it. An
// empty file is an input of known size too: its 13 characters at W 100 are
// planned at 0.12 s.
TEST(ProgressLine, KeptForAPlanOfASecondOrMore) {
    struct Case {
        std::string image;
        std::vector<std::string> pauses;
        std::string first; // the first drawing, empty for none
    };
    const Case cases[] = {
        {"\x42", {"M", "5000"}, "\rSent 13 of 29 characters (44%), 0:00 elapsed, 0:01 left"},
        {"\x42", {"M", "4999"}, ""},
        {"", {"W", "100"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.image.size()) + " bytes, " + c.pauses[0] + " " + c.pauses[1]);
        ScratchDir dir;
        dir.write("in.bin", c.image);
        std::vector<std::string> args{"in.bin", "F", "out.hex"};
        args.insert(args.end(), c.pauses.begin(), c.pauses.end());
        const Outcome o = paced_run(dir, args, true);
        EXPECT_EQ(o.run.status, 0);
        EXPECT_EQ(o.file.substr(o.file.size() - 14), ":00000001FF\r\n\x1A");
        // First drawn in the first pause: the first CR's for M.
        if (c.first.empty())
            EXPECT_EQ(o.terminal, "");
        else
            EXPECT_EQ(o.terminal.rfind(c.first, 0), 0u) << o.terminal;
    }
}

TEST(ProgressLine, NotDrawnWhereItWouldTearTheHexOrIsNotWanted) {
    struct Case {
        const char *why;
        std::vector<std::string> args;
        bool stdout_on_that_terminal;
        std::string notes = "";
    };
    const Case cases[] = {
        {"the hex shown on the same terminal", {"in.bin", "X", "F", "out.hex", "W", "100"}, true},
        {"a run of 0.12 s", {"in.bin", "F", "out.hex", "W", "10"}, false},
        // Only the notes that say so.
        {"no pause: negative counts",
         {"in.bin", "F", "out.hex", "W", "65535", "M", "40000"},
         false,
         "korvan: W 65535: read as -1: no pause is taken; the largest pause is 32767 "
         "(3.2767 s)\n"
         "korvan: M 40000: read as -25536: no pause is taken; the largest pause is 32767 "
         "(3.2767 s)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        dir.write("in.bin", IMAGE);
        const Outcome o = paced_run(dir, c.args, true, c.stdout_on_that_terminal);
        EXPECT_EQ(o.terminal.find("Sent"), std::string::npos);
        EXPECT_EQ(o.file.size(), 120u);
        if (c.stdout_on_that_terminal)
            EXPECT_NE(o.terminal.find(":00000001FF\r\r\n"), std::string::npos);
        else
            EXPECT_EQ(o.terminal, c.notes);
    }
}

} // namespace
