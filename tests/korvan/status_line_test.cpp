// The host's status line on a real pseudo-terminal as this process's
// standard error, and not opened where standard error is no terminal.
#include "host_diagnostics.h"
#include "host_status_line.h"
#include "korvan_run.h"
#include "raw_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The host's status line, drawn on a pseudo-terminal put in place of this
// process's standard error: cut to the terminal's width, a shorter line
// covering a longer one, erased before a diagnostic and at the close.
TEST(StatusLine, DrawsInPlaceAndGivesWayToDiagnostics) {
    RawPty terminal;
    winsize size{};
    size.ws_col = 21;
    ASSERT_EQ(ioctl(terminal.slave(), TIOCSWINSZ, &size), 0);
    const int saved = dup(2);
    dup2(terminal.slave(), 2);
    const bool opened = host_status_line_open();
    host_status_line_show("Sent 1 of 99999 characters");
    host_status_line_show("Sent 22");
    report_problem("x", "went wrong");
    host_status_line_show("Sent 333");
    host_status_line_close();
    host_status_line_show("after the close");
    dup2(saved, 2);
    close(saved);
    ASSERT_TRUE(opened);
    EXPECT_EQ(joined(terminal.read_until('\0', 300ms)),
              "\rSent 1 of 99999 char"             // 20 columns, the last one kept free
              "\rSent 22             "             // blanks over the rest of the longer line
              "\r       \rkorvan: x: went wrong\n" // erased before the diagnostic
              "\rSent 333"
              "\r        \r"); // erased at the close
}

TEST(StatusLine, NotOpenedWhenStandardErrorIsNoTerminal) {
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    const bool opened = host_status_line_open();
    dup2(saved, 2);
    close(saved);
    close(null);
    EXPECT_FALSE(opened);
}

} // namespace
