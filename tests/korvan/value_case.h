// A case of the option value parsers: a word, whether it is taken, and the
// value stored; check runs one through a parser, whose destination must stay
// untouched when the word is refused.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

struct ValueCase {
    const char *word;
    bool accepted;
    uint16_t value; // stored value when accepted
};

inline constexpr uint16_t UNTOUCHED = 0xBEEF;

inline void check(bool (*parse)(const char *, uint16_t *), const ValueCase &c) {
    uint16_t dest = UNTOUCHED;
    EXPECT_EQ(parse(c.word, &dest), c.accepted) << "word \"" << c.word << "\"";
    EXPECT_EQ(dest, c.accepted ? c.value : UNTOUCHED) << "word \"" << c.word << "\"";
}
