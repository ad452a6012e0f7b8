// The copy: transfers of input handed to the inner loop of expand_window.h,
// the marks counted, the failures told apart.
#include "expand.h"

#include "expand_window.h"
#include "text_file.h"

namespace {

// The inner loop for this processor: the widest scan it has. A build with
// TABEXPAND_SCAN_ONLY (a test's copy of the program) takes the loop it names.
ExpandWindow widest_scan() {
#if defined(TABEXPAND_SCAN_ONLY)
    return TABEXPAND_SCAN_ONLY;
#else
#if defined(TABEXPAND_WIDE_SCANS)
    // Both wide loops are built with BMI1 and BMI2 as well, which every
    // processor with AVX2 has.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2");
    if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        return expand_window_avx512;
    if (avx2) return expand_window_avx2;
#endif
    return expand_window;
#endif
}

} // namespace

CopyResult copy_text(TextFile *input, TextFile *output, MarkSink show_marks) {
    const ExpandWindow expand = widest_scan();
    CopyState state;
    while (!state.finished) {
        const char *window = nullptr;
        int available = input_window(input, &window);
        if (available < 0) return CopyResult::read_failed;
        if (available == 0) {
            // A piece with text is delivered and the input asked again; a piece
            // without ends the copy.
            ++state.marks;
            if (state.column == 0) break;
            state.room = PIECE_LENGTH;
            state.column = 0;
            continue;
        }
        int room = 0;
        char *const out_start = output_window(output, PIECE_OUTPUT, &room);
        if (out_start == nullptr) return CopyResult::write_failed;
        char *out = out_start;
        const char *next = expand(window, window + available, out, out_start + room, state);
        use_input(input, static_cast<int>(next - window));
        add_output(output, static_cast<int>(out - out_start));
        if (state.finished) ++state.marks;
        show_marks(state.marks);
        state.marks = 0;
    }
    show_marks(state.marks);
    return CopyResult::copied;
}
