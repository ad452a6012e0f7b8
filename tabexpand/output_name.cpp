// The output's name made from the input's, and whether its cut surprises.
#include "output_name.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr char EXTENSION[] = ".tab";

char derived_name[MAX_BASE_LENGTH + sizeof EXTENSION];

} // namespace

const char *make_output_name(const char *name) {
    const char *dot = std::strchr(name, '.');
    size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (base > MAX_BASE_LENGTH) base = MAX_BASE_LENGTH;
    char *end = std::copy_n(name, base, derived_name);
    std::copy(std::begin(EXTENSION), std::end(EXTENSION), end); // the terminator included
    return derived_name;
}

bool output_name_surprises(const char *name) {
    const char *dot = std::strchr(name, '.');
    if (dot == nullptr) return false;
    return dot == name || dot[-1] == '/' || std::strchr(dot, '/') != nullptr;
}
