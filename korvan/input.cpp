#include "input.h"

#include "host.h"

uint8_t input_block[INPUT_BLOCK_SIZE];
size_t input_next;
size_t input_count;

namespace {
const char *input_name = "";
bool read_failed;
} // namespace

void input_begin(const char *name) {
    input_name = name;
    input_next = input_count = 0;
}

long input_read_block(int handle) {
    long got = host_read(handle, input_block, sizeof input_block);
    if (got < 0 && !read_failed) host_warn(input_name);
    if (got < 0) read_failed = true;
    return got;
}

bool input_failed() { return read_failed; }
