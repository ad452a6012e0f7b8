#include "output_name.h"
#include "output_names.h"

#include <gtest/gtest.h>

namespace {

class MakeOutputName : public ::testing::TestWithParam<NameCase> {};

TEST_P(MakeOutputName, KeepsTheTextBeforeTheFirstDot) {
    EXPECT_STREQ(make_output_name(GetParam().input.c_str()), GetParam().output.c_str());
}

const NameCase other_names[] = {
    {"notes.tab", "notes.tab"},
    {"src.d/main.c", "src.tab"},
};

INSTANTIATE_TEST_SUITE_P(Creatable, MakeOutputName, ::testing::ValuesIn(CREATABLE_NAMES));
INSTANTIATE_TEST_SUITE_P(Others, MakeOutputName, ::testing::ValuesIn(other_names));

TEST(MakeOutputName, OverwritesTheSameBuffer) {
    const char *first = make_output_name("first.txt");
    const char *second = make_output_name("second");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "second.tab");
}

} // namespace
