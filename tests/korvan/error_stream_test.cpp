// Standard error written without waiting, called in this process: the bytes
// a pipe cannot take at once are held back and come out whole and in order.
#include "host_error_stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The bytes held back come out whole and in order when a pipe of one page,
// put in place of this process's standard error, takes them in parts, and
// when more arrive than fit behind those still held.
TEST(ErrorStream, HeldBytesComeOutWholeAndInOrder) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
    const int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, '.');
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), 4096);
    fcntl(ends[1], F_SETFL, flags);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    auto text = [](size_t size, char first) {
        std::string s;
        for (size_t i = 0; i < size; ++i) s += static_cast<char>(first + i % 23);
        return s;
    };
    const std::string a = text(3000, 'a'), b = text(3000, 'B'), c = text(60000, '0');
    std::string got;
    auto take = [&] {
        char buf[65536];
        for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
    };
    const int saved = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    host_error_put(a.data(), a.size());
    host_error_put(b.data(), b.size());
    const bool none_held_while_full = host_error_catch_up();
    take();                                                    // the filler
    const bool none_held_after_a_part = host_error_catch_up(); // a page of the 6000
    host_error_put(c.data(), c.size()); // 60000 behind the 1904 left, the pipe full
    std::thread reader([&] {
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) & ~O_NONBLOCK);
        take();
    });
    host_error_write_held();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_FALSE(none_held_while_full);
    EXPECT_FALSE(none_held_after_a_part);
    EXPECT_EQ(got.size(), filler.size() + a.size() + b.size() + c.size());
    EXPECT_TRUE(got == filler + a + b + c) << "the bytes differ";
}

} // namespace
