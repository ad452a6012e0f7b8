// The progress line of a paced send: on a terminal as standard error, one
// line that shows the characters sent of the total, the percentage, the time
// elapsed and the time left, redrawn while the pauses wait.
#pragma once

#include "stream_plan.h"

// The line is kept during this run; emit_char then hands every character's
// pause to progress_pause.
extern bool progress_shown;

// Opens the line for a paced run whose channels leave standard error's
// terminal free, unless the run is planned to be over within a second. stream
// is nullptr when the input's size is not known. sending says whether a
// channel takes the stream: without one the line counts the characters
// paced, not sent. Called before the first character.
void progress_begin(const StreamPlan *stream, bool sending);

// Waits the pause of count for a character, before the serial device gets
// it (none when count is 0 or below), redrawing the line when a redraw is
// due and the pause has room for it, then counts the character as done.
void progress_pause(int count);

// Erases the line for good.
void progress_end();
