// The value parsers on arbitrary words, checked against a plain reading of
// their rules: white space, an optional 0x before hexadecimal digits, digits
// up to the first other character, the value modulo 65536.
#include "option_values.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int digit_value(char c, int base) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    return d < base ? d : -1;
}

bool reference(const std::string &word, int base, uint16_t *value) {
    size_t i = word.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos || digit_value(word[i], base) < 0) return false;
    if (base == 16 && word[i] == '0' && i + 1 < word.size() && (word[i + 1] | 0x20) == 'x') {
        if (i + 2 >= word.size() || digit_value(word[i + 2], 16) < 0) return false;
        i += 2;
    }
    unsigned long v = 0;
    for (; i < word.size() && digit_value(word[i], base) >= 0; ++i)
        v = (v * static_cast<unsigned>(base) + static_cast<unsigned>(digit_value(word[i], base))) &
            0xFFFF;
    *value = static_cast<uint16_t>(v);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string word(reinterpret_cast<const char *>(data), size);
    word = word.substr(0, word.find('\0')); // a command-line word holds no zero byte
    for (int base : {16, 10}) {
        uint16_t got = 0x5A5A, want = 0x5A5A;
        bool ok = base == 16 ? parse_hex_value(word.c_str(), &got)
                             : parse_decimal_value(word.c_str(), &got);
        if (ok != reference(word, base, &want) || got != want) abort();
    }
    return 0;
}
