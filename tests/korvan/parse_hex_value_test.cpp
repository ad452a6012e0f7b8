// Hexadecimal value words (L and R): modulo 65536, an optional 0x, leading
// white space; the first byte that is no digit ends the value.
#include "option_values.h"
#include "value_case.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseHexValue, WordsFromTheTable) {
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

} // namespace
