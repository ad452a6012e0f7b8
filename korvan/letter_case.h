// The upper case of an ASCII letter, for the option letters and the DOS
// device names, which are read in either case whatever the locale.
#pragma once

inline char to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
