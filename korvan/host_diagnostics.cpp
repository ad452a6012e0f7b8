#include "host_diagnostics.h"

#include "host_error_stream.h"
#include "host_status_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace {

void (*before_line)();
bool writing_out; // before_line is under way

// What the console holds goes first; errno stays as it was, for the reason.
void write_out_first() {
    if (before_line == nullptr || writing_out) return;
    const int reason = errno;
    writing_out = true;
    before_line();
    writing_out = false;
    errno = reason;
}

} // namespace

void report_after(void (*write_out)()) { before_line = write_out; }

void report_error(const char *what) {
    write_out_first();
    report_problem(what, strerror(errno));
}

void report_problem(const char *what, const char *reason) {
    write_out_first();
    host_status_line_erase();
    // The line is built first and written at once, so that lines from two
    // processes on one terminal cannot interleave; what does not fit is cut.
    // What standard error cannot take at once is held back and written later,
    // in order (host_error_stream), so that no send waits for it.
    static char line[8192];
    size_t length = 0;
    const bool reasoned = reason != nullptr;
    for (const char *part : {"korvan: ", what, reasoned ? ": " : "", reasoned ? reason : ""}) {
        const size_t room = sizeof line - 1 - length;
        const size_t size = strlen(part) < room ? strlen(part) : room;
        std::copy_n(part, size, line + length);
        length += size;
    }
    line[length++] = '\n';
    host_error_put(line, length);
}
