// The pacing of the hex stream: which characters wait before they go out on
// the serial device, and how long (emit_char takes the pause).
#pragma once

#include "settings.h"

#include <cstdint>

// The pause that a W or M setting asks for, in its counts (units of
// PAUSE_UNIT_NS in host_clock.h): 0 when the setting, read as signed, is 0
// or below.
inline int pause_count(uint16_t delay) {
    const int count = signed16(delay);
    return count > 0 ? count : 0;
}

// The pause of character c, waited before the serial device gets it: M's
// setting for a carriage return, W's for every other character.
inline int pause_before(uint8_t c) {
    return pause_count(c == '\r' ? settings.record_end_delay : settings.char_delay);
}

// Whether any character of the stream waits: a carriage return or any other.
inline bool stream_paced() { return pause_before('\r') > 0 || pause_before(':') > 0; }
