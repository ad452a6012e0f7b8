// A close that fails at the end of the run, for the output file and for the
// serial device: the built program with a preloaded shim that makes close
// fail for one path. The stream is complete, yet the run must say that it
// may not have arrived, with the reason and status 1.
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string STREAM = ":03000000010203F7\r\n:00000001FF\r\n\x1A";

TEST(CloseFailure, IsReportedWithStatusOne) {
    ScratchDir dir;
    RawPty pty;
    dir.write("in.bin", "\x01\x02\x03");
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::string aux;       // KORVAN_AUX
        std::string failing;   // the path whose close fails
        std::string err;       // standard error
        std::string stream_in; // where the stream is read back: a file, or "pty"
    };
    const Case cases[] = {
        {"the close of a path the run never opens",
         {"in.bin", "A", "F", "out.hex"},
         "aux.cap",
         dir.file("other"),
         "",
         "out.hex"},
        {"the output file",
         {"in.bin", "F", "out.hex"},
         "aux.cap",
         dir.file("out.hex"),
         "korvan: out.hex: Input/output error\n",
         "out.hex"},
        {"the output file, paced",
         {"in.bin", "F", "out.hex", "W", "1"},
         "aux.cap",
         dir.file("out.hex"),
         "korvan: out.hex: Input/output error\n",
         "out.hex"},
        {"the serial device as a file",
         {"in.bin", "A"},
         "aux.cap",
         dir.file("aux.cap"),
         "korvan: auxiliary device aux.cap: Input/output error\n",
         "aux.cap"},
        {"the serial device as a terminal",
         {"in.bin", "A", "F", "out.hex"},
         pty.slave_name(),
         pty.slave_name(),
         "korvan: auxiliary device " + pty.slave_name() + ": Input/output error\n",
         "pty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("aux.cap", "");
        dir.write("other", "");
        // A sanitizer build would refuse to start with the shim loaded ahead
        // of its runtime; the option lets it, and other builds ignore it.
        RunOptions options;
        options.env = {"LD_PRELOAD=" FAIL_CLOSE_SHIM, "FAIL_CLOSE_PATH=" + c.failing,
                       "KORVAN_AUX=" + c.aux, "ASAN_OPTIONS=verify_asan_link_order=0"};
        const RunResult r = korvan(dir, c.args, options);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.err.empty() ? 0 : 1);
        EXPECT_NE(r.out.find(summary("3", "6")), std::string::npos) << r.out;
        const std::string stream =
            c.stream_in == "pty" ? joined(pty.read_until('\x1A', 10s)) : dir.read(c.stream_in);
        EXPECT_EQ(stream, STREAM);
    }
}

} // namespace
