#include "input.h"

#include "host.h"

InputBuffer input_buffer;

namespace {
const char *input_name = "";
bool read_failed;
} // namespace

void input_begin(const char *name) {
    input_name = name;
    input_buffer.next = input_buffer.count = 0;
}

int input_refill(int handle, uint8_t *byte) {
    long got = host_read(handle, input_buffer.data, sizeof input_buffer.data);
    if (got <= 0) {
        if (got < 0 && !read_failed) host_warn(input_name);
        if (got < 0) read_failed = true;
        return got < 0 ? -1 : 0;
    }
    input_buffer.count = static_cast<size_t>(got);
    input_buffer.next = 1;
    *byte = input_buffer.data[0];
    return 1;
}

bool input_failed() {
    return read_failed;
}
