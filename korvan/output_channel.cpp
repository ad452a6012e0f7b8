#include "output_channel.h"

#include "host_diagnostics.h"
#include "host_error_stream.h"
#include "host_files.h"
#include "host_stop_signals.h"

#include <cerrno>
#include <csignal>

void channel_put(OutputChannel *channel, const uint8_t *bytes, size_t count) {
    if (channel->failed) return;
    host_error_keep_order(channel->handle);
    if (!host_write(channel->handle, bytes, count)) {
        if (errno == EPIPE && channel->sole) host_end_by_signal(SIGPIPE);
        report_error(channel->label);
        channel->failed = true;
    }
}
