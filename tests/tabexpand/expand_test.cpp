#include "expand.h"
#include "filter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

std::string expand(const std::string &piece) {
    char expanded[EXPAND_BUFFER_SIZE];
    int length = expand_piece(piece.data(), static_cast<int>(piece.size()), expanded);
    EXPECT_EQ(expanded[length], '\0');
    return std::string(expanded, static_cast<size_t>(length));
}

struct ExpandCase {
    const char *name;
    std::string piece;
    std::string expanded;
};

void PrintTo(const ExpandCase &c, std::ostream *os) { *os << c.name; }

class ExpandPiece : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandPiece, PlacesSpacesUpToTheNextStop) {
    EXPECT_EQ(expand(GetParam().piece), GetParam().expanded);
}

const ExpandCase expand_cases[] = {
    {"TabAfterOneColumn", "a\tb\n", "a   b\n"},
    {"TabAtTheStart", "\tx\n", "    x\n"},
    {"TabOnAStop", "abcd\te", "abcd    e"},
    {"TwoTabsInARow", "abc\t\tz", "abc     z"},
    {"EveryColumnBeforeATab", "\t|a\t|ab\t|abc\t|", "    |a  |ab |abc    |"},
    {"CarriageReturnTakesNoColumn", "a\r\tb", "a   b"},
    {"ZeroBytesTakeAColumn", std::string("p\0q\tr\n", 6), std::string("p\0q r\n", 6)},
    {"OtherBytesPassUnchanged", "\x01\x7f\xe9\xff\t.", "\x01\x7f\xe9\xff    ."},
    {"LongRunsAndTails", "0123456789abcdefghij\tk\t\t\t\t\tl0123456789abcdefg",
     "0123456789abcdefghij    k                   l0123456789abcdefg"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExpandPiece, ::testing::ValuesIn(expand_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ExpandPiece, LongestPieceOfTabsIsNeverCutShort) {
    std::string piece(LINE_CAPACITY - 1, '\t');
    EXPECT_EQ(expand(piece), std::string(TAB_WIDTH * piece.size(), ' '));
}

// Every split point of a mixed piece, so that each byte is found both inside a
// block and at its edges.
TEST(ExpandPiece, MatchesAByteByByteExpansionAtEveryOffset) {
    const std::string text = "ab\tcdefghijklmnopq\trs\r\ttuvwxyz0123456789\t\t\tend\n";
    for (size_t start = 0; start < text.size(); ++start) {
        std::string piece = text.substr(start);
        std::string wanted;
        for (char c : piece) {
            if (c == '\t') {
                do wanted += ' ';
                while (wanted.size() % TAB_WIDTH != 0);
            } else if (c != '\r') {
                wanted += c;
            }
        }
        EXPECT_EQ(expand(piece), wanted) << "from offset " << start;
    }
}

} // namespace
