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

// Where the digits of a hexadecimal word start, after the white space and a
// 0x prefix; nullptr when the word is refused.
const char *hex_digits_of(const char *word) {
    const char *p = skip_space(word);
    if (hex_digit(*p) < 0) return nullptr;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (hex_digit(p[2]) < 0) return nullptr;
        p += 2;
    }
    return p;
}

// Where the digits of a decimal word start; nullptr when it is refused.
const char *decimal_digits_of(const char *word) {
    const char *p = skip_space(word);
    return decimal_digit(*p) < 0 ? nullptr : p;
}

// Reads the digits at p in the base, modulo 65536; *wraps: the number they
// spell is past 65535.
uint16_t read_digits(const char *p, unsigned base, int (*digit)(char), bool *wraps) {
    uint32_t wide = 0;
    *wraps = false;
    uint16_t value = 0;
    for (int d; (d = digit(*p)) >= 0; ++p) {
        value = static_cast<uint16_t>(value * base + static_cast<unsigned>(d));
        wide = wide * base + static_cast<unsigned>(d);
        if (wide > 0xFFFF) {
            *wraps = true;
            wide = 0x10000; // stays past 65535, and small enough not to overflow
        }
    }
    return value;
}

} // namespace

bool parse_hex_value(const char *word, uint16_t *dest) {
    const char *p = hex_digits_of(word);
    if (p == nullptr) return false;
    bool wraps = false;
    *dest = read_digits(p, 16, hex_digit, &wraps);
    return true;
}

bool parse_decimal_value(const char *word, uint16_t *dest) {
    const char *p = decimal_digits_of(word);
    if (p == nullptr) return false;
    bool wraps = false;
    *dest = read_digits(p, 10, decimal_digit, &wraps);
    return true;
}

bool hex_value_wraps(const char *word) {
    const char *p = hex_digits_of(word);
    bool wraps = false;
    if (p != nullptr) read_digits(p, 16, hex_digit, &wraps);
    return wraps;
}

bool decimal_value_wraps(const char *word) {
    const char *p = decimal_digits_of(word);
    bool wraps = false;
    if (p != nullptr) read_digits(p, 10, decimal_digit, &wraps);
    return wraps;
}
