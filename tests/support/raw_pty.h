// A pseudo-terminal in raw mode: its slave side stands in for a terminal or a
// serial device, and everything written there is read back unchanged from
// the master side.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class RawPty {
  public:
    RawPty();
    ~RawPty();
    RawPty(const RawPty &) = delete;
    RawPty &operator=(const RawPty &) = delete;

    const std::string &slave_name() const { return slave_name_; }
    int master() const { return master_; }
    int slave() const { return slave_; }

    // One chunk of bytes and the time it was read.
    struct Chunk {
        std::chrono::steady_clock::time_point at;
        std::string bytes;
    };

    // Reads what arrives until a chunk holds the byte `last`, or until
    // `timeout` has passed.
    std::vector<Chunk> read_until(char last, std::chrono::milliseconds timeout);

    // Reads what arrives until all of it ends with `ending`, or until
    // `timeout` has passed; returns it joined.
    std::string read_until_end(const std::string &ending, std::chrono::milliseconds timeout);

    // Closes the slave side and reads every byte still held for the master,
    // up to the end that the master reports once no slave is left open.
    // For after the program on the line has ended: the bytes that it wrote
    // are then all there, however late the kernel moves them across.
    std::string hang_up_and_read_rest();

  private:
    int master_ = -1;
    int slave_ = -1; // held open so that the master never sees a hang-up
    std::string slave_name_;
};

std::string joined(const std::vector<RawPty::Chunk> &chunks);
