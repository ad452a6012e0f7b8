// A loop device over a scratch image, detached again at the end: a real
// block device for the tests. None where the machine does not let a test set
// one up (no root, no loop driver).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class LoopDevice {
  public:
    explicit LoopDevice(const std::string &image) {
        FILE *const out = popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r");
        if (out == nullptr) return;
        char name[256] = "";
        if (fgets(name, sizeof name, out) != nullptr) name_ = name;
        if (pclose(out) != 0) name_.clear();
        if (!name_.empty() && name_.back() == '\n') name_.pop_back();
    }
    ~LoopDevice() {
        if (!name_.empty()) (void)!system(("losetup -d '" + name_ + "'").c_str());
    }
    LoopDevice(const LoopDevice &) = delete;
    LoopDevice &operator=(const LoopDevice &) = delete;
    // The device's path, empty when none could be set up.
    const std::string &name() const { return name_; }

  private:
    std::string name_;
};
