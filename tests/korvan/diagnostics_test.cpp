// The diagnostics on standard error, called in this process: each line is
// one write, and a line too long is cut in its subject, keeping its reason.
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
    std::string accents;
    for (int i = 0; i < 5000; ++i) accents += "\xC3\xA9"; // é
    // Half the line falls inside its é: the reason keeps the r's.
    const std::string long_reason = std::string(4095, 'r') + accents;
    report_problem(accents.c_str(), long_reason.c_str());
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    close(ends[0]);

    std::vector<std::string> packets;
    char packet[16384];
    for (ssize_t got; (got = recv(ends[1], packet, sizeof packet, 0)) > 0;)
        packets.emplace_back(packet, static_cast<size_t>(got));
    close(ends[1]);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0], "korvan: in.bin: No such file or directory\n");
    // A line too long is cut in its subject, "..." marking the cut: it keeps
    // its reason and its line feed, and stays within 8 KiB.
    const std::string reason = "...: File name too long\n";
    EXPECT_LE(packets[1].size(), 8192u);
    EXPECT_GT(packets[1].size(), 8192u - 100) << "cut far more than needed";
    EXPECT_EQ(packets[1].substr(packets[1].size() - reason.size()), reason);
    EXPECT_EQ(packets[1].substr(0, packets[1].size() - reason.size()),
              "korvan: " + long_name.substr(0, packets[1].size() - reason.size() - 8));
    // A reason longer than half the line is cut to that half; neither cut
    // splits a UTF-8 character.
    const std::string &both = packets[2];
    const std::string tail = "...: " + std::string(4095, 'r') + "\n";
    EXPECT_LE(both.size(), 8192u);
    ASSERT_GT(both.size(), tail.size() + 8);
    EXPECT_EQ(both.substr(both.size() - tail.size()), tail);
    const std::string subject = both.substr(8, both.size() - tail.size() - 8);
    EXPECT_EQ(subject, accents.substr(0, subject.size()));
    EXPECT_EQ(subject.size() % 2, 0u) << "a character split";
}

} // namespace
