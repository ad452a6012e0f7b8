// The pacing of the hex stream: which characters wait before they go out,
// and how long.
#pragma once

#include "settings.h"

#include <cstdint>

// The pause before character c, in counts of W and M (units of PAUSE_UNIT_NS
// in host/clock.h): M's setting before a carriage return, W's before every other
// character; 0 when that setting, read as signed, is 0 or below.
inline int pause_before(uint8_t c) {
    const int count = signed16(c == '\r' ? settings.record_end_delay : settings.char_delay);
    return count > 0 ? count : 0;
}

// Whether any character of the stream waits: a carriage return or any other.
inline bool stream_paced() { return pause_before('\r') > 0 || pause_before(':') > 0; }
