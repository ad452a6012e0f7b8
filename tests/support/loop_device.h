// A loop device over a scratch image, detached again at the end: a real
// block device for the tests. None where the machine does not let a test set
// one up (no root, no loop driver); why() then says what losetup answered.
#pragma once

#include "process.h"

#include <string>

class LoopDevice {
  public:
    explicit LoopDevice(const std::string &image) {
        const RunResult r = losetup({"-f", "--show", image});
        if (r.status == 0 && r.out.size() > 1 && r.out.back() == '\n')
            name_ = r.out.substr(0, r.out.size() - 1);
        else
            why_ = "no loop device can be set up here: losetup -f says " + r.err;
    }
    ~LoopDevice() {
        if (!name_.empty()) losetup({"-d", name_});
    }
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;
    // The device's path, empty when none could be set up.
    const std::string &name() const { return name_; }
    const std::string &why() const { return why_; }

  private:
    // losetup from the system's administration folders, whatever the PATH.
    static RunResult losetup(const std::vector<std::string> &args) {
        std::vector<std::string> words = {"-c", "exec losetup \"$@\"", "losetup"};
        words.insert(words.end(), args.begin(), args.end());
        RunOptions options;
        options.env.push_back("PATH=/usr/sbin:/sbin:/usr/bin:/bin");
        return run_program("/bin/sh", words, options);
    }
    std::string name_, why_;
};
