// The check made before the filter runs.
#pragma once

// The stack the program needs: every buffer lives in static storage, so this
// only covers calls a few levels deep.
constexpr long MINIMAL_STACK_SIZE = 64L * 1024;

// Ends the program with status 2 after "not enough memory\n" on the console
// when the system grants less stack than MINIMAL_STACK_SIZE.
void check_start_memory();
