// The command line: option words, value words, messages, the usage text and
// the ways a run ends.
#include "korvan_run.h"
#include "raw_pty.h"
#include "stream_places.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const std::string IN_BIN = std::string("\x01\x02\x03", 3);
const std::string CONVERTED = "End of file\r\n" + summary("3", "6");

class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override { dir.write("in.bin", IN_BIN); }
    ScratchDir dir;
};

TEST_F(CommandLine, NoWordsPrintsBannerAndUsageWithoutFinalLineFeed) {
    RunResult r = korvan(dir, {});
    EXPECT_EQ(r.out, BANNER + USAGE);
    EXPECT_EQ(r.status, 1);
}

TEST_F(CommandLine, OnlyAnInputNameConvertsWithDefaultsAndNoChannel) {
    RunResult r = korvan(dir, {"in.bin"});
    EXPECT_EQ(r.out, BANNER + CONVERTED);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(CommandLine, FirstWordIsTheInputNameEvenWhenItLooksLikeAnOption) {
    RunResult r = korvan(dir, {"X"});
    EXPECT_EQ(r.out, BANNER + "\r\nCan't find X");
    EXPECT_EQ(r.err, "korvan: X: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

struct OptionCase {
    std::vector<std::string> words; // after the input name
    std::string messages;           // printed while the words are read
    std::string after;              // the usage text, or what the conversion prints
};

TEST_F(CommandLine, OptionWordsAndTheirMessages) {
    const std::string to_console =
        ":03000000010203F7\r\nEnd of file\r\n:00000001FF\r\n" + summary("3", "6") + "\x1A";
    const OptionCase cases[] = {
        // Only the first character after any '-' decides.
        {{"x", "-x", "--X", "Xylophone"},
         "Output to the console\nOutput to the console\nOutput to the console\n"
         "Output to the console\n",
         to_console},
        {{"-q", "-", "?"}, "Bad option: q\nBad option: \nBad option: ?\n", USAGE},
        {{"L100", "200"}, "Load address: 200\n", CONVERTED},
        {{"l", "0x1F", "r", "FfFf"}, "Load address: 1F\nStart address: FFFF\n", CONVERTED},
        {{"B", "65568", "S", "40000", "W", "5", "M", "7"},
         "32 Byte records\nSkip -25536 bytes\nDelay 5 between characters\n"
         "Delay 7 at end of record\n",
         "End of file\r\n" + summary("0", "0")},
        {{"z", "E", "O", "N"},
         "1's complement checksum\nDoing only even bytes\nDoing only odd bytes\n"
         "Don't generate an EOF record\n",
         "End of file\r\n" + summary("1", "2")},
        // A value word is used up even when refused, and the loop goes on.
        {{"L", "X"}, "Bad hex number\n", USAGE},
        {{"L", "zz", "X"}, "Bad hex number\nOutput to the console\n", USAGE},
        {{"R", "-1"}, "Bad hex number\n", USAGE},
        {{"S", "+5"}, "Bad decimal number\n", USAGE},
        {{"L"}, "Bad hex number\n", USAGE},
        {{"B"}, "Bad decimal number\n", USAGE},
        {{"M"}, "Bad decimal number\n", USAGE},
        {{"B", "1024"}, "1024 Byte records\n", CONVERTED},
        {{"B", "1025"}, "1025 Byte records\nByte count must be <1025\n", USAGE},
        {{"B", "0"}, "0 Byte records\nByte count must be >0\n", USAGE},
        {{"B", "65536"}, "0 Byte records\nByte count must be >0\n", USAGE},
        {{"B", "40000"}, "-25536 Byte records\nByte count must be >0\n", USAGE},
        {{"?", "B", "2000", "S", "1"},
         "Bad option: ?\n2000 Byte records\nByte count must be <1025\nSkip 1 bytes\n",
         USAGE},
        // F without a name leaves the run going without the file channel.
        {{"F"}, "Missing a filename\n", CONVERTED},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{"in.bin"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        RunResult r = korvan(dir, args);
        EXPECT_EQ(r.out, BANNER + console(c.messages) + c.after) << "words starting " << c.words[0];
        // The usage text, and F without a name, fail the run.
        EXPECT_EQ(r.status, c.after == USAGE || c.words.back() == "F" ? 1 : 0)
            << "words starting " << c.words[0];
    }
}

// With standard output in a file the console text is not seen: standard
// error names the first word refused, and why.
TEST_F(CommandLine, RefusedCommandLineIsSaidOnStandardErrorWhenOutputIsRedirected) {
    const struct {
        std::vector<std::string> words; // after the input name
        std::string messages;
        std::string err;
    } cases[] = {
        {{"Q"}, "Bad option: Q\n", refusal("bad option 'Q'", "Q is not an option letter")},
        {{"--quiet"},
         "Bad option: quiet\n",
         refusal("bad option '--quiet'", "Q is not an option letter")},
        {{"--~"}, "Bad option: ~\n", refusal("bad option '--~'", "~ is not an option letter")},
        {{"-"}, "Bad option: \n", refusal("bad option '-'", "no option letter")},
        {{"\xC3\xA9"},
         "Bad option: \xC3\xA9\n",
         refusal("bad option '\xC3\xA9'", "no option letter")},
        {{" "}, "Bad option:  \n", refusal("bad option ' '", "no option letter")},
        {{"L", "zz"},
         "Bad hex number\n",
         refusal("bad value 'zz' for L", "not a hexadecimal number")},
        {{"r", "X"},
         "Bad hex number\n",
         refusal("bad value 'X' for R", "not a hexadecimal number")},
        {{"S", "+5"},
         "Bad decimal number\n",
         refusal("bad value '+5' for S", "not a decimal number")},
        {{"X", "--load"},
         "Output to the console\nBad hex number\n",
         refusal("missing value after '--load'", "it takes a hexadecimal number")},
        {{"W"},
         "Bad decimal number\n",
         refusal("missing value after 'W'", "it takes a decimal number")},
        {{"B", "2000"},
         "2000 Byte records\nByte count must be <1025\n",
         refusal("bad value '2000' for B", "a record holds 1 to 1024 bytes")},
        {{"b", "0"},
         "0 Byte records\nByte count must be >0\n",
         refusal("bad value '0' for B", "a record holds 1 to 1024 bytes")},
        // The first word refused is the one named.
        {{"?", "B", "2000", "L"},
         "Bad option: ?\n2000 Byte records\nByte count must be <1025\nBad hex number\n",
         refusal("bad option '?'", "? is not an option letter")},
        {{"B", "2000", "?"},
         "2000 Byte records\nByte count must be <1025\nBad option: ?\n",
         refusal("bad value '2000' for B", "a record holds 1 to 1024 bytes")},
    };
    RunOptions to_file;
    to_file.stdout_to_file = true;
    for (const auto &c : cases) {
        std::vector<std::string> args{"in.bin"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE("words starting " + c.words[0]);
        RunResult r = korvan(dir, args, to_file);
        EXPECT_EQ(r.out, BANNER + console(c.messages) + USAGE);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
    RunResult none = korvan(dir, {}, to_file);
    EXPECT_EQ(none.out, BANNER + USAGE);
    EXPECT_EQ(none.err, refusal("no input file", "the first word names the file to convert"));
}

// Where standard error already shows the console text (one terminal, file
// or pipe), nothing is added; where it goes elsewhere, the line is said: for
// a refused word, and for an F without a name, after which the run goes on.
TEST_F(CommandLine, RefusalIsSaidOnlyWhereTheConsoleTextIsNotSeen) {
    const struct {
        const char *words;
        std::string console_text, line;
    } runs[] = {
        {"in.bin Q", BANNER + console("Bad option: Q\n") + USAGE,
         refusal("bad option 'Q'", "Q is not an option letter")},
        {"in.bin F", BANNER + console("Missing a filename\nEnd of file\n") + summary("0", "0"),
         refusal("missing value after 'F'",
                 "it takes a file name; the run goes on without a file")},
    };
    dir.write("in.bin", "");
    for (const auto &[words, console_text, line] : runs) {
        SCOPED_TRACE(words);
        // Two files made once: the runs give each both parts.
        dir.write("a.txt", "");
        dir.write("b.txt", "");
        for (const FilePlace &p : FILE_PLACES) {
            SCOPED_TRACE(p.where);
            korvan_script(dir,
                          std::string(": >a.txt; : >b.txt; \"$0\" ") + words + " " + p.redirection);
            EXPECT_EQ(dir.read("a.txt"), file_a(p, console_text, line));
            EXPECT_EQ(dir.read("b.txt"), file_b(p, console_text, line));
        }
        for (const TerminalPlace &p : TERMINAL_PLACES) {
            SCOPED_TRACE(p.where);
            RawPty terminal;
            RunResult r = korvan_script(dir, on_terminal(p, words, terminal.slave_name()));
            // On the terminal a console text that ends without a line feed,
            // such as the usage text, gets its line end at the end of the run.
            const std::string line_end = console_text.back() == '\n' ? "" : "\r\n";
            EXPECT_EQ(joined(terminal.read_until('\0', 10s)), console_text + line_end + '\0');
            EXPECT_EQ(r.err, p.shared ? "" : line);
        }
    }
}

TEST_F(CommandLine, MissingInputCreatesNoOutputFile) {
    RunResult r = korvan(dir, {"nothere.bin", "F", "out.hex"});
    EXPECT_EQ(r.out,
              BANNER + console("Sending output to out.hex\n") + "\r\nCan't find nothere.bin");
    EXPECT_EQ(r.err, "korvan: nothere.bin: No such file or directory\n");
    EXPECT_FALSE(dir.exists("out.hex"));
    EXPECT_EQ(r.status, 1);
}

// On a terminal a run whose console text ends without a line feed ends with
// a line end (CR LF), so that the shell's prompt starts a line of its own; a
// text that ends with one gets nothing more, and a file gets every text as
// it is.
TEST_F(CommandLine, OnATerminalTheRunEndsWithALineEnd) {
    const struct {
        std::vector<std::string> words;
        std::string file_end; // how the console text ends in a file
        bool line_end_added;  // on a terminal
    } cases[] = {
        {{"nosuch.bin"}, "\r\nCan't find nosuch.bin", true},
        {{"in.bin", "F", "no/such/dir.hex"}, "\r\nCan't create no/such/dir.hex", true},
        {{"in.bin", "Q"}, USAGE, true},
        {{}, USAGE, true},
        {{"in.bin", "X"}, summary("3", "6") + "\x1A", true},
        {{"in.bin"}, summary("3", "6"), false},
        {{"in.bin", "F", "out.hex"}, summary("3", "6"), false},
    };
    RunOptions to_file;
    to_file.stdout_to_file = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.empty() ? "no words" : c.words.back());
        const std::string in_file = korvan(dir, c.words, to_file).out;
        EXPECT_TRUE(in_file.ends_with(c.file_end)) << in_file;
        RawPty terminal;
        RunOptions on_terminal;
        on_terminal.stdout_path = terminal.slave_name();
        korvan(dir, c.words, on_terminal);
        // A zero byte after the run marks where its text ends.
        ASSERT_EQ(write(terminal.slave(), "", 1), 1);
        std::string shown = joined(terminal.read_until('\0', 10s));
        ASSERT_TRUE(shown.ends_with('\0'));
        shown.pop_back();
        EXPECT_TRUE(shown.ends_with(c.file_end + (c.line_end_added ? "\r\n" : ""))) << shown;
    }
}

// A folder is no input: refused as it is opened, so that no channel is
// touched, neither the console's stream nor a file standing for a device.
TEST_F(CommandLine, InputThatIsAFolderIsNotFound) {
    ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0755), 0);
    dir.write("out.hex", "kept");
    dir.write("aux.cap", "kept");
    RunOptions options;
    options.env.push_back("KORVAN_AUX=" + dir.file("aux.cap"));
    RunResult r = korvan(dir, {"adir", "X", "F", "out.hex", "A"}, options);
    EXPECT_EQ(r.out, BANNER +
                         console("Output to the console\nSending output to out.hex\n"
                                 "Output to AUX\n") +
                         "\r\nCan't find adir");
    EXPECT_EQ(r.err, "korvan: adir: Is a directory\n");
    EXPECT_EQ(dir.read("out.hex"), "kept");
    EXPECT_EQ(dir.read("aux.cap"), "kept");
    EXPECT_EQ(r.status, 1);
}

TEST_F(CommandLine, OutputThatCannotBeCreated) {
    RunResult r = korvan(dir, {"in.bin", "F", "no/such/dir.hex"});
    EXPECT_EQ(r.out, BANNER + console("Sending output to no/such/dir.hex\n") +
                         "\r\nCan't create no/such/dir.hex");
    EXPECT_EQ(r.err, "korvan: no/such/dir.hex: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

TEST_F(CommandLine, BadOptionOpensNoFile) {
    RunResult r = korvan(dir, {"in.bin", "F", "out.hex", "Q"});
    EXPECT_EQ(r.out, BANNER + console("Sending output to out.hex\nBad option: Q\n") + USAGE);
    EXPECT_FALSE(dir.exists("out.hex"));
}

// The serial device is opened when A is read, so also in runs that end with
// the usage text or "Can't find"; such runs leave a file standing for it as
// it was.
TEST_F(CommandLine, SerialDeviceOpensWhenItsOptionIsRead) {
    const std::string aux_missing =
        "korvan: auxiliary device /nonexistent/aux: No such file or directory\n";
    const std::string bad_q = refusal("bad option 'Q'", "Q is not an option letter");
    RunResult usage = korvan(dir, {"in.bin", "A", "Q"});
    EXPECT_EQ(usage.out, BANNER + console("Output to AUX\nBad option: Q\n") + USAGE);
    EXPECT_EQ(usage.err, aux_missing + bad_q);
    RunResult missing = korvan(dir, {"nothere.bin", "a"});
    EXPECT_EQ(missing.err, aux_missing + "korvan: nothere.bin: No such file or directory\n");

    dir.write("aux.cap", "kept");
    RunOptions with_file;
    with_file.env.push_back("KORVAN_AUX=" + dir.file("aux.cap"));
    RunResult kept = korvan(dir, {"in.bin", "A", "Q"}, with_file);
    EXPECT_EQ(kept.err, bad_q);
    EXPECT_EQ(dir.read("aux.cap"), "kept");
    EXPECT_EQ(kept.status, 1);
}

TEST_F(CommandLine, LastOfRepeatedFileOptionsWins) {
    RunResult r = korvan(dir, {"in.bin", "F", "first.hex", "F", "second.hex"});
    EXPECT_EQ(r.out, BANNER +
                         console("Sending output to first.hex\nSending output to second.hex\n") +
                         CONVERTED);
    EXPECT_FALSE(dir.exists("first.hex"));
    EXPECT_EQ(dir.read("second.hex"), ":03000000010203F7\r\n:00000001FF\r\n\x1A");
}

TEST_F(CommandLine, LongNamesAreHeldWhole) {
    const std::string long_in = std::string(40, 'i') + ".bin";
    const std::string long_out = std::string(40, 'o') + ".hex";
    dir.write(long_in, IN_BIN);
    RunResult r = korvan(dir, {long_in, "F", long_out});
    EXPECT_EQ(r.out, BANNER + console("Sending output to " + long_out + "\n") + CONVERTED);
    EXPECT_EQ(dir.read(long_out), ":03000000010203F7\r\n:00000001FF\r\n\x1A");
}

TEST_F(CommandLine, OutputNamingTheInputLeavesItUntouched) {
    ASSERT_EQ(symlink("in.bin", dir.file("link.bin").c_str()), 0);
    for (const std::string name : {"in.bin", "link.bin"}) {
        RunResult r = korvan(dir, {"in.bin", "F", name});
        EXPECT_EQ(r.out, BANNER + console("Sending output to " + name + "\n") +
                             "\r\nCan't create " + name);
        EXPECT_EQ(r.err, "korvan: " + name + ": is the input file\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(dir.read("in.bin"), IN_BIN);
    }
}

// What the console's messages leave unsaid is said on standard error, once
// for each word, in runs that go on to convert: a word longer than its
// option letter and how it was read; a value past 16 bits and the one kept;
// a pause that is none; a skip that left nothing; a total past the
// summary's signed 16 bits; and, with standard output in a file and no
// channel asked for, that the file holds no records. The console text and
// the exit status stay as they are.
TEST_F(CommandLine, WhatTheConsoleLeavesUnsaidIsSaidOnStandardError) {
    const std::string pause_note = ": no pause is taken; the largest pause is 32767 (3.2767 s)\n";
    const std::string summary_only =
        "korvan: standard output: only the summary was written, no records (X adds them to the "
        "console, F FILE writes them to FILE, F /dev/stdout sends them alone to standard "
        "output)\n";
    const struct {
        size_t size; // of the input, blink.bin
        std::vector<std::string> words;
        bool stdout_to_file;
        std::string err;
    } cases[] = {
        {76,
         {"out.hex"},
         false,
         "korvan: out.hex: read as the option O (only the odd bytes); F out.hex names an output "
         "file\n"},
        {76,
         {"--output", "x.hex"},
         false,
         "korvan: --output: read as the option O (only the odd bytes)\n"
         "korvan: x.hex: read as the option X (the stream to the console); F x.hex names an "
         "output file\n"},
        {76,
         {"-L100", "F", "out.hex"},
         false,
         "korvan: -L100: read as the option L; its value is the next word, F\n"
         "korvan: out.hex: read as the option O (only the odd bytes); F out.hex names an output "
         "file\n"},
        {76,
         {"--file", "a.hex", "Zero", "-no", "even", "aux"},
         false,
         "korvan: auxiliary device /nonexistent/aux: No such file or directory\n"
         "korvan: --file: read as the option F; its value is the next word, a.hex\n"
         "korvan: Zero: read as the option Z (ones'-complement checksums)\n"
         "korvan: -no: read as the option N (no end record)\n"
         "korvan: even: read as the option E (only the even bytes)\n"
         "korvan: aux: read as the option A (the stream to the serial device)\n"},
        {76, {"x", "-X", "--x", "L", "100"}, false, ""}, // each exactly its letter
        {76,
         {"--file"},
         false, // a missing name has its own line alone
         refusal("missing value after '--file'",
                 "it takes a file name; the run goes on without a file")},
        {76,
         {"L", "08000000"},
         false,
         "korvan: L 08000000: past FFFF; the load address is 0000 (addresses have 16 bits)\n"},
        {76,
         {"-l", "0x10100", "R", "123456"},
         false,
         "korvan: -l 0x10100: past FFFF; the load address is 0100 (addresses have 16 bits)\n"
         "korvan: R 123456: past FFFF; the start address is 3456 (addresses have 16 bits)\n"},
        {76, {"L", "00000100", "R", "0x0000FFFF", "B", "000000000032"}, false, ""}, // by value
        {76,
         {"B", "65568", "S", "65536"},
         false,
         "korvan: B 65568: past 65535; the record length is 32 (values have 16 bits)\n"
         "korvan: S 65536: past 65535; the skip is 0 (values have 16 bits)\n"},
        {76,
         {"W", "40000", "M", "50000"},
         false,
         "korvan: W 40000: read as -25536" + pause_note + "korvan: M 50000: read as -15536" +
             pause_note},
        {76,
         {"W", "100000", "M", "65537", "M", "32767", "M", "0"},
         false,
         "korvan: W 100000: past 65535, kept as 34464 and read as -31072" + pause_note +
             "korvan: M 65537: past 65535; the pause at a record's end is 1 (values have 16 "
             "bits)\n"},
        {76, {"S", "100"}, false, "korvan: S 100: the skip left nothing to convert\n"},
        {76, {"S", "76"}, false, "korvan: S 76: the skip left nothing to convert\n"},
        {76, {"S", "75", "O"}, false, ""}, // a byte was read, of the other parity
        {40960,
         {},
         false,
         "korvan: 40960 data bytes in all; the summary counts them modulo 65536\n"},
        {32767, {}, false, ""},
        {32768, {}, false, total_note(32768)},
        {65534, {"O"}, false, ""}, // the data bytes count, not the bytes read
        {76, {}, true, summary_only},
        {76, {"X"}, true, ""},
        {76, {"F", "out.hex"}, true, ""},
        {76,
         {"F"},
         true,
         refusal("missing value after 'F'",
                 "it takes a file name; the run goes on without a file")},
        // A refused command line says only why.
        {76,
         {"Xylophone", "L", "08000000", "Q"},
         false,
         refusal("bad option 'Q'", "Q is not an option letter")},
        {76,
         {"-L100"},
         false,
         refusal("missing value after '-L100'", "it takes a hexadecimal number")},
        // A device named after A: said whatever standard output is.
        {76,
         {"A", "/dev/ttyUSB0"},
         true,
         "korvan: auxiliary device /nonexistent/aux: No such file or directory\n" +
             refusal("bad option '/dev/ttyUSB0'", "/ is not an option letter") +
             "korvan: /dev/ttyUSB0: A takes no value; the device is named by "
             "KORVAN_AUX=/dev/ttyUSB0 korvan blink.bin A\n"},
        {76,
         {"-a", "com1", "X"},
         false,
         "korvan: auxiliary device /nonexistent/aux: No such file or directory\n" +
             refusal("bad option 'com1'", "C is not an option letter") +
             "korvan: com1: A takes no value; the device is named by "
             "KORVAN_AUX=/nonexistent/aux korvan blink.bin A\n"},
        {76,
         {"X", "/dev/ttyUSB0"},
         false,
         refusal("bad option '/dev/ttyUSB0'", "/ is not an option letter")},
    };
    for (const auto &c : cases) {
        dir.write("blink.bin", random_image(c.size));
        std::vector<std::string> args{"blink.bin"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        std::string what = std::to_string(c.size) + " bytes";
        for (const auto &w : c.words) what += " " + w;
        SCOPED_TRACE(what);
        RunOptions options;
        options.stdout_to_file = c.stdout_to_file;
        RunResult r = korvan(dir, args, options);
        EXPECT_EQ(r.err, c.err);
    }
}

// The notes are said on standard error also where it shows the console
// text, and leave the console's bytes and the exit status as they were; the
// line for a device after A also where the refusal's own line is left out.
TEST_F(CommandLine, NotesAreSaidWhereverStandardOutputGoes) {
    dir.write("blink.bin", random_image(76));
    RunResult plain = korvan(dir, {"blink.bin", "O"});
    RunResult noted = korvan(dir, {"blink.bin", "out.hex"});
    EXPECT_EQ(noted.out, plain.out);
    EXPECT_EQ(noted.status, plain.status);
    // In one pipe with the console, the note comes after the option's echo.
    RunResult shared = korvan_script(dir, "\"$0\" blink.bin out.hex 2>&1 | cat");
    const std::string echo = console("Doing only odd bytes\n");
    const size_t after_echo = plain.out.find(echo) + echo.size();
    EXPECT_EQ(shared.out, plain.out.substr(0, after_echo) +
                              "korvan: out.hex: read as the option O (only the odd bytes); F "
                              "out.hex names an output file\n" +
                              plain.out.substr(after_echo));
    RunResult device = korvan_script(dir, "KORVAN_AUX=/nonexistent/aux \"$0\" blink.bin A "
                                          "/dev/ttyUSB0 2>&1 | cat");
    EXPECT_TRUE(device.out.ends_with(USAGE + "korvan: /dev/ttyUSB0: A takes no value; the device "
                                             "is named by KORVAN_AUX=/dev/ttyUSB0 korvan "
                                             "blink.bin A\n"))
        << device.out;
}

// Standard Intel HEX has at most 255 data bytes a record: warned once, when
// the first longer record is made, whatever B allows and whichever channels
// take the stream.
TEST_F(CommandLine, RecordsAboveStandardLengthWarnOnceWhenTheFirstIsMade) {
    const std::string warning =
        "korvan: warning: records of more than 255 bytes are not standard Intel HEX\n";
    const struct {
        size_t size;                    // of the input
        std::vector<std::string> words; // after the input name
        bool warns;
        int status;
    } cases[] = {
        {3, {"B", "1024"}, false, 0},  // no record that long is made
        {1000, {"B", "300"}, true, 0}, // once, not for each record
        {1000, {"B", "300", "X"}, true, 0},
        {1000, {"B", "300", "F", "out.hex"}, true, 0},
        {256, {"B", "256"}, true, 0},
        {255, {"B", "256"}, false, 0},
        {1000, {"B", "255"}, false, 0},
        {1000, {"B", "300", "B", "32"}, false, 0}, // the last B is the one that counts
        {500, {"B", "300", "O"}, false, 0},        // one record of 250 odd bytes
        {1000, {"B", "600", "E"}, true, 0},        // one of 500 even bytes
        {1000, {"B", "300", "Q"}, false, 1},       // refused: nothing runs
        {1000, {"B", "300", "B", "2000"}, false, 1},
    };
    for (const auto &c : cases) {
        dir.write("in.bin", random_image(c.size));
        std::vector<std::string> args{"in.bin"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        RunResult r = korvan(dir, args);
        std::string what = std::to_string(c.size) + " bytes";
        for (const auto &w : c.words) what += " " + w;
        // A refused command line is said on standard error, and no warning.
        const std::string warned = r.err.substr(0, r.err.find("korvan: bad "));
        EXPECT_EQ(warned, c.warns ? warning : "") << what;
        EXPECT_EQ(r.status, c.status) << what;
    }
}

} // namespace
