// The diagnostic lines on standard error, built in one buffer and cut to fit.
#include "diagnostics.h"

#include "write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The diagnostic line being built: DIAGNOSTIC_PREFIX, then the caller's text.
char diagnostic[DIAGNOSTIC_LENGTH];

// Where the lines go: standard error, unless that is the input.
int diagnostic_handle = STDERR_FILENO;

// Called before each line is written; null for none.
DiagnosticHook diagnostic_hook = nullptr;

char *start_diagnostic() {
    return std::copy(DIAGNOSTIC_PREFIX.begin(), DIAGNOSTIC_PREFIX.end(), diagnostic);
}

// Ends the line at end with its line feed and writes it in one write.
void write_diagnostic(char *end) {
    *end++ = '\n';
    if (diagnostic_hook != nullptr) diagnostic_hook();
    // Nowhere is left to report a failure of this write.
    write_all(diagnostic_handle, diagnostic, static_cast<size_t>(end - diagnostic));
}

} // namespace

void diagnostics_to_standard_output() { diagnostic_handle = STDOUT_FILENO; }

void before_each_diagnostic(DiagnosticHook hook) { diagnostic_hook = hook; }

size_t text_prefix(const char *text, size_t size, size_t limit) {
    if (size <= limit) return size;
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
    return limit;
}

void report_error(const char *what) { report_problem(what, std::strerror(errno)); }

void report_line(const char *text) {
    const size_t length =
        text_prefix(text, std::strlen(text), DIAGNOSTIC_LENGTH - DIAGNOSTIC_PREFIX.size() - 1);
    write_diagnostic(std::copy_n(text, length, start_diagnostic()));
}

void report_problem(const char *what, const char *reason) {
    constexpr std::string_view SEPARATOR = ": ";
    constexpr std::string_view CUT = "...";
    // The reason may fill the line but for the prefix, a what cut to nothing
    // but its mark, the separator and the line feed.
    constexpr size_t REASON_ROOM =
        DIAGNOSTIC_LENGTH - DIAGNOSTIC_PREFIX.size() - CUT.size() - SEPARATOR.size() - 1;
    const size_t reason_length = text_prefix(reason, std::strlen(reason), REASON_ROOM);
    const size_t room = REASON_ROOM + CUT.size() - reason_length; // for the what
    size_t what_length = std::strlen(what);
    const bool cut = what_length > room;
    if (cut) what_length = text_prefix(what, what_length, room - CUT.size());
    char *end = std::copy_n(what, what_length, start_diagnostic());
    if (cut) end = std::copy(CUT.begin(), CUT.end(), end);
    end = std::copy(SEPARATOR.begin(), SEPARATOR.end(), end);
    write_diagnostic(std::copy_n(reason, reason_length, end));
}
