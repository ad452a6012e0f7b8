// The copy: transfers of input handed to the inner loop of expand_window.h,
// the marks counted, the failures told apart.
#include "expand.h"

#include "expand_window.h"
#include "text_file.h"

CopyResult copy_text(TextFile *input, TextFile *output, MarkSink show_marks,
                     EndOfText *end_of_text) {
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
        int room = 0;
        char *const out_start = output_window(output, PIECE_OUTPUT, &room);
        if (out_start == nullptr) return CopyResult::write_failed;
        char *out = out_start;
        const char *next = expand_window(window, window + available, out, out_start + room, state);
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
