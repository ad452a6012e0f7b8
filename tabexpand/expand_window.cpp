// The copy's inner loop for the program's own target.
#include "expand_window.h"

#define EXPAND_WINDOW expand_window_body
#include "expand_window_body.inc"

const char *expand_window(const char *next, const char *end, char *&out, const char *out_limit,
                          CopyState &state) {
    return expand_window_body(next, end, out, out_limit, state);
}
