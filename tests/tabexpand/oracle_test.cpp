// For plain text (no CR, 0x1A, zero bytes or backspaces, lines shorter than a
// piece) the copy, with CR LF read as LF, equals what `expand -t 4` makes.
#include "program_run.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

namespace {

struct TextShape {
    const char *name;
    int lines;
    int longest;     // characters before the line feed, at most 253
    int tab_percent; // chance of a tab at each character
    bool high_bytes; // bytes 0x80 to 0xFF as well as printable ASCII
    bool ends_in_line_feed;
    int transfers = 0; // transfers of input and of output that the text at least fills
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextShape; without it a failure shows raw bytes.
void PrintTo(const TextShape &c, std::ostream *os) { *os << c.name; }

// The standard fixes the mt19937 sequence, and plain remainders avoid the library's own
// distributions, so a seed gives the same text everywhere. below(n) yields 0 to n - 1: a
// tab_percent of 100 makes every character a tab, and ' ' + below(95) stays within 0x20 to 0x7E.
std::string generate(const TextShape &shape, unsigned seed) {
    std::mt19937 random(seed);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text;
    for (int line = 0; line < shape.lines; ++line) {
        int length = below(shape.longest + 1);
        for (int i = 0; i < length; ++i) {
            if (below(100) < shape.tab_percent)
                text += '\t';
            else if (shape.high_bytes && below(8) == 0)
                text += static_cast<char>(0x80 + below(128));
            else
                text += static_cast<char>(' ' + below(95));
        }
        if (line + 1 < shape.lines || shape.ends_in_line_feed) text += '\n';
    }
    return text;
}

// Drops a CR only right before a line feed: "a\r\r\n" becomes "a\r\n", so a stray CR still shows
// as a difference.
std::string without_carriage_returns(const std::string &text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result += text[i];
    return result;
}

class AgainstExpand : public ::testing::TestWithParam<TextShape> {};

TEST_P(AgainstExpand, CopyEqualsExpandOutput) {
    const TextShape &shape = GetParam();
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScratchDir dir;
        std::string input = generate(shape, seed);
        dir.write("text.txt", input);

        RunResult copy = run_tabexpand(dir, {"text.txt"});
        ASSERT_EQ(copy.status, 0);
        EXPECT_EQ(copy.out, marks(shape.lines + 1)) << "a piece per line";

        RunOptions c_locale;
        c_locale.env = {"LC_ALL=C"};
        RunResult oracle = run_program(EXPAND_BIN, {"-t", "4", dir.file("text.txt")}, c_locale);
        ASSERT_EQ(oracle.status, 0) << oracle.err;
        const std::string output = dir.read("text.tab");
        EXPECT_EQ(without_carriage_returns(output), oracle.out);
        const size_t transfers = static_cast<size_t>(shape.transfers) * TRANSFER_SIZE;
        EXPECT_GE(input.size(), transfers) << "the input crosses its transfers";
        EXPECT_GE(output.size(), transfers) << "the output crosses its transfers";
    }
}

const TextShape shapes[] = {
    {"ShortLinesFewTabs", 200, 20, 5, false, true},
    {"ShortLinesManyTabs", 200, 20, 50, false, true},
    {"OnlyTabs", 50, 60, 100, false, true},
    {"LongLines", 100, 253, 10, false, true},
    {"HighBytes", 100, 120, 15, true, true},
    {"NoLineFeedAtTheEnd", 30, 80, 20, false, false},
    {"EmptyLines", 100, 1, 30, false, true},
    {"SeveralTransfersEachWay", 20000, 253, 8, true, true, 4},
};

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Shapes, AgainstExpand, ::testing::ValuesIn(shapes),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
