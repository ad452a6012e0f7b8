// The cases of a copy, at two levels: copy_text on files (expand_test) and
// the built program on notes.txt (copy_test).
#pragma once

#include "expand.h"

#include <ostream>
#include <string>
#include <vector>

// One input with the exact bytes expected from it. Column and piece are separate matters: a new
// piece starts again at column 0, even in the middle of a line.
struct CopyCase {
    // Also becomes the test's name in copy_test, so it must be unique and made of letters and
    // digits.
    const char *name;
    std::string input;
    std::string output;
    // "one\n\ttwo\nthree\t3\n" has three pieces and so 4 marks. A line of 300 bytes and its CR LF
    // is cut into 254 and 48 bytes, which gives 3.
    int passes; // marks on the console: the pieces read, and one for the read that finds none
    // Stays empty when the 0x1A is the input's last byte or stands inside a piece, where it only
    // splits the line. The position counts from 1 and includes dropped carriage returns: in
    // "ab\n\r\r\x1a" it is 6.
    std::string err = ""; // standard error of the program on notes.txt: the note of a copy that a
                          // 0x1A cut short
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of CopyCase;
// without it a failing case would be shown as the raw bytes of the struct.
inline void PrintTo(const CopyCase &c, std::ostream *os) { *os << c.name; }

// Some literals are split after \x1a because a hex escape takes in every hex digit that follows,
// so "\x1acd" would be read as one escape. Inputs that hold a zero byte are given with their
// length, 6 for "p\0q\nr\n", as the string would otherwise end at the zero; a changed literal
// needs its length changed too.
inline const std::vector<CopyCase> COPY_CASES = {
    {"EmptyFile", "", "", 1},
    {"ThreeLines", "one\n\ttwo\nthree\t3\n", "one\r\n    two\r\nthree   3\r\n", 4},
    {"LastLineWithoutLineFeed", "a\nb\tc", "a\r\nb   c", 3},
    {"CarriageReturnsAreDropped", "a\r\n\tb\r\nc\rd\r\n", "a\r\n    b\r\ncd\r\n", 4},
    {"DroppedCarriageReturnTakesNoColumn", "a\r\tb\n", "a   b\r\n", 2},
    {"LongLineRestartsTheColumnInItsSecondPiece", std::string(PIECE_LENGTH - 2, 'x') + "ab\tc\n",
     std::string(PIECE_LENGTH - 2, 'x') + "ab    c\r\n", 3},
    {"EndOfTextStartingALineEndsTheCopy",
     "ab\n\x1a"
     "cd\nef\n",
     "ab\r\n", 2,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 4; 6 bytes after it are "
     "not copied\n"},
    {"EndOfTextThatIsTheLastByteLeavesNothingOut", "ab\n\x1a", "ab\r\n", 2},
    {"EndOfTextBeforeTheLastByte", "ab\n\x1az", "ab\r\n", 2,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 4; 1 byte after it is not "
     "copied\n"},
    {"EndOfTextAfterEndOfTextInsideALine", "a\x1a\n\x1a\x1a", "a\r\n", 3,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 4; 1 byte after it is not "
     "copied\n"},
    {"EndOfTextInsideALineSplitsIt", "a\tb\x1a\tc\n", "a   b    c\r\n", 3},
    {"ZeroBytesAreCopied", std::string("p\0q\nr\n", 6), std::string("p\0q\r\nr\r\n", 8), 3},
    {"RunOfCarriageReturnsDoesNotEndTheCopy", std::string(300, '\r') + "z\tz\n", "z   z\r\n", 3},
    {"CarriageReturnsFillingAPieceAtTheEnd", "a\n" + std::string(254, '\r'), "a\r\n", 3},
    {"CarriageReturnsAtTheEndTakeNoPiece", "ab\n\r\r\r", "ab\r\n", 2},
    {"LongLineIsCutAfter254Bytes", std::string(300, 'x') + "\r\n", std::string(300, 'x') + "\r\n",
     3},
    {"CarriageReturnCountsTowardsThePiece", std::string(253, 'x') + "\r\tc\n",
     std::string(253, 'x') + "    c\r\n", 3},
    {"EndOfTextFirstCopiesNothing",
     "\x1a"
     "ab\n",
     "", 1,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 1; 3 bytes after it are "
     "not copied\n"},
    {"TabAfterOneColumn", "a\tb\n", "a   b\r\n", 2},
    {"TabAtTheStart", "\tx\n", "    x\r\n", 2},
    {"TabOnAStop", "abcd\te", "abcd    e", 2},
    {"TwoTabsInARow", "abc\t\tz", "abc     z", 2},
    {"EveryColumnBeforeATab", "\t|a\t|ab\t|abc\t|", "    |a  |ab |abc    |", 2},
    {"CarriageReturnTakesNoColumn", "a\r\tb", "a   b", 2},
    {"ZeroBytesTakeAColumn", std::string("p\0q\tr\n", 6), std::string("p\0q r\r\n", 7), 2},
    {"OtherBytesPassUnchanged", "\x01\x7f\xe9\xff\t.", "\x01\x7f\xe9\xff    .", 2},
    {"LongRunsAndTails", "0123456789abcdefghij\tk\t\t\t\t\tl0123456789abcdefg",
     "0123456789abcdefghij    k                   l0123456789abcdefg", 2},
    {"LongestPieceOfTabsIsNeverCutShort", std::string(PIECE_LENGTH, '\t') + "\tx",
     std::string(TAB_WIDTH *(PIECE_LENGTH + 1), ' ') + "x", 3},
    {"EndOfTextStartingAPieceEndsTheCopy", "ab\n\x1a\tcd\n", "ab\r\n", 2,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 4; 4 bytes after it are "
     "not copied\n"},
    {"CarriageReturnsBeforeAnEndOfTextDoNotCount",
     "ab\n\r\r\x1a"
     "cd\n",
     "ab\r\n", 2,
     "tabexpand: notes.txt: the copy ends at the Ctrl-Z (0x1A) at byte 6; 3 bytes after it are "
     "not copied\n"},
};
