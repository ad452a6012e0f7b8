// The copy's inner loop for processors with AVX-512BW (compiled with -mavx512bw).
#include "expand_window.h"

#define EXPAND_WINDOW expand_window_avx512_body
#include "expand_window_body.inc"

const char *expand_window_avx512(const char *next, const char *end, char *&out,
                                 const char *out_limit, CopyState &state) {
    return expand_window_avx512_body(next, end, out, out_limit, state);
}
