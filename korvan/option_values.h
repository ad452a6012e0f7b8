// Numbers in option value words.
#pragma once

#include <cstdint>

// Reads a hexadecimal number, with an optional 0x prefix, from the front of
// word. On success stores it modulo 65536 and returns true; otherwise returns
// false and leaves *dest alone.
bool parse_hex_value(const char *word, uint16_t *dest);

// The same for an unsigned decimal number.
bool parse_decimal_value(const char *word, uint16_t *dest);

// Whether the number that an accepted value word's digits spell is past
// 65535 (FFFF), so that what is stored is its remainder modulo 65536. Judged
// by the value: leading zeros do not count.
bool hex_value_wraps(const char *word);
bool decimal_value_wraps(const char *word);
