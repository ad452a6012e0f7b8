// The exit status, one row per way a run can end, with what standard error
// says about it.
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One way a run can end: the words and surroundings that lead to it, and the status and standard
// error it must give. The fields are filled by position, so a new one has to be added to each row
// in the same place.
struct StatusCase {
    // A label for the way the run ends, printed when a check fails; it is not a file path.
    const char *path;
    std::vector<std::string> args;
    // A relative name here means a file in the scratch folder, so KORVAN_AUX=in.bin names the very
    // file that the first word names.
    std::vector<std::string> env; // empty: the serial device does not exist
    // With /dev/full the stream opens but its writes fail with "No space left on device", which
    // gives a console failure without filling a disk.
    std::string stdout_path;      // empty: a pipe
    int status;
    // Compared whole, line feeds included, so an empty string demands that the run say nothing.
    std::string err;
};

TEST(ExitStatus, OneRowPerPath) {
    // Status 0 does not imply a silent run: three bytes loaded from FFFF put the first at FFFF and
    // the other two at 0000 and 0001, which draws a warning but still ends in 0.
    const StatusCase cases[] = {
        {"no words",
         {},
         {},
         "",
         1,
         refusal("no input file", "the first word names the file to convert")},
        {"bad option",
         {"in.bin", "Q"},
         {},
         "",
         1,
         refusal("bad option 'Q'", "Q is not an option letter")},
        {"bad value",
         {"in.bin", "L", "zz"},
         {},
         "",
         1,
         refusal("bad value 'zz' for L", "not a hexadecimal number")},
        {"Can't find", {"none.bin"}, {}, "", 1, "korvan: none.bin: No such file or directory\n"},
        {"Can't create",
         {"in.bin", "F", "no/dir.hex"},
         {},
         "",
         1,
         "korvan: no/dir.hex: No such file or directory\n"},
        {"F naming the input",
         {"in.bin", "F", "in.bin"},
         {},
         "",
         1,
         "korvan: in.bin: is the input file\n"},
        {"F without a name after an earlier F",
         {"in.bin", "F", "out.hex", "F"},
         {},
         "",
         1,
         refusal("missing value after 'F'",
                 "it takes a file name; the run goes on with the file named before")},
        {"F without a name",
         {"in.bin", "-f"},
         {},
         "/dev/null",
         1,
         refusal("missing value after '-f'",
                 "it takes a file name; the run goes on without a file")},
        {"serial device that does not open",
         {"in.bin", "A"},
         {},
         "",
         1,
         "korvan: auxiliary device /nonexistent/aux: No such file or directory\n"},
        {"serial device naming the input",
         {"in.bin", "A"},
         {"KORVAN_AUX=in.bin"},
         "",
         1,
         "korvan: auxiliary device in.bin: is the input file\n"},
        {"failed write to the serial device",
         {"in.bin", "A"},
         {"KORVAN_AUX=/dev/full"},
         "",
         1,
         "korvan: auxiliary device /dev/full: No space left on device\n"},
        {"Can't find: a folder", {"folder"}, {}, "", 1, "korvan: folder: Is a directory\n"},
        {"read error",
         {"/proc/self/mem"},
         {},
         "",
         1,
         "korvan: /proc/self/mem: Input/output error\n"},
        {"failed write to the file",
         {"in.bin", "F", "/dev/full"},
         {},
         "",
         1,
         "korvan: /dev/full: No space left on device\n"},
        {"failed write to the console, messages only",
         {"in.bin"},
         {},
         "/dev/full",
         1,
         "korvan: standard output: No space left on device\n"},
        {"failed write to the console with X",
         {"in.bin", "X"},
         {},
         "/dev/full",
         1,
         "korvan: standard output: No space left on device\n"},
        {"every channel took the whole stream",
         {"in.bin", "X", "A", "F", "out.hex"},
         {"KORVAN_AUX=aux.cap"},
         "",
         0,
         ""},
        {"F NUL", {"in.bin", "F", "NUL"}, {}, "", 0, ""},
        {"a warning alone",
         {"in.bin", "L", "FFFF"},
         {},
         "",
         0,
         "korvan: warning: data past address FFFF wraps round to 0000\n"},
    };
    for (const auto &c : cases) {
        // A new folder for each row, so that an out.hex left by one run cannot affect the next.
        ScratchDir dir;
        dir.write("in.bin", std::string("\x01\x02\x03", 3));
        // Made beforehand and left empty, so that the row with KORVAN_AUX=aux.cap finds a device
        // to open.
        dir.write("aux.cap", "");
        // The row that gives a folder as the input needs it to exist; otherwise the reason would
        // be a missing file.
        mkdir(dir.file("folder").c_str(), 0755);
        RunOptions options;
        options.env = c.env;
        options.stdout_path = c.stdout_path;
        RunResult r = korvan(dir, c.args, options);
        // EXPECT rather than ASSERT, so that one failing row still lets the later rows run.
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.err, c.err) << c.path;
    }
}

} // namespace
