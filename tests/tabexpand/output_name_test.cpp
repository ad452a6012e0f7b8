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

// The dots of a component that is exactly "." or "..", wherever it stands,
// belong to no name; every other component's dots cut as ever.
const NameCase folder_dot_names[] = {
    {"./src/main.c", "./src/main.tab"},
    {"../notes.txt", "../notes.tab"},
    {"./x", "./x.tab"},
    {"../../a.b.c", "../../a.tab"},
    {"src/./a.c", "src/./a.tab"},
    {"src/../a.c", "src/../a.tab"},
    {"/./a.b", "/./a.tab"},
    {"./my.proj/notes.txt", "./my.tab"},
    {"./.profile", "./.tab"},
    {"../src/.profile", "../src/.tab"},
    {".../x.c", ".tab"},
    {"..x/a.c", ".tab"},
    {"x../a.c", "x.tab"},
    {"..\\NOTES.TXT", ".tab"},
    {".", "..tab"},
    {"..", "...tab"},
    {"./", "./.tab"},
    {".//a.c", ".//a.tab"},
};

INSTANTIATE_TEST_SUITE_P(Creatable, MakeOutputName, ::testing::ValuesIn(CREATABLE_NAMES));
INSTANTIATE_TEST_SUITE_P(Others, MakeOutputName, ::testing::ValuesIn(other_names));
INSTANTIATE_TEST_SUITE_P(FolderDots, MakeOutputName, ::testing::ValuesIn(folder_dot_names));

// The cuts that send the copy to another folder, or leave the file's own name
// empty, surprise; the others, names in the current folder among them, do not.
TEST(OutputNameSurprises, WhenTheCopyLeavesTheFolderOrHasNoName) {
    for (const char *name :
         {"w/my.proj/notes.txt", ".hidden", "src/.profile", "..\\NOTES.TXT", "a./b", "/.d/f",
          "./.profile", "../my.proj/x", ".../x.c", "..x/a.c", "./src/.profile"})
        EXPECT_TRUE(output_name_surprises(name)) << name;
    for (const char *name :
         {"notes.txt", "README",     "src/a.c",   "a/b/c.d.e", "DATA.OLD.TXT", "trailing.",
          "CON:",      "B:PROG.ASM", "/tmp/x.y",  "",          "a/b",          "my notes .txt",
          "v1-.c",     "f(1).txt",   "a/b+.c",    "./src/a.c", "../notes.txt", "./x",
          ".",         "..",         "src/./a.c", "../../a.b"})
        EXPECT_FALSE(output_name_surprises(name)) << name;
}

TEST(MakeOutputName, OverwritesTheSameBuffer) {
    const char *first = make_output_name("first.txt");
    const char *second = make_output_name("second");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "second.tab");
}

} // namespace
