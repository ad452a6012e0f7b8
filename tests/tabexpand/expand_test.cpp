// The one-pass copy against a plain reference of the piece rules, on files.
#include "expand.h"
#include "text_file.h"

#include "copy_cases.h"
#include "piece_model.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

// The reference: the model's copy.
using Copied = ModelCopy;

Copied reference_copy(const std::string &input) { return model_copy(input, PIECE_LENGTH + 1); }

long marks_shown = 0;
void count_marks(long count) {
    EXPECT_GE(count, 0);
    marks_shown += count;
}

Copied fast_copy(const std::string &input) {
    ScratchDir dir;
    dir.write("in.txt", input);
    TextFile *in = open_text_file(dir.file("in.txt").c_str(), "r");
    TextFile *out = open_text_file(dir.file("out.tab").c_str(), "w");
    EXPECT_TRUE(in != nullptr && out != nullptr);
    if (in == nullptr || out == nullptr) return {};
    marks_shown = 0;
    EXPECT_EQ(copy_text(in, out, count_marks), CopyResult::copied);
    EXPECT_EQ(close_text_file(in), 0);
    EXPECT_EQ(close_text_file(out), 0);
    EXPECT_EQ(dir.read("in.txt"), input);
    return {dir.read("out.tab"), marks_shown};
}

// Where two texts first differ, for a readable failure on long texts.
size_t first_difference(const std::string &a, const std::string &b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

void expect_same_copy(const std::string &input) {
    Copied fast = fast_copy(input);
    Copied slow = reference_copy(input);
    EXPECT_EQ(fast.output.size(), slow.output.size());
    size_t at = first_difference(fast.output, slow.output);
    EXPECT_EQ(at, std::max(fast.output.size(), slow.output.size()))
        << "first difference at output byte " << at;
    EXPECT_EQ(fast.marks, slow.marks);
}

class CopyText : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyText, PlacesSpacesUpToTheNextStop) {
    Copied copied = fast_copy(GetParam().input);
    EXPECT_EQ(copied.output, GetParam().output);
    EXPECT_EQ(copied.marks, reference_copy(GetParam().input).marks);
    EXPECT_EQ(copied.marks, GetParam().passes);
    EXPECT_EQ(reference_copy(GetParam().input).output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyText, ::testing::ValuesIn(COPY_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

// The tab stop rule by itself: the next multiple of TAB_WIDTH, 1 to TAB_WIDTH
// columns on. The model keeps its own rule (STOP_DISTANCE), so that a fault in
// this one shows against it.
TEST(NextStop, IsTheNextMultipleOfTheTabWidth) {
    static_assert(TAB_WIDTH == STOP_DISTANCE);
    for (int column = 0; column < 4 * PIECE_LENGTH; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(next_stop(column) % TAB_WIDTH, 0);
        EXPECT_GE(next_stop(column) - column, 1);
        EXPECT_LE(next_stop(column) - column, TAB_WIDTH);
    }
    static_assert(next_stop(0) == 4 && next_stop(3) == 4 && next_stop(4) == 8);
}

// Random text rich in the bytes that matter, in lengths around the scanned
// blocks, the piece length and the transfer buffer, so that each rule is met
// inside a block, at its edges, and across a refill of either buffer.
TEST(CopyText, EqualsTheReferenceOnRandomText) {
    std::mt19937 random(7);
    const char alphabet[] = "\t\t\t\n\n\r\x1a\0abcdefgh ";
    auto text = [&](size_t length, int lines_per_mille, bool end_of_text) {
        std::string t(length, 'x');
        for (char &c : t) {
            unsigned r = random() % 1000;
            if (r < static_cast<unsigned>(lines_per_mille))
                c = '\n';
            else if (r < 300)
                c = alphabet[random() % (sizeof alphabet - 1)];
            if (c == '\x1a' && !end_of_text) c = '\t';
        }
        return t;
    };
    const size_t lengths[] = {1, 15, 16, 17, 31, 253, 254, 255, 509, 4000};
    for (size_t length : lengths) {
        for (int round = 0; round < 20; ++round) {
            std::string input = text(length, round % 2 == 0 ? 30 : 0, round % 4 < 2);
            SCOPED_TRACE("length " + std::to_string(length) + " round " + std::to_string(round));
            expect_same_copy(input);
        }
    }
    for (int lines_per_mille : {0, 2, 30}) {
        std::string input = text(3 * TRANSFER_SIZE + 101, lines_per_mille, false);
        SCOPED_TRACE("lines per mille " + std::to_string(lines_per_mille));
        expect_same_copy(input);
    }
    // One line over several transfers: pieces of 254 bytes all through, so that
    // a piece is cut wherever the output's room ends, and goes on in the next window.
    std::string line = text(3 * TRANSFER_SIZE + 101, 0, false);
    std::replace(line.begin(), line.end(), '\n', '\t');
    SCOPED_TRACE("one long line");
    expect_same_copy(line);
}

// Runs of tabs, which the copy places several at once: every length up to
// well past a store of spaces, from every column of a stop, in every place
// of a scanned block and across its end, up to the end of a piece, and up to
// the end of the input, where the buffer still holds the tabs of an earlier
// transfer.
TEST(CopyText, EqualsTheReferenceOnRunsOfTabs) {
    for (size_t last : {1, 2, 7}) {
        SCOPED_TRACE(std::to_string(last) + " tabs after a transfer of tabs");
        expect_same_copy(std::string(TRANSFER_SIZE, '\t') + "a" + std::string(last, '\t'));
    }
    for (size_t run = 1; run <= 20; ++run) {
        for (size_t before = 0; before <= 70; ++before) {
            const std::string input =
                std::string(before, 'a') + std::string(run, '\t') + "b\n\tc\n";
            SCOPED_TRACE(std::to_string(run) + " tabs after " + std::to_string(before) + " bytes");
            expect_same_copy(input);
        }
        for (size_t before = PIECE_LENGTH - 22; before < PIECE_LENGTH; ++before) {
            const std::string input = std::string(before, 'a') + std::string(run, '\t') + "b";
            SCOPED_TRACE(std::to_string(run) + " tabs near the end of a piece, after " +
                         std::to_string(before) + " bytes");
            expect_same_copy(input);
        }
    }
}

} // namespace
