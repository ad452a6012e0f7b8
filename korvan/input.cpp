#include "input.h"

#include "device_names.h"
#include "host_diagnostics.h"
#include "host_files.h"

#include <cerrno>

namespace {

constexpr size_t INPUT_BLOCK_SIZE = size_t{256} * 1024;
uint8_t input_block[INPUT_BLOCK_SIZE];
size_t input_next;  // index of the next byte to hand out
size_t input_count; // bytes in the block

int input_fd = -1;
const char *input_name = "";
bool read_failed;
// A read gave the end of the input or an error. A terminal or a device may
// answer a later read with more (a terminal after Ctrl-D waits for the next
// line), so the input is not read again: the end stands.
bool read_ended;

// Reads the next block into input_block: the number of bytes read, 0 at end
// of file, -1 on an error. Kept out of line, so that the optimiser can build
// the rest of input_take into its callers.
__attribute__((noinline)) long read_block() {
    if (read_ended) return read_failed ? -1 : 0;
    const long got = host_read(input_fd, input_block, sizeof input_block);
    if (got <= 0) read_ended = true;
    if (got < 0) {
        report_error(input_name);
        read_failed = true;
    }
    if (got > 0) {
        input_count = static_cast<size_t>(got);
        input_next = 0;
    }
    return got;
}

} // namespace

bool input_open(const char *name, int *reason) {
    input_name = name;
    input_next = input_count = 0;
    read_failed = read_ended = false;
    input_fd = host_open_input(path_of(name), device_path(name) != nullptr);
    if (input_fd < 0) *reason = errno;
    return input_fd >= 0;
}

long input_take(size_t most, const uint8_t **bytes) {
    if (input_next == input_count) {
        const long got = read_block();
        if (got <= 0) return got;
    }
    const size_t waiting = input_count - input_next;
    const size_t taken = most < waiting ? most : waiting;
    *bytes = input_block + input_next;
    input_next += taken;
    return static_cast<long>(taken);
}

int input_handle() { return input_fd; }

long long input_size() { return host_file_size(input_fd); }

bool input_failed() { return read_failed; }

void input_close() {
    if (input_fd >= 0) host_close(input_fd);
    input_fd = -1;
}
