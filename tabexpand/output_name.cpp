// The output's name made from the input's, and whether its cut surprises.
#include "output_name.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr char EXTENSION[] = ".tab";

char derived_name[MAX_BASE_LENGTH + sizeof EXTENSION];

// Whether the path component that starts at start and ends before end (a '/'
// or the terminator) is "." or "..", the current folder or the one above,
// whose dots belong to no name.
bool is_dot_folder(const char *start, const char *end) {
    const auto length = end - start;
    return (length == 1 || length == 2) && std::all_of(start, end, [](char c) { return c == '.'; });
}

// The '.' where the name is cut: the first one that is not a dot of a
// component that is exactly "." or "..". Null when there is none.
const char *cutting_dot(const char *name) {
    for (const char *start = name;;) {
        const char *end = std::strchr(start, '/');
        if (end == nullptr) end = start + std::strlen(start);
        if (!is_dot_folder(start, end)) {
            const char *dot = std::find(start, end, '.');
            if (dot != end) return dot;
        }
        if (*end == '\0') return nullptr;
        start = end + 1;
    }
}

} // namespace

const char *make_output_name(const char *name) {
    const char *dot = cutting_dot(name);
    size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (base > MAX_BASE_LENGTH) base = MAX_BASE_LENGTH;
    char *end = std::copy_n(name, base, derived_name);
    std::copy(std::begin(EXTENSION), std::end(EXTENSION), end); // the terminator included
    return derived_name;
}

bool output_name_surprises(const char *name) {
    const char *dot = cutting_dot(name);
    if (dot == nullptr) return false;
    return dot == name || dot[-1] == '/' || std::strchr(dot, '/') != nullptr;
}
