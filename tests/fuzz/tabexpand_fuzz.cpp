// The filter's one-pass copy on arbitrary bytes, against a plain byte-by-byte
// model of the piece rules. The bytes are written to an input file; the filter
// opens it and an output file as a run does and copies one to the other. After
// the close the output, its CR LF line ends made LF, must equal the model's
// expansion of its pieces, and the marks must number one per piece and one more.
//
// When the first byte is 7 modulo 8, the bytes follow a filler of plain lines,
// so long that the first transfer buffer ends with the first data[0] + 1 of
// them and pieces also cross a refill of the buffer. That input is long and
// slow to check, and so only one first byte in eight asks for it.
#include "expand.h"
#include "filter.h"
#include "text_file.h"

#include "piece_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) abort();                                                                 \
    } while (0)

// The model's pieces hold at most PIECE_LENGTH bytes, as a read of this capacity.
constexpr int CAPACITY = PIECE_LENGTH + 1;

long marks_shown = 0;
void count_marks(long count) {
    CHECK(count >= 0);
    marks_shown += count;
}

// The bytes of a file with each CR LF made LF; a CR not followed by LF stays,
// and an LF without a CR before it fails the check.
MODEL std::string with_unix_line_ends(const std::string &file) {
    std::string text(file.size(), '\0');
    size_t length = 0;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n') CHECK(i > 0 && file[i - 1] == '\r');
        if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') continue;
        text[length++] = file[i];
    }
    text.resize(length);
    return text;
}

// Lines of 99 letters, the last one cut short.
std::string filler(size_t length) {
    std::string text(length, 'f');
    for (size_t i = 99; i < length; i += 100) text[i] = '\n';
    return text;
}

// The two files live in memory and are opened by their /proc/self/fd names, as
// the program opens a file by name.
int input_fd = -1;
int output_fd = -1;
char input_name[64];
char output_name[64];

std::string read_all(int fd) {
    std::string all;
    char block[4096];
    ssize_t got;
    for (off_t at = 0; (got = pread(fd, block, sizeof block, at)) > 0; at += got)
        all.append(block, static_cast<size_t>(got));
    CHECK(got == 0);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    input_fd = memfd_create("tabexpand-input", 0);
    output_fd = memfd_create("tabexpand-output", 0);
    CHECK(input_fd >= 0 && output_fd >= 0);
    std::snprintf(input_name, sizeof input_name, "/proc/self/fd/%d", input_fd);
    std::snprintf(output_name, sizeof output_name, "/proc/self/fd/%d", output_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    if (size > 0 && (data[0] & 7) == 7) input = filler(TRANSFER_SIZE - 1 - data[0]) + input;
    CHECK(ftruncate(input_fd, 0) == 0);
    CHECK(pwrite(input_fd, input.data(), input.size(), 0) == static_cast<ssize_t>(input.size()));
    const Pieces pieces = model_pieces(input, CAPACITY);

    std::string wanted;
    for (size_t call = 0; call < pieces.ends.size(); ++call) {
        const size_t start = call == 0 ? 0 : pieces.ends[call - 1];
        wanted += model_expand(pieces.bytes.data() + start, pieces.ends[call] - start);
    }
    CopyFiles files{};
    CHECK(ftruncate(output_fd, 0) == 0);
    CHECK(open_copy_files(input_name, output_name, &files));
    marks_shown = 0;
    CHECK(copy_text(files.input, files.output, count_marks) == CopyResult::copied);
    CHECK(marks_shown == static_cast<long>(pieces.ends.size()) + 1);
    CHECK(close_text_file(files.input) == 0);
    CHECK(close_text_file(files.output) == 0);
    CHECK(read_all(input_fd) == input);
    CHECK(with_unix_line_ends(read_all(output_fd)) == wanted);
    return 0;
}
