#include "output_name.h"

#include <cstring>

namespace {

constexpr char EXTENSION[] = ".tab";

char derived_name[MAX_BASE_LENGTH + sizeof EXTENSION];

} // namespace

const char *make_output_name(const char *name) {
    const char *dot = std::strchr(name, '.');
    size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
    if (base > MAX_BASE_LENGTH) base = MAX_BASE_LENGTH;
    std::memcpy(derived_name, name, base);
    std::memcpy(derived_name + base, EXTENSION, sizeof EXTENSION);
    return derived_name;
}
