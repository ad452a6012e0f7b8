// A plain, byte-by-byte model of the filter's piece rules, for the tests and
// the fuzz target to check the copy against.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Under libFuzzer the model's branches are left out of the coverage that
// guides the fuzzer: the model is not the code under test.
#if defined(__clang__)
#define MODEL __attribute__((no_sanitize("coverage")))
#else
#define MODEL
#endif

// The pieces that a copy reads, back to back in bytes; piece i ends at ends[i].
struct Pieces {
    std::string bytes;
    std::vector<size_t> ends;
};

// The pieces that a copy reads from input, in order; the read after the last
// delivers none. A call consumes at most capacity - 1 bytes. CR counts and is
// dropped, LF is kept and ends the piece, 0x1A ends it and is dropped, and so
// does the end of the input. A call that stored nothing ends the copy, unless
// it stopped only because its bytes were used up (by CRs). The bytes are
// written by index, so that no call per byte slows the model on a long input.
MODEL inline Pieces model_pieces(const std::string &input, int capacity) {
    Pieces pieces{std::string(input.size(), '\0'), {}};
    size_t stored = 0;
    size_t at = 0;
    for (;;) {
        const size_t start = stored;
        bool ended = false;
        for (int room = capacity - 1; room > 0; --room) {
            if (at == input.size()) {
                ended = true;
                break;
            }
            char c = input[at++];
            if (c == '\r') continue;
            if (c == '\x1a') {
                ended = true;
                break;
            }
            pieces.bytes[stored++] = c;
            if (c == '\n') break;
        }
        if (stored == start && ended) break;
        pieces.ends.push_back(stored);
    }
    pieces.bytes.resize(stored);
    return pieces;
}

// Tab stops every four columns.
constexpr size_t STOP_DISTANCE = 4;

// A tab becomes spaces up to the next multiple of STOP_DISTANCE, counted from
// the start of the piece, at least one; every other byte takes one column.
MODEL inline std::string model_expand(const char *piece, size_t length) {
    std::string expanded(STOP_DISTANCE * length, '\0');
    size_t column = 0;
    for (size_t i = 0; i < length; ++i) {
        if (piece[i] != '\t') {
            expanded[column++] = piece[i];
            continue;
        }
        do expanded[column++] = ' ';
        while (column % STOP_DISTANCE != 0);
    }
    expanded.resize(column);
    return expanded;
}

// What a copy of input writes and the marks it shows, by the model: its
// pieces, each expanded on its own, with LF made CR LF; every piece and the
// end take a mark. capacity is as for model_pieces.
struct ModelCopy {
    std::string output;
    long marks = 0;
};

MODEL inline ModelCopy model_copy(const std::string &input, int capacity) {
    const Pieces pieces = model_pieces(input, capacity);
    ModelCopy copied;
    size_t start = 0;
    for (size_t end : pieces.ends) {
        for (char c : model_expand(pieces.bytes.data() + start, end - start)) {
            if (c == '\n') copied.output += '\r';
            copied.output += c;
        }
        start = end;
    }
    copied.marks = static_cast<long>(pieces.ends.size()) + 1;
    return copied;
}
