// The host devices that the DOS device names stand for, with KORVAN_AUX and
// KORVAN_PRN unset, empty and set: the mapping asked directly, so that no
// device is opened, and the built program with a variable unset.
#include "host_files.h"
#include "korvan_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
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
    const char *path = host_device_path(name);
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

} // namespace
