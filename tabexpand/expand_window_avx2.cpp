// The copy's inner loop for processors with AVX2 (compiled with -mavx2).
#include "expand_window.h"

#define EXPAND_WINDOW expand_window_avx2_body
#include "expand_window_body.inc"

const char *expand_window_avx2(const char *next, const char *end, char *&out, const char *out_limit,
                               CopyState &state) {
    return expand_window_avx2_body(next, end, out, out_limit, state);
}
