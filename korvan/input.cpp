#include "input.h"

#include "host.h"
#include "settings.h"

uint8_t input_block[INPUT_BLOCK_SIZE];
size_t input_next;
size_t input_count;

namespace {
const char *input_name = "";
bool read_failed;
} // namespace

bool input_open(const char *name) {
    input_name = name;
    input_next = input_count = 0;
    read_failed = false;
    input_handle = host_open_input(name);
    return input_handle >= 0;
}

long input_read_block(int handle) {
    long got = host_read(handle, input_block, sizeof input_block);
    if (got < 0 && !read_failed) report_error(input_name);
    if (got < 0) read_failed = true;
    return got;
}

bool input_failed() { return read_failed; }
