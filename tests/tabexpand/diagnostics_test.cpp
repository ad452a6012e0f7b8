// The lines on standard error, called in this process: each line one write,
// and a line too long keeps its reason whole and cuts what it is about.
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The line report_problem writes, caught on a packet socket, on which each
// write arrives as a packet of its own.
std::string problem_line(const std::string &what, const std::string &reason) {
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    const int saved_stderr = dup(STDERR_FILENO);
    dup2(ends[0], STDERR_FILENO);
    report_problem(what.c_str(), reason.c_str());
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    close(ends[0]);
    char packet[2 * DIAGNOSTIC_LENGTH];
    const ssize_t got = recv(ends[1], packet, sizeof packet, 0);
    EXPECT_EQ(recv(ends[1], packet, sizeof packet, 0), 0) << "one write, then the end";
    close(ends[1]);
    return got > 0 ? std::string(packet, static_cast<size_t>(got)) : std::string();
}

struct ProblemCase {
    const char *name;
    std::string what;
    std::string reason;
};

void PrintTo(const ProblemCase &c, std::ostream *os) { *os << c.name; }

class ReportProblem : public ::testing::TestWithParam<ProblemCase> {};

std::string letters(size_t length, char first) {
    std::string text(length, first);
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(first + i % 26);
    return text;
}

// A line that fits is written whole; a longer one fills the line: the start
// of what, "..." where it is cut, and the reason whole at the end.
TEST_P(ReportProblem, KeepsTheReasonWholeAndCutsWhatItIsAbout) {
    const ProblemCase &c = GetParam();
    const std::string line = problem_line(c.what, c.reason);
    const std::string whole = "tabexpand: " + c.what + ": " + c.reason + "\n";
    if (whole.size() <= DIAGNOSTIC_LENGTH) {
        EXPECT_EQ(line, whole);
        return;
    }
    const std::string prefix = "tabexpand: ";
    const std::string ending = "...: " + c.reason + "\n";
    ASSERT_EQ(line.size(), DIAGNOSTIC_LENGTH) << "the cut line is full";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    ASSERT_EQ(line.substr(line.size() - ending.size()), ending);
    const size_t shown = line.size() - prefix.size() - ending.size();
    EXPECT_EQ(line.substr(prefix.size(), shown), c.what.substr(0, shown));
}

const ProblemCase problem_cases[] = {
    {"ShortLine", "notes.txt", "No such file or directory"},
    {"LineThatJustFits", letters(DIAGNOSTIC_LENGTH - 40, 'a'), letters(26, 'A')},
    {"LongWhat", letters(3 * DIAGNOSTIC_LENGTH, 'a'), "File name too long"},
    {"LongWhatAndAReasonOverHalfTheLine", letters(DIAGNOSTIC_LENGTH, 'a'),
     letters(DIAGNOSTIC_LENGTH * 3 / 4, 'A')},
    {"ReasonThatLeavesRoomForTheCutAlone", letters(100, 'a'), letters(DIAGNOSTIC_LENGTH - 17, 'A')},
};

INSTANTIATE_TEST_SUITE_P(Lines, ReportProblem, ::testing::ValuesIn(problem_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A reason too long for the line by itself keeps its start, and the line
// still ends.
TEST(ReportProblem, ReasonLongerThanTheLineIsCutAtItsEnd) {
    const std::string reason = letters(2 * DIAGNOSTIC_LENGTH, 'A');
    const std::string line = problem_line("notes.txt", reason);
    const std::string start = "tabexpand: ...: ";
    ASSERT_EQ(line.size(), DIAGNOSTIC_LENGTH);
    EXPECT_EQ(line.substr(0, start.size()), start);
    EXPECT_EQ(line.substr(start.size(), line.size() - start.size() - 1),
              reason.substr(0, line.size() - start.size() - 1));
    EXPECT_EQ(line.back(), '\n');
}

} // namespace
