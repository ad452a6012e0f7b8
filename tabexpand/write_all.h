// The one loop through which the program hands bytes to a descriptor.
#pragma once

#include <cstddef>

// Waits until handle is ready for events (POLLIN, POLLOUT), or reports
// something else (an error, a hang-up) that the next transfer will tell.
// False, errno saying why, only when the wait itself failed.
bool wait_until_ready(int handle, short events);

// Writes all count bytes to handle, again after an interrupted or short write.
// A descriptor that cannot take more at once (O_NONBLOCK, left by the caller)
// is waited for. Returns false when the system refused a write; errno says why.
bool write_all(int handle, const char *bytes, size_t count);
