// The I/O floor of a conversion: the system calls that a program which
// reads INPUT and writes OUTPUT_BYTES to OUTPUT cannot avoid, and nothing
// else. INPUT is read in blocks of READ_BLOCK bytes; after each block, as
// much output as is due in proportion to the input read so far goes out in
// writes of WRITE_BLOCK bytes, the rest at the end, as a tool that converts
// block by block interleaves them. The bytes written mean nothing.
//
//   io_floor INPUT OUTPUT OUTPUT_BYTES READ_BLOCK WRITE_BLOCK
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool write_all(int handle, const char *bytes, size_t count) {
    while (count > 0) {
        const ssize_t put = write(handle, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

int fail(const char *what) {
    fprintf(stderr, "io_floor: %s: %s\n", what, strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: io_floor INPUT OUTPUT OUTPUT_BYTES READ_BLOCK WRITE_BLOCK\n");
        return 2;
    }
    const long long out_bytes = strtoll(argv[3], nullptr, 10);
    const auto read_block = static_cast<size_t>(strtoll(argv[4], nullptr, 10));
    const auto write_block = static_cast<size_t>(strtoll(argv[5], nullptr, 10));
    if (out_bytes < 0 || read_block == 0 || write_block == 0) return 2;

    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(argv[1]);
    struct stat st {};
    if (fstat(in, &st) != 0) return fail(argv[1]);
    const long long in_bytes = st.st_size;
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) return fail(argv[2]);

    std::vector<char> input(read_block);
    std::vector<char> output(write_block, '0');
    long long read_so_far = 0, written = 0;
    for (;;) {
        ssize_t got;
        while ((got = read(in, input.data(), read_block)) < 0 && errno == EINTR) {
        }
        if (got < 0) return fail(argv[1]);
        if (got == 0) break;
        read_so_far += got;
        const long long due = in_bytes > 0 ? out_bytes * read_so_far / in_bytes : 0;
        for (; written + static_cast<long long>(write_block) <= due && written < out_bytes;
             written += static_cast<long long>(write_block))
            if (!write_all(out, output.data(), write_block)) return fail(argv[2]);
    }
    while (written < out_bytes) {
        const long long left = out_bytes - written;
        const size_t n =
            left < static_cast<long long>(write_block) ? static_cast<size_t>(left) : write_block;
        if (!write_all(out, output.data(), n)) return fail(argv[2]);
        written += static_cast<long long>(n);
    }
    if (close(out) != 0) return fail(argv[2]);
    close(in);
    return 0;
}
