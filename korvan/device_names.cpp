#include "device_names.h"

#include "host_files.h"
#include "letter_case.h"

#include <cstdio>
#include <cstring>

namespace {

const char *variable_or(const char *name, const char *fallback) {
    const char *value = host_environment(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// A DOS device name: the host device it stands for and what that is.
struct Device {
    const char *path;
    const char *kind;
};

// The device that name stands for; a path of nullptr for a disk file.
Device device_of(const char *name) {
    // The longest device name, COM1 or LPT1, with its colon.
    size_t n = strlen(name);
    if (n > 5) return {nullptr, nullptr};
    char upper[6];
    for (size_t i = 0; i < n; ++i) upper[i] = to_upper(name[i]);
    if (n > 0 && upper[n - 1] == ':') --n;
    upper[n] = '\0';

    if (strcmp(upper, "NUL") == 0) return {"/dev/null", "the null device"};
    if (strcmp(upper, "CON") == 0) return {"/dev/tty", "the terminal"};
    if (strcmp(upper, "AUX") == 0 || strcmp(upper, "COM1") == 0)
        return {variable_or("KORVAN_AUX", "/dev/ttyS0"), "the serial device"};
    if (strcmp(upper, "PRN") == 0 || strcmp(upper, "LPT1") == 0)
        return {variable_or("KORVAN_PRN", "/dev/lp0"), "the printer"};
    return {nullptr, nullptr};
}

} // namespace

const char *device_path(const char *name) { return device_of(name).path; }

const char *path_of(const char *name) {
    const char *device = device_path(name);
    return device != nullptr ? device : name;
}

bool device_hides_file(const char *name, char *note, size_t size) {
    const Device device = device_of(name);
    bool folder = false;
    if (device.path == nullptr || !host_name_exists(name, &folder)) return false;
    snprintf(note, size, "%s is %s %s (./%s names the %s)", name, device.kind, device.path, name,
             folder ? "folder" : "file");
    return true;
}
