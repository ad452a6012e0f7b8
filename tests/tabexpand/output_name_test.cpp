// The output name made from the input name, and when its cut surprises.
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

// The cuts that send the copy to another folder, or leave the file's own name
// empty, surprise; the others, names in the current folder among them, do not.
TEST(OutputNameSurprises, WhenTheCopyLeavesTheFolderOrHasNoName) {
    for (const char *name : {"./src/a.c", "w/my.proj/notes.txt", ".hidden", "../notes.txt",
                             "src/.profile", "..\\NOTES.TXT", "a./b", ".", "./x", "/.d/f"})
        EXPECT_TRUE(output_name_surprises(name)) << name;
    for (const char *name : {"notes.txt", "README", "src/a.c", "a/b/c.d.e", "DATA.OLD.TXT",
                             "trailing.", "CON:", "B:PROG.ASM", "/tmp/x.y", "", "a/b",
                             "my notes .txt", "v1-.c", "f(1).txt", "a/b+.c"})
        EXPECT_FALSE(output_name_surprises(name)) << name;
}

TEST(MakeOutputName, OverwritesTheSameBuffer) {
    const char *first = make_output_name("first.txt");
    const char *second = make_output_name("second");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "second.tab");
}

} // namespace
