// Standard error written without waiting, called in this process: the bytes
// a pipe cannot take at once are held back and come out whole and in order.
#include "host_error_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A pipe of one page, filled, with its read end non-blocking: [0] read,
// [1] written.
void full_pipe(int ends[2], const std::string &filler) {
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
    const int flags = fcntl(ends[1], F_GETFL);
    fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), 4096);
    fcntl(ends[1], F_SETFL, flags);
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
}

// Puts standard error back from saved, closes the pipe's write end so that
// the reader sees its end, waits for the reader and closes the read end.
void end_pipe(int saved, int ends[2], std::thread *reader) {
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(ends[1]);
    reader->join();
    close(ends[0]);
}

std::string text(size_t size, char first) {
    std::string s;
    for (size_t i = 0; i < size; ++i) s += static_cast<char>(first + i % 23);
    return s;
}

// The state letter of a thread of this process: 'S' while it sleeps in a
// wait.
char thread_state(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : '?';
}

// The bytes held back come out whole and in order when a pipe of one page,
// put in place of this process's standard error, takes them in parts, and
// when more arrive than fit behind those still held.
TEST(ErrorStream, HeldBytesComeOutWholeAndInOrder) {
    int ends[2];
    const std::string filler(4096, '.');
    full_pipe(ends, filler);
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
    end_pipe(saved, ends, &reader);
    EXPECT_FALSE(none_held_while_full);
    EXPECT_FALSE(none_held_after_a_part);
    EXPECT_EQ(got.size(), filler.size() + a.size() + b.size() + c.size());
    EXPECT_TRUE(got == filler + a + b + c) << "the bytes differ";
}

// More is due at once than there is room to hold back (64 KiB) while the
// pipe takes nothing: the call waits, writing what is held first, and once
// the pipe is read every byte comes out in order.
TEST(ErrorStream, MoreThanTheRoomWaitsForStandardError) {
    int ends[2];
    const std::string filler(4096, '.');
    full_pipe(ends, filler);
    const std::string due = text(100000, 'a');
    const int saved = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    std::atomic<pid_t> putter{0};
    std::atomic<bool> put_done{false};
    std::thread put([&] {
        putter = gettid();
        host_error_put(due.data(), due.size());
        put_done = true;
    });
    // Nothing reads the pipe until the call sleeps in its wait for room,
    // its only wait.
    bool waited = false;
    while (!put_done && !waited) {
        waited = putter != 0 && thread_state(putter) == 'S';
        sched_yield();
    }
    std::string got;
    std::thread reader([&] {
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) & ~O_NONBLOCK);
        char buf[65536];
        for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;)
            got.append(buf, static_cast<size_t>(n));
    });
    put.join();
    host_error_write_held();
    end_pipe(saved, ends, &reader);
    EXPECT_TRUE(waited) << "the call returned with more held back than there is room for";
    EXPECT_EQ(got.size(), filler.size() + due.size());
    EXPECT_TRUE(got == filler + due) << "the bytes differ";
}

} // namespace
