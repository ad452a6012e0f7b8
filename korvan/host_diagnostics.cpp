#include "host_diagnostics.h"

#include "host_error_stream.h"
#include "host_files.h"
#include "host_status_line.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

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

// The longest line, its line feed included.
constexpr size_t LINE_LENGTH = 8192;

// The length of text's longest start of at most most bytes that does not
// split a UTF-8 character.
size_t text_prefix(const char *text, size_t most) {
    size_t n = strnlen(text, most + 1);
    if (n <= most) return n;
    n = most;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// Builds "korvan: what: reason\n" in line, built first so that it is
// written at once and lines from two processes on one terminal cannot
// interleave. A line too long keeps its reason (itself cut to half the
// line) and has its what cut, "..." marking the cut. Returns its length.
size_t build_line(char (&line)[LINE_LENGTH], const char *what, const char *reason) {
    constexpr char PREFIX[] = "korvan: ";
    constexpr char CUT[] = "...";
    size_t length = sizeof PREFIX - 1;
    memcpy(line, PREFIX, length);
    const size_t reason_length = reason != nullptr ? text_prefix(reason, LINE_LENGTH / 2) : 0;
    const size_t tail = reason != nullptr ? 2 + reason_length : 0;
    const size_t room = LINE_LENGTH - 1 - length - tail;
    const bool cut = strnlen(what, room + 1) > room;
    const size_t what_length = text_prefix(what, cut ? room - (sizeof CUT - 1) : room);
    memcpy(line + length, what, what_length);
    length += what_length;
    if (cut) {
        memcpy(line + length, CUT, sizeof CUT - 1);
        length += sizeof CUT - 1;
    }
    if (reason != nullptr) {
        line[length++] = ':';
        line[length++] = ' ';
        memcpy(line + length, reason, reason_length);
        length += reason_length;
    }
    line[length++] = '\n';
    return length;
}

char line[LINE_LENGTH];

} // namespace

void report_after(void (*write_out)()) { before_line = write_out; }

void report_error(const char *what) {
    write_out_first();
    report_problem(what, strerror(errno));
}

void report_problem(const char *what, const char *reason) {
    write_out_first();
    host_status_line_erase();
    // What standard error cannot take at once is held back and written
    // later, in order (host_error_stream), so that no send waits for it.
    host_error_put(line, build_line(line, what, reason));
}

void report_problem_on_stdout(const char *what, const char *reason) {
    host_write(STDOUT_FILENO, reinterpret_cast<const uint8_t *>(line),
               build_line(line, what, reason));
}
