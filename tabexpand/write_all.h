// The one loop through which the program hands bytes to a descriptor.
#pragma once

#include <cstddef>

// Writes all count bytes to handle, again after an interrupted or short write.
// A descriptor that cannot take more at once (O_NONBLOCK, left by the caller)
// is waited for. Returns false when the system refused a write; errno says why.
bool write_all(int handle, const char *bytes, size_t count);
