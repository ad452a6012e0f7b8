// The progress line of a paced send: on a terminal as standard error, one
// line that shows the characters sent of the total, the percentage, the time
// elapsed and the time left, redrawn while the pauses wait.
#pragma once

// What a run sends, known before its first character.
struct StreamPlan {
    long long characters;  // every character of the stream, the final 0x1A included
    long long pause_units; // the sum of their pauses, in counts of W and M
};

// The plan for an input of input_size bytes, before the skip, under the
// current settings.
StreamPlan plan_stream(long long input_size);

// The line is kept during this run; emit_char then hands every character's
// pause to progress_pause.
extern bool progress_shown;

// Decides whether the line is kept: standard error is a terminal, a pause is
// set, the stream is not shown on that same terminal, and the run is not
// expected to be over within a second. Called before the first character.
void progress_begin();

// Waits the pause of count before a character (none when count is 0 or
// below), redrawing the line when a redraw is due and the pause has room for
// it, then counts the character as sent.
void progress_pause(int count);

// Erases the line for good.
void progress_end();
