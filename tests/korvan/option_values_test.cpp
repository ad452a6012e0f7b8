/*
 * Runs tables of words through the hexadecimal and decimal parsers, checking both the verdict and
 * the stored number. Each row goes through check, which plants a marker in the destination first,
 * so that a refused word is seen to leave it alone.
 */
#include "option_values.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase {
    const char *word;
    bool accepted;
    uint16_t value; // stored value when accepted
};

// No row expects this number, so a parser that accepts a word without storing its value fails too.
constexpr uint16_t UNTOUCHED = 0xBEEF;

void check(bool (*parse)(const char *, uint16_t *), const ValueCase &c) {
    uint16_t dest = UNTOUCHED;
    EXPECT_EQ(parse(c.word, &dest), c.accepted) << "word \"" << c.word << "\"";
    EXPECT_EQ(dest, c.accepted ? c.value : UNTOUCHED) << "word \"" << c.word << "\"";
}

TEST(ParseHexValue, WordsFromTheTable) {
    // The \xC1 literals are split because a hex escape would swallow the digit after it. 0x with
    // no digit behind it is refused, while 00x1 stops at the x and gives 0.
    const ValueCase cases[] = {
        {"100", true, 0x0100},
        {"0", true, 0},
        {"ffff", true, 0xFFFF},
        {"FfFf", true, 0xFFFF},
        {"0x1F", true, 0x001F},
        {"0X1f", true, 0x001F},
        {"aBc", true, 0x0ABC},
        {"12345", true, 0x2345},
        {"123456789abcdef", true, 0xCDEF},
        {"100h", true, 0x0100},
        {"1G", true, 0x0001},
        {"00x1", true, 0},
        {"0x0x1", true, 0},
        {" \t\n\v\f\r7", true, 7}, // leading white space is skipped
        {"G1", false, 0},
        {"x1", false, 0},
        {"0x", false, 0},
        {"0xG", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"\xC1"
         "1",
         false, 0},
        {"1\xC1"
         "2",
         true, 1}, // bytes above 0x7F are not digits
    };
    for (const auto &c : cases) check(parse_hex_value, c);
}

TEST(ParseDecimalValue, WordsFromTheTable) {
    // Values wrap: 70000 - 65536 = 4464, stored as 0x1170. Here 0x10 gives 0, as the x ends the
    // number.
    const ValueCase cases[] = {
        {"32", true, 0x0020},    {"00012", true, 0x000C}, {"0", true, 0},
        {"1024", true, 0x0400},  {"1025", true, 0x0401},  {"32767", true, 0x7FFF},
        {"32768", true, 0x8000}, {"40000", true, 0x9C40}, {"65535", true, 0xFFFF},
        {"65536", true, 0},      {"70000", true, 0x1170}, {"100000", true, 0x86A0},
        {"12abc", true, 0x000C}, {"1e3", true, 1},        {"0x10", true, 0},
        {" 9", true, 9},         {"-5", false, 0},        {"+5", false, 0},
        {"abc", false, 0},       {"", false, 0},          {"\xB9", false, 0},
    };
    for (const auto &c : cases) check(parse_decimal_value, c);
}

} // namespace
