// The DOS device names that korvan takes as devices (CON, AUX, COM1, LPT1,
// PRN, NUL, in any case, with or without a trailing colon) and the host
// devices they stand for.
#pragma once

#include <cstddef>

// The host device that a DOS device name stands for; nullptr for a name
// that is a disk file. An empty KORVAN_AUX or KORVAN_PRN counts as unset.
const char *device_path(const char *name);

// The host path that a file or device name stands for: the device's for a
// DOS device name, else the name itself.
const char *path_of(const char *name);

// Whether name, as typed, is a DOS device name that also names an existing
// file or folder in the current folder, which the device hides; if so, note
// (of size bytes) says which device it is and how to reach the file:
// "nul is the null device /dev/null (./nul names the file)", or "the
// folder".
bool device_hides_file(const char *name, char *note, size_t size);
