// Decimal value words (B, S, W and M): modulo 65536, leading white space; the
// first byte that is no digit ends the value.
#include "option_values.h"
#include "value_case.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseDecimalValue, WordsFromTheTable) {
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
