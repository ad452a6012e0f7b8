/*
 * Opens a pseudo-terminal pair and collects what reaches its master side, by deadline or up to a
 * hang-up. read_until_end repeats read_until within one overall deadline, and both return what
 * they have when time runs out instead of failing. hang_up_and_read_rest has no deadline and gives
 * up the slave, so it comes last.
 */
#include "raw_pty.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

RawPty::RawPty() {
    char name[256];
    termios raw{};
    // Raw mode turns off echo and output processing, so a line feed is not turned into CR LF on
    // its way to the master.
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty");
    slave_name_ = name;
}

RawPty::~RawPty() {
    close(master_);
    if (slave_ >= 0) close(slave_);
}

std::vector<RawPty::Chunk> RawPty::read_until(char last, std::chrono::milliseconds timeout) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    std::vector<Chunk> chunks;
    char buf[4096];
    for (;;) {
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) break;
        pollfd fd{master_, POLLIN, 0};
        int ready = poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t got = read(master_, buf, sizeof buf);
        if (got <= 0) break;
        chunks.push_back({steady_clock::now(), std::string(buf, static_cast<size_t>(got))});
        // The chunk is kept whole, so bytes that came after `last` are returned too.
        if (chunks.back().bytes.find(last) != std::string::npos) break;
    }
    return chunks;
}

std::string RawPty::read_until_end(const std::string &ending, std::chrono::milliseconds timeout) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + timeout;
    std::string all;
    while (!all.ends_with(ending)) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) break;
        // The last byte of ending may also occur earlier: for "ok\n", a line "a\n" stops
        // read_until and the loop goes round again. An empty ending never gets here.
        const std::vector<Chunk> more = read_until(ending.back(), left);
        if (more.empty()) break;
        all += joined(more);
    }
    return all;
}

std::string RawPty::hang_up_and_read_rest() {
    if (slave_ >= 0) close(slave_);
    // Keeps the destructor from closing the same descriptor again.
    slave_ = -1;
    std::string rest;
    char buf[4096];
    for (;;) {
        const ssize_t got = read(master_, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // EIO: no slave is open and nothing is left
        rest.append(buf, static_cast<size_t>(got));
    }
    return rest;
}

std::string joined(const std::vector<RawPty::Chunk> &chunks) {
    std::string all;
    for (const auto &c : chunks) all += c.bytes;
    return all;
}
