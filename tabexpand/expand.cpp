// The copy: transfers of input handed to the inner loop of expand_window.h,
// the marks counted, the failures told apart.
#include "expand.h"

#include "expand_window.h"
#include "text_file.h"

#if defined(TABEXPAND_WIDE_SCANS)
#include <cpuid.h>
#endif

namespace {

// Windows of input from this size on take the widest loop that the processor
// has. Asking the processor costs microseconds in a virtual machine (each
// CPUID is a trap), more than the program's own loop loses on a small file.
constexpr int WIDE_SCAN_WINDOW = TRANSFER_SIZE / 4;

#if defined(TABEXPAND_WIDE_SCANS)
enum class WideScan { none, avx2, avx512 };

// The wide loops the processor can run and the system saves the registers
// of. Both are built with BMI1 and BMI2 as well, which every processor with
// AVX2 has.
WideScan wide_scans() {
    if (__get_cpuid_max(0, nullptr) < 7) return WideScan::none;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return WideScan::none;
    unsigned saved = 0, saved_high = 0; // XCR0: the register states the system saves
    __asm__("xgetbv" : "=a"(saved), "=d"(saved_high) : "c"(0));
    constexpr unsigned SSE_AVX = 0x6, AVX512_STATE = 0xE0;
    if ((saved & SSE_AVX) != SSE_AVX) return WideScan::none;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if ((ebx & bit_AVX2) == 0 || (ebx & bit_BMI) == 0 || (ebx & bit_BMI2) == 0)
        return WideScan::none;
    const bool avx512 = (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0 &&
                        (saved & AVX512_STATE) == AVX512_STATE;
    return avx512 ? WideScan::avx512 : WideScan::avx2;
}
#endif

// The widest loop the processor has. A build with TABEXPAND_SCAN_ONLY (a
// test's copy of the program) takes the loop it names for every window,
// where the processor has it, and the program's own loop where not.
ExpandWindow widest_scan() {
#if defined(TABEXPAND_WIDE_SCANS)
    const WideScan wide = wide_scans();
#if defined(TABEXPAND_SCAN_ONLY)
    if (TABEXPAND_SCAN_ONLY == expand_window_avx512 && wide != WideScan::avx512)
        return expand_window;
    if (TABEXPAND_SCAN_ONLY == expand_window_avx2 && wide == WideScan::none) return expand_window;
    return TABEXPAND_SCAN_ONLY;
#else
    if (wide == WideScan::avx512) return expand_window_avx512;
    if (wide == WideScan::avx2) return expand_window_avx2;
#endif
#endif
    return expand_window;
}

#if defined(TABEXPAND_SCAN_ONLY)
constexpr bool SCAN_FIXED = true;
#else
constexpr bool SCAN_FIXED = false;
#endif

} // namespace

CopyResult copy_text(TextFile *input, TextFile *output, MarkSink show_marks,
                     EndOfText *end_of_text) {
    ExpandWindow expand = SCAN_FIXED ? widest_scan() : expand_window;
    bool widest = SCAN_FIXED;
    CopyState state;
    long long used = 0; // input bytes used up by earlier transfers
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
        if (!widest && available >= WIDE_SCAN_WINDOW) {
            expand = widest_scan();
            widest = true;
        }
        int room = 0;
        char *const out_start = output_window(output, PIECE_OUTPUT, &room);
        if (out_start == nullptr) return CopyResult::write_failed;
        char *out = out_start;
        const char *next = expand(window, window + available, out, out_start + room, state);
        use_input(input, static_cast<int>(next - window));
        used += next - window;
        if (state.finished && end_of_text != nullptr)
            *end_of_text = {used - 1, window + available - next};
        add_output(output, static_cast<int>(out - out_start));
        if (state.finished) ++state.marks;
        show_marks(state.marks);
        state.marks = 0;
    }
    show_marks(state.marks);
    return CopyResult::copied;
}
