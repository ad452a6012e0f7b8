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

// Inputs too large for the plan's counts: those that do not fit hold
// PLAN_TOO_LARGE, and when the characters do not fit, neither do the pauses.
TEST(StreamPlan, CountsThatDoNotFitAreHeldAtTheLimit) {
    struct Case {
        long long size;
        std::vector<std::string> words;
        StreamPlan plan;
    };
    const Case cases[] = {
        {1LL << 40, {"W", "32767", "M", "32767"}, {2645699854350, 86691647127486450}},
        {1LL << 50, {"W", "1", "M", "1"}, {2709196650840078, 2709196650840078}},
        {1LL << 50, {"W", "32767", "M", "32767"}, {2709196650840078, PLAN_TOO_LARGE}},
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
