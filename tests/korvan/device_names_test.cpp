// The host devices that the DOS device names stand for, with KORVAN_AUX and
// KORVAN_PRN unset, empty and set: the mapping asked directly, so that no
// device is opened, and the built program with a variable unset.
#include "device_names.h"
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets or removes a variable for one scope and puts back what was there.
class EnvSetting {
  public:
    EnvSetting(const char *name, std::optional<std::string> value) : name_(name) {
        if (const char *old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvSetting() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    EnvSetting(const EnvSetting &) = delete;
    EnvSetting &operator=(const EnvSetting &) = delete;

  private:
    const char *name_;
    std::optional<std::string> old_;
};

std::string mapped(const char *name) {
    const char *path = device_path(name);
    return path != nullptr ? path : "(disk file)";
}

TEST(DeviceNames, EachNameInAnyCaseWithOrWithoutColon) {
    struct State {
        const char *what;
        std::optional<std::string> aux, prn;
        std::string aux_path, prn_path;
    };
    const State states[] = {
        {"unset", std::nullopt, std::nullopt, "/dev/ttyS0", "/dev/lp0"},
        {"empty", "", "", "/dev/ttyS0", "/dev/lp0"},
        {"set", "/tmp/aux.cap", "prn.cap", "/tmp/aux.cap", "prn.cap"},
        {"only KORVAN_AUX set", "/dev/ttyUSB0", std::nullopt, "/dev/ttyUSB0", "/dev/lp0"},
        {"only KORVAN_PRN set", std::nullopt, "/dev/usb/lp1", "/dev/ttyS0", "/dev/usb/lp1"},
        {"set to names that begin with a byte above 0x7F", "\xC3\xA9t\xC3\xA9.cap", "\xFF",
         "\xC3\xA9t\xC3\xA9.cap", "\xFF"},
    };
    for (const State &s : states) {
        SCOPED_TRACE(s.what);
        const EnvSetting aux("KORVAN_AUX", s.aux), prn("KORVAN_PRN", s.prn);
        const struct {
            const char *name;
            std::string path;
        } cases[] = {
            {"CON", "/dev/tty"},      {"con", "/dev/tty"},      {"Con:", "/dev/tty"},
            {"NUL", "/dev/null"},     {"nul:", "/dev/null"},    {"AUX", s.aux_path},
            {"aux", s.aux_path},      {"AUX:", s.aux_path},     {"COM1", s.aux_path},
            {"cOm1:", s.aux_path},    {"PRN", s.prn_path},      {"prn:", s.prn_path},
            {"LPT1", s.prn_path},     {"lpt1:", s.prn_path},    {"AUX.HEX", "(disk file)"},
            {"nul.x", "(disk file)"}, {"PRN::", "(disk file)"}, {"COM1::", "(disk file)"},
            {"COM2", "(disk file)"},  {"LPT", "(disk file)"},   {"CONS", "(disk file)"},
            {"AU", "(disk file)"},    {":", "(disk file)"},     {"", "(disk file)"},
        };
        for (const auto &c : cases) EXPECT_EQ(mapped(c.name), c.path) << '"' << c.name << '"';
    }
}

// With the variable unset the printer is /dev/lp0; where that is absent, the
// run fails to create its output cleanly instead of crashing.
TEST(DeviceNames, ProgramWithThePrinterVariableUnset) {
    if (access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "/dev/lp0 exists here";
    ScratchDir dir;
    dir.write("small.bin", "\x01\x02\x03");
    RunOptions options;
    options.env = {"KORVAN_AUX=/nonexistent/aux"};
    options.unset = {"KORVAN_PRN"};
    for (const char *name : {"PRN", "lpt1:"}) {
        const RunResult r = korvan(dir, {"small.bin", "F", name}, options);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, std::string("korvan: ") + name + ": No such file or directory\n");
        EXPECT_EQ(r.out, BANNER + console(std::string("Sending output to ") + name + "\n") +
                             "\r\nCan't create " + name);
    }
}

// A device name that the user typed and that also names a file or folder in
// the current folder still means the device; standard error says once which
// device it is and how to reach the file. Names that are no device, and a
// device name that names nothing here, say nothing.
TEST(DeviceNames, DeviceThatHidesAFileSaysSo) {
    ScratchDir dir;
    dir.write("in.bin", "\x01\x02\x03");
    dir.write("nul", "hello");
    dir.write("Prn:", "");
    dir.write("aux.hex", "");
    dir.write("AUX", "");
    ASSERT_EQ(mkdir(dir.file("COM1").c_str(), 0755), 0);
    const std::string aux = dir.file("aux.cap"), prn = dir.file("prn.cap");
    dir.write("aux.cap", "");
    dir.write("prn.cap", "");
    RunOptions options;
    options.env = {"KORVAN_AUX=" + aux, "KORVAN_PRN=" + prn};
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"nul", "F", "out.hex"},
         "korvan: nul is the null device /dev/null (./nul names the file)\n"},
        {{"in.bin", "F", "nul"},
         "korvan: nul is the null device /dev/null (./nul names the file)\n"},
        {{"in.bin", "F", "Prn:"},
         "korvan: Prn: is the printer " + prn + " (./Prn: names the file)\n"},
        {{"in.bin", "F", "COM1"},
         "korvan: COM1 is the serial device " + aux + " (./COM1 names the folder)\n"},
        {{"nul", "F", "COM1"},
         "korvan: nul is the null device /dev/null (./nul names the file)\n"
         "korvan: COM1 is the serial device " +
             aux + " (./COM1 names the folder)\n"},
        // Another case or form of the name names another file, or none.
        {{"NUL", "F", "com1:"}, ""},
        {{"in.bin", "F", "prn"}, ""},
        {{"in.bin", "F", "aux.hex"}, ""},
        // A names no file: a file aux.cap, or one named AUX, is not looked for.
        {{"in.bin", "A"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words.back());
        const RunResult r = korvan(dir, c.words, options);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 0);
    }
    // The device is what was read: nothing of the file ./nul.
    EXPECT_EQ(korvan(dir, {"nul"}, options).out, BANNER + "End of file\r\n" + summary("0", "0"));
    EXPECT_EQ(dir.read("nul"), "hello");
}

} // namespace
