// Input names and the output names made from them, for names that a run can
// create in a folder of its own: no directory parts, and none that is the
// input itself.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct NameCase {
    std::string input;
    std::string output;
};

inline void PrintTo(const NameCase &c, std::ostream *os) { *os << c.input; }

inline const std::vector<NameCase> CREATABLE_NAMES = {
    {"README", "README.tab"},
    {"notes.txt", "notes.tab"},
    {"B:PROG.ASM", "B:PROG.tab"},
    {"DATA.OLD.TXT", "DATA.tab"},
    {"12345678.DOC", "12345678.tab"},
    {"..\\NOTES.TXT", ".tab"},
    {"a long file name.text", "a long file name.tab"},
    {"trailing.", "trailing.tab"},
    {std::string(100, 'n') + ".txt", std::string(100, 'n') + ".tab"},
};
