// The plan of the record stream, made from the options before the first
// character: against what the built program really sends, and held at its
// limit where the counts do not fit.
#include "command_line.h"
#include "console.h"
#include "korvan_run.h"
#include "settings.h"
#include "stream_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// The plan made before the first character counts exactly the characters
// the output file receives, and their pauses (here W 3 and M 7).
TEST(StreamPlan, MatchesTheStreamSent) {
    struct Case {
        size_t size;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {0, {}},
        {32, {}},
        {33, {}},
        {100, {"B", "7"}},
        {98, {"B", "7"}}, // ends on a record boundary
        {3000, {"B", "1024"}},
        {5, {"E"}},
        {5, {"O"}},
        {1, {"O"}}, // nothing selected
        {10, {"S", "3", "E", "B", "2"}},
        {2, {"S", "2"}}, // the skip takes it all
        {2, {"S", "3"}}, // the skip runs past the end
        {0, {"N"}},
        {33, {"N"}},
    };
    for (const auto &c : cases) {
        std::string where = std::to_string(c.size) + " bytes,";
        for (const auto &w : c.words) where += " " + w;
        SCOPED_TRACE(where);

        ScratchDir dir;
        dir.write("in.bin", std::string(c.size, '\x5A'));
        std::vector<std::string> args{"in.bin"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        args.insert(args.end(), {"F", "out.hex"});
        ASSERT_EQ(korvan(dir, args).status, 0);
        const std::string sent = dir.read("out.hex");
        const auto crs = static_cast<long long>(std::count(sent.begin(), sent.end(), '\r'));
        const auto all = static_cast<long long>(sent.size());

        std::vector<std::string> words{"in.bin"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.insert(words.end(), {"W", "3", "M", "7"});
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        reset_settings();
        console_begin();
        ASSERT_EQ(read_options(static_cast<int>(argv.size()), argv.data()).refusal, Refusal::none);
        const StreamPlan plan = plan_stream(static_cast<long long>(c.size), settings);
        EXPECT_EQ(plan.characters, all);
        EXPECT_EQ(plan.pause_units, (all - crs) * 3 + crs * 7);
    }
    reset_settings();
}

// The characters of the stream of size bytes (a multiple of 32) in records
// of 32: two hex digits a byte, 13 more a record (':', count, address, type,
// checksum, CR LF), the end record's 13 and the final 0x1A.
constexpr long long characters_of(long long size) { return 2 * size + 13 * (size / 32 + 1) + 1; }
static_assert(characters_of(1LL << 40) == 2'645'699'854'350);
static_assert(characters_of(1LL << 50) == 2'709'196'650'840'078);

// Inputs too large for the plan's counts: those that do not fit hold
// PLAN_TOO_LARGE, and when the characters do not fit, neither do the pauses.
// With W and M alike every character takes the same pause.
TEST(StreamPlan, CountsThatDoNotFitAreHeldAtTheLimit) {
    struct Case {
        long long size;
        std::vector<std::string> words;
        StreamPlan plan;
    };
    // The characters of 1 TiB and of 1 PiB.
    constexpr long long TIB = characters_of(1LL << 40), PIB = characters_of(1LL << 50);
    static_assert(TIB * 32767 == 86'691'647'127'486'450);
    static_assert(PIB > LLONG_MAX / 32767, "its pauses at 32767 do not fit");
    const Case cases[] = {
        {1LL << 40, {"W", "32767", "M", "32767"}, {TIB, TIB * 32767}},
        {1LL << 50, {"W", "1", "M", "1"}, {PIB, PIB}},
        {1LL << 50, {"W", "32767", "M", "32767"}, {PIB, PLAN_TOO_LARGE}},
        {LLONG_MAX, {"B", "1", "W", "1"}, {PLAN_TOO_LARGE, PLAN_TOO_LARGE}},
        {LLONG_MAX, {"B", "1024", "N"}, {PLAN_TOO_LARGE, PLAN_TOO_LARGE}},
    };
    for (const auto &c : cases) {
        std::string where = std::to_string(c.size) + " bytes,";
        for (const auto &w : c.words) where += " " + w;
        SCOPED_TRACE(where);
        std::vector<std::string> words{"in.bin"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        reset_settings();
        console_begin();
        ASSERT_EQ(read_options(static_cast<int>(argv.size()), argv.data()).refusal, Refusal::none);
        const StreamPlan plan = plan_stream(c.size, settings);
        EXPECT_EQ(plan.characters, c.plan.characters);
        EXPECT_EQ(plan.pause_units, c.plan.pause_units);
    }
    reset_settings();
}

} // namespace
