// The two ends of the process: the checks and settings made before the
// filter runs, and the end, which writes out the console.
#pragma once

// The stack the program needs: every buffer lives in static storage, so this
// only covers calls a few levels deep.
constexpr long MINIMAL_STACK_SIZE = 64L * 1024;

// Opens /dev/null on each of descriptors 0, 1 and 2 that arrived closed, so that
// no file the program opens later takes their place, and ignores SIGPIPE, so that
// a reader of standard output that goes away costs the console only, and
// SIGXFSZ, so that a write past a file-size limit fails as any other. When
// /dev/null cannot be opened, the program ends with status 1 after
// "tabexpand: /dev/null: reason" on standard error, unless that is closed.
void prepare_standard_streams();

// Ends the program with status 2 after "not enough memory\n" on the console
// when the system grants less stack than MINIMAL_STACK_SIZE.
void check_start_memory();

// Writes out pending console output and ends the process with the low 8 bits
// of status, or with 1 when status is 0 but the console could not be written.
// Open files are not closed: output still in their buffers is lost.
[[noreturn]] void end_program(int status);
