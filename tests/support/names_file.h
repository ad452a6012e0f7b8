// For the libraries preloaded into a program under test: whether one of its
// descriptors is the file that an environment variable names. The file is
// recognised by the target of /proc/self/fd/N, so the name is best given as
// an absolute path; an unset or empty variable names nothing.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

inline bool names_file(int fd, const char *variable) {
    const char *path = getenv(variable);
    if (path == nullptr || *path == '\0') return false;
    char link[64], target[PATH_MAX], wanted[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0 || realpath(path, wanted) == nullptr) return false;
    target[n] = '\0';
    return strcmp(target, wanted) == 0;
}
