// The diagnostics on standard error, called in this process: each line is
// one write, and a line too long for the buffer is cut and still ended.
#include "host_diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(Diagnostics, EachLineIsOneWrite) {
    // Standard error is a packet socket here, on which every write arrives
    // as a packet of its own: two lines from two processes cannot mix.
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    const int saved_stderr = dup(STDERR_FILENO);
    dup2(ends[0], STDERR_FILENO);
    report_problem("in.bin", "No such file or directory");
    const std::string long_name(9000, 'n');
    report_problem(long_name.c_str(), "File name too long");
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    close(ends[0]);

    std::vector<std::string> packets;
    char packet[16384];
    for (ssize_t got; (got = recv(ends[1], packet, sizeof packet, 0)) > 0;)
        packets.emplace_back(packet, static_cast<size_t>(got));
    close(ends[1]);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0], "korvan: in.bin: No such file or directory\n");
    // A line too long for the buffer is cut, and still ends the line.
    EXPECT_EQ(packets[1], "korvan: " + long_name.substr(0, 8192 - 9) + "\n");
}

} // namespace
