#include "output_channel.h"

#include "host_diagnostics.h"
#include "host_ending_signals.h"
#include "host_error_stream.h"
#include "host_files.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// The offset just past the last line feed of the count bytes that start at
// offset `at` of the file, or `before` when they hold none.
long long end_of_lines(const uint8_t *bytes, size_t count, long long at, long long before) {
    const void *const last = count > 0 ? memrchr(bytes, '\n', count) : nullptr;
    return last != nullptr ? at + (static_cast<const uint8_t *>(last) - bytes) + 1 : before;
}

// After a failed write of bytes, which began at channel->written: cuts the
// file back to the last line that reached it whole.
void cut_to_whole_lines(const OutputChannel &channel, const uint8_t *bytes, size_t count) {
    const long long reached = host_file_offset(channel.handle);
    if (reached < channel.written) return;
    const auto taken = static_cast<unsigned long long>(reached - channel.written);
    const size_t in_file = taken < count ? static_cast<size_t>(taken) : count;
    host_cut_file(channel.handle, end_of_lines(bytes, in_file, channel.written, channel.line_end));
}

} // namespace

void channel_put(OutputChannel *channel, const uint8_t *bytes, size_t count) {
    if (channel->failed) return;
    host_error_keep_order(channel->handle);
    if (host_write(channel->handle, bytes, count)) {
        if (!channel->whole_lines_kept) return;
        channel->line_end = end_of_lines(bytes, count, channel->written, channel->line_end);
        channel->written += static_cast<long long>(count);
        return;
    }
    const int reason = errno;
    if (channel->whole_lines_kept) cut_to_whole_lines(*channel, bytes, count);
    errno = reason;
    if (errno == EPIPE && channel->no_other_taker) host_end_by_signal(SIGPIPE);
    // Failed before the report, which writes out the console first: a
    // console that failed is not written again.
    channel->failed = true;
    channel->failure = reason;
    report_error(channel->label);
}
