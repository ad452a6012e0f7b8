#include "option_values.h"

// Character classes are decided here rather than by <cctype>, whose answers
// depend on the locale; bytes above 0x7F are never digits or white space.

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int decimal_digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

const char *skip_space(const char *p) {
    while (is_space(*p)) ++p;
    return p;
}

} // namespace

bool parse_hex_value(const char *word, uint16_t *dest) {
    const char *p = skip_space(word);
    if (hex_digit(*p) < 0) return false;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (hex_digit(p[2]) < 0) return false;
        p += 2;
    }
    uint16_t value = 0;
    for (int d; (d = hex_digit(*p)) >= 0; ++p) value = static_cast<uint16_t>(value * 16 + d);
    *dest = value;
    return true;
}

bool parse_decimal_value(const char *word, uint16_t *dest) {
    const char *p = skip_space(word);
    if (decimal_digit(*p) < 0) return false;
    uint16_t value = 0;
    for (int d; (d = decimal_digit(*p)) >= 0; ++p) value = static_cast<uint16_t>(value * 10 + d);
    *dest = value;
    return true;
}
