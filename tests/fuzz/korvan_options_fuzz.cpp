// The option loop on arbitrary word lists (the input split at zero bytes).
// Whatever the words, the loop must end, a run it lets go ahead must have a
// record length that the encoder can use, and a run it refuses must name a
// word refused.
#include "channels.h"
#include "command_line.h"
#include "console.h"
#include "settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::set<int> open_fds() {
    std::set<int> fds;
    DIR *dir = opendir("/proc/self/fd");
    for (dirent *entry; (entry = readdir(dir)) != nullptr;)
        if (entry->d_name[0] != '.') fds.insert(atoi(entry->d_name));
    fds.erase(dirfd(dir));
    closedir(dir);
    return fds;
}

bool is_null_device(int fd) {
    char target[32] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    return readlink(link.c_str(), target, sizeof target - 1) > 0 &&
           std::string(target) == "/dev/null";
}

// The descriptors open before the first input, libFuzzer's own included.
std::set<int> fds_at_start;
bool started;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // Option A opens the serial device: make it the null device. The
    // messages go to the console: discard them.
    setenv("KORVAN_AUX", "/dev/null", 1);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!started) {
        fds_at_start = open_fds();
        started = true;
    }
    std::vector<std::string> words{"in.bin"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());

    reset_settings();
    const OptionsRead read = read_options(static_cast<int>(argv.size()), argv.data());
    const bool ok = read.refusal == Refusal::none;
    console_flush();
    // Each A closes the device that the one before it opened: at most the
    // newest is left open. (libFuzzer's own threads may hold other files
    // open for a moment; only the serial device's are counted.)
    size_t devices_open = 0;
    for (int fd : open_fds())
        if (!fds_at_start.count(fd) && is_null_device(fd)) ++devices_open;
    if (devices_open > (channels.aux.handle >= 0 ? 1u : 0u)) abort();
    if (!aux_channel_close() && !settings.to_aux) abort();
    if (ok && (signed16(settings.record_length) < 1 || signed16(settings.record_length) > 1024))
        abort();
    if (settings.wanted_parity > 1 || settings.checksum_adjust > 1) abort();
    // A refusal names one of the option words, and for a value its option and why.
    if (!ok && std::find(argv.begin() + 1, argv.end(), read.word) == argv.end()) abort();
    if ((read.refusal == Refusal::bad_value || read.refusal == Refusal::missing_value) &&
        (read.key == '\0' || strchr("LRBSWM", read.key) == nullptr || read.reason == nullptr))
        abort();
    report_refusal(read); // the line built from any words
    return 0;
}
