#include "output_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct NameCase {
    std::string input;
    std::string output;
};

void PrintTo(const NameCase &c, std::ostream *os) { *os << c.input; }

class MakeOutputName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MakeOutputName, KeepsTheTextBeforeTheFirstDot) {
    EXPECT_STREQ(make_output_name(GetParam().input.c_str()), GetParam().output.c_str());
}

const NameCase name_cases[] = {
    {"README", "README.tab"},
    {"notes.txt", "notes.tab"},
    {"B:PROG.ASM", "B:PROG.tab"},
    {"DATA.OLD.TXT", "DATA.tab"},
    {"12345678.DOC", "12345678.tab"},
    {"..\\NOTES.TXT", ".tab"},
    {"notes.tab", "notes.tab"},
    {"a long file name.text", "a long file name.tab"},
    {"src.d/main.c", "src.tab"},
    {"trailing.", "trailing.tab"},
    {std::string(100, 'n') + ".txt", std::string(100, 'n') + ".tab"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MakeOutputName, ::testing::ValuesIn(name_cases));

TEST(MakeOutputName, OverwritesTheSameBuffer) {
    const char *first = make_output_name("first.txt");
    const char *second = make_output_name("second");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "second.tab");
}

} // namespace
