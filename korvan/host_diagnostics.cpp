#include "host_diagnostics.h"

#include "host_error_stream.h"
#include "host_status_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

void report_error(const char *what) { report_problem(what, strerror(errno)); }

void report_problem(const char *what, const char *reason) {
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
