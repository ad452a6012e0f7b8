// How the record lines reach the channels, chosen by the caller of a run.
#pragma once

enum class LineHandover {
    whole_lines, // whole lines straight into the blocks, where the run allows it
    characters,  // one character at a time through emit_char, in every run
};
