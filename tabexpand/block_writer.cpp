#include "block_writer.h"

#include "write_all.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/stat.h>

namespace {

constexpr size_t WRITER_STACK_SIZE = size_t{256} * 1024;

// What the thread reads is guarded by the lock: the blocks handed over are
// queued, oldest first, in the order they are filled, so the queue is the
// index of the oldest and their number.
struct BlockWriter {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t has_work = PTHREAD_COND_INITIALIZER;
    pthread_cond_t wrote = PTHREAD_COND_INITIALIZER;
    int handle = -1;
    char *blocks[WRITER_BLOCKS] = {};
    size_t counts[WRITER_BLOCKS] = {};
    int oldest = 0;      // the oldest block handed over
    int handed_over = 0; // blocks handed over and not yet written
    bool stopping = false;
    int error = 0; // errno of a failed write; later blocks are not written
    // Seen by the caller's thread only.
    bool taken = false;
    int filling = 0; // the block being filled
    pthread_t thread{};
    bool running = false;
    bool cannot_start = false; // once refused, blocks are written at once
};
BlockWriter writer;

void *write_blocks(void * /*unused*/) {
    pthread_mutex_lock(&writer.lock);
    for (;;) {
        while (writer.handed_over == 0 && !writer.stopping)
            pthread_cond_wait(&writer.has_work, &writer.lock);
        if (writer.handed_over == 0) break;
        if (writer.error == 0) {
            const char *const bytes = writer.blocks[writer.oldest];
            const size_t count = writer.counts[writer.oldest];
            pthread_mutex_unlock(&writer.lock);
            const bool written = write_all(writer.handle, bytes, count);
            const int error = errno;
            pthread_mutex_lock(&writer.lock);
            if (!written) writer.error = error;
        }
        writer.oldest = (writer.oldest + 1) % WRITER_BLOCKS;
        --writer.handed_over;
        pthread_cond_signal(&writer.wrote);
    }
    pthread_mutex_unlock(&writer.lock);
    return nullptr;
}

// Starts the thread with every signal blocked in it, so that signals reach
// the thread that copies.
bool start_thread() {
    if (writer.cannot_start) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        writer.cannot_start = true;
        return false;
    }
    pthread_attr_setstacksize(&attr, WRITER_STACK_SIZE);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    writer.stopping = false;
    writer.running = pthread_create(&writer.thread, &attr, write_blocks, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attr);
    writer.cannot_start = !writer.running;
    return writer.running;
}

} // namespace

bool block_writer_take(int handle, char *const blocks[WRITER_BLOCKS]) {
    struct stat st {};
    if (writer.taken || fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    pthread_mutex_lock(&writer.lock);
    writer.handle = handle;
    for (int i = 0; i < WRITER_BLOCKS; ++i) writer.blocks[i] = blocks[i];
    writer.oldest = writer.handed_over = writer.error = 0;
    pthread_mutex_unlock(&writer.lock);
    writer.taken = true;
    writer.filling = 0;
    return true;
}

char *block_writer_put(size_t count) {
    int error;
    if (!writer.running && !start_thread()) {
        // Written here and now; no other thread sees the error.
        if (writer.error == 0 && !write_all(writer.handle, writer.blocks[writer.filling], count))
            writer.error = errno;
        error = writer.error;
    } else {
        pthread_mutex_lock(&writer.lock);
        if (writer.error == 0) {
            writer.counts[writer.filling] = count;
            ++writer.handed_over;
            pthread_cond_signal(&writer.has_work);
            // Filled in turn, the next block is free once fewer than all wait.
            while (writer.handed_over == WRITER_BLOCKS)
                pthread_cond_wait(&writer.wrote, &writer.lock);
        }
        error = writer.error;
        pthread_mutex_unlock(&writer.lock);
    }
    if (error != 0) {
        errno = error;
        return nullptr;
    }
    writer.filling = (writer.filling + 1) % WRITER_BLOCKS;
    return writer.blocks[writer.filling];
}

void block_writer_wait() {
    pthread_mutex_lock(&writer.lock);
    while (writer.handed_over > 0) pthread_cond_wait(&writer.wrote, &writer.lock);
    pthread_mutex_unlock(&writer.lock);
}

int block_writer_error() {
    pthread_mutex_lock(&writer.lock);
    const int error = writer.error;
    pthread_mutex_unlock(&writer.lock);
    return error;
}

bool block_writer_give_back(size_t count) {
    block_writer_wait();
    pthread_mutex_lock(&writer.lock);
    writer.stopping = true;
    pthread_cond_signal(&writer.has_work);
    pthread_mutex_unlock(&writer.lock);
    if (writer.running) pthread_join(writer.thread, nullptr);
    writer.running = false;
    writer.taken = false;
    if (writer.error == 0 && count > 0 &&
        !write_all(writer.handle, writer.blocks[writer.filling], count))
        writer.error = errno;
    if (writer.error != 0) errno = writer.error;
    return writer.error == 0;
}
