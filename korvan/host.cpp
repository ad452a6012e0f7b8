#include "host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <initializer_list>
#include <iterator>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char *getenv_or(const char *name, const char *fallback) {
    const char *value = getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Opens without becoming the controlling terminal and, for a serial line,
// without waiting for its carrier.
int open_device(const char *path, int flags) {
    int fd = open(path, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The status line: standard error's terminal opened once more, on its own
// open file description, so that it can be written without waiting while
// standard error itself is left as the shell handed it over.
// Atomic, since the stop signals' handler erases the line too.
std::atomic<int> status_fd = -1;
std::atomic<size_t> status_shown; // characters of the line on the terminal now
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free);

void write_status(const char *bytes, size_t count) {
    ssize_t put;
    while ((put = write(status_fd, bytes, count)) < 0 && errno == EINTR) {
    }
}

// Writes a carriage return, enough blanks to cover the line shown, and, when
// erasing, a carriage return more.
size_t blank_status(char *into, size_t from, bool erase) {
    size_t n = 0;
    for (size_t i = from; i < status_shown; ++i) into[n++] = ' ';
    if (erase) into[n++] = '\r';
    return n;
}

void erase_status_line() {
    if (status_fd < 0 || status_shown == 0) return;
    char line[512];
    line[0] = '\r';
    size_t n = 1 + blank_status(line + 1, 0, true);
    fcntl(status_fd, F_SETFL, fcntl(status_fd, F_GETFL) & ~O_NONBLOCK);
    write_status(line, n);
    fcntl(status_fd, F_SETFL, fcntl(status_fd, F_GETFL) | O_NONBLOCK);
    status_shown = 0;
}

constexpr long long SECOND_NS = 1'000'000'000LL;

long long monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * SECOND_NS + now.tv_nsec;
}

// The pauses' sleeps: a sleep ends some tens of microseconds after the time
// asked, and by how much varies with the machine and its load. The last
// WAKE_SAMPLES of those delays are kept, and a sleep is aimed early by a low
// percentile of them, so that most sleepers wake just after the deadline and
// little time is spent watching the clock. The lead starts at a delay that is
// common on an idle machine and never exceeds MAX_WAKE_LEAD_NS, so that a run
// of long delays on a busy machine cannot turn the pauses into spinning.
constexpr int WAKE_SAMPLES = 32;
constexpr int WAKE_PERCENTILE_RANK = WAKE_SAMPLES / 8;
constexpr long long MAX_WAKE_LEAD_NS = 1'000'000;
long long wake_delays[WAKE_SAMPLES];
int wake_delays_kept;
int wake_delay_next;
long long wake_lead_ns = 50'000;

void note_wake_up(long long delay_ns) {
    wake_delays[wake_delay_next] = delay_ns;
    wake_delay_next = (wake_delay_next + 1) % WAKE_SAMPLES;
    if (wake_delays_kept < WAKE_SAMPLES) ++wake_delays_kept;
    long long sorted[WAKE_SAMPLES];
    std::copy(wake_delays, wake_delays + wake_delays_kept, sorted);
    const int rank = wake_delays_kept * WAKE_PERCENTILE_RANK / WAKE_SAMPLES;
    std::nth_element(sorted, sorted + rank, sorted + wake_delays_kept);
    wake_lead_ns = std::min(sorted[rank], MAX_WAKE_LEAD_NS);
}

// The block writer. Its lock guards everything below it that the thread
// reads; the jobs are the blocks handed over, oldest first.
struct WriterUser {
    bool active;
    int handle;
    uint8_t *blocks[WRITER_BLOCKS];
    int filling;     // index of the block being filled
    int handed_over; // blocks handed over and not yet written
    bool failed;     // a write has failed; later blocks are not written
    int error;       // errno of that write
};
struct WriterJob {
    WriterUser *user;
    const uint8_t *bytes;
    size_t count;
};
constexpr int WRITER_USERS = 2; // the output file and standard output
constexpr int WRITER_JOBS = WRITER_USERS * WRITER_BLOCKS;
constexpr size_t WRITER_STACK_SIZE = size_t{256} * 1024;

pthread_mutex_t writer_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t writer_has_work = PTHREAD_COND_INITIALIZER;
pthread_cond_t writer_wrote = PTHREAD_COND_INITIALIZER;
WriterUser writer_users[WRITER_USERS];
WriterJob writer_jobs[WRITER_JOBS];
int jobs_first, jobs_waiting;
bool writer_stopping;
// Seen by the caller's thread only.
pthread_t writer_thread;
bool writer_running;
bool writer_cannot_start; // once refused, the process writes at once

void *write_jobs(void * /*unused*/) {
    pthread_mutex_lock(&writer_lock);
    for (;;) {
        while (jobs_waiting == 0 && !writer_stopping)
            pthread_cond_wait(&writer_has_work, &writer_lock);
        if (jobs_waiting == 0) break;
        const WriterJob job = writer_jobs[jobs_first];
        if (!job.user->failed) {
            const int handle = job.user->handle;
            pthread_mutex_unlock(&writer_lock);
            const bool written = host_write(handle, job.bytes, job.count);
            const int error = errno;
            pthread_mutex_lock(&writer_lock);
            if (!written) {
                job.user->failed = true;
                job.user->error = error;
            }
        }
        jobs_first = (jobs_first + 1) % WRITER_JOBS;
        --jobs_waiting;
        --job.user->handed_over;
        pthread_cond_broadcast(&writer_wrote);
    }
    pthread_mutex_unlock(&writer_lock);
    return nullptr;
}

// Starts the thread with every signal blocked in it, so that signals reach
// the thread that runs the conversion.
bool start_writer_thread() {
    if (writer_cannot_start) return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        writer_cannot_start = true;
        return false;
    }
    pthread_attr_setstacksize(&attr, WRITER_STACK_SIZE);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    writer_stopping = false;
    writer_running = pthread_create(&writer_thread, &attr, write_jobs, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attr);
    writer_cannot_start = !writer_running;
    return writer_running;
}

// Waits until every block handed over is written. The lock is held.
void wait_for_jobs() {
    while (jobs_waiting > 0) pthread_cond_wait(&writer_wrote, &writer_lock);
}

void wait_for_writer() {
    if (!writer_running) return;
    pthread_mutex_lock(&writer_lock);
    wait_for_jobs();
    pthread_mutex_unlock(&writer_lock);
}

// The terminals set raw for the run, one for each output channel, with the
// settings they had before. A slot is taken when its handle is 0 or more;
// the settings are in place before the handle is, so that the stop signals'
// handler never puts back a half-written copy.
struct SavedLine {
    volatile sig_atomic_t handle;
    termios settings;
};
SavedLine saved_lines[2] = {{-1, {}}, {-1, {}}};

SavedLine *saved_line(int handle) {
    SavedLine *const found =
        std::find_if(std::begin(saved_lines), std::end(saved_lines),
                     [handle](const SavedLine &line) { return line.handle == handle; });
    return found != std::end(saved_lines) ? found : nullptr;
}

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe throughout: tcsetattr, fcntl, write, signal,
// sigprocmask and raise. The settings are put back without waiting for the
// output to drain.
void on_stop_signal(int signal_number) {
    for (const SavedLine &line : saved_lines)
        if (line.handle >= 0) tcsetattr(line.handle, TCSANOW, &line.settings);
    erase_status_line();
    signal(signal_number, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal_number);
}

// Installs the handler once. A stop signal that the process was started
// with ignored (nohup, a background job) stays ignored.
void catch_stop_signals() {
    static bool caught;
    if (caught) return;
    caught = true;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int s : STOP_SIGNALS) sigaddset(&action.sa_mask, s);
    for (int s : STOP_SIGNALS) {
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(s, &action, nullptr);
    }
}

// The device number of the terminal behind a descriptor: through /dev/tty
// or /dev/console the one of the terminal itself. -1 for anything else.
long long terminal_number(int handle) {
    if (isatty(handle) != 1) return -1;
    unsigned int number = 0;
    if (ioctl(handle, TIOCGDEV, &number) == 0) return number;
    struct stat st;
    return fstat(handle, &st) == 0 ? static_cast<long long>(st.st_rdev) : -1;
}

} // namespace

bool host_start() {
    // Descriptors are handed out lowest first, so with 0 to fd - 1 open a
    // closed fd is the one that /dev/null gets.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) {
            report_error("/dev/null"); // lost when standard error is the closed one
            return false;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    return true;
}

const char *host_device_path(const char *name) {
    // The longest device name, COM1 or LPT1, with its colon.
    size_t n = strlen(name);
    if (n > 5) return nullptr;
    char upper[6];
    for (size_t i = 0; i < n; ++i)
        upper[i] =
            name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (n > 0 && upper[n - 1] == ':') --n;
    upper[n] = '\0';

    if (strcmp(upper, "NUL") == 0) return "/dev/null";
    if (strcmp(upper, "CON") == 0) return "/dev/tty";
    if (strcmp(upper, "AUX") == 0 || strcmp(upper, "COM1") == 0)
        return getenv_or("KORVAN_AUX", "/dev/ttyS0");
    if (strcmp(upper, "PRN") == 0 || strcmp(upper, "LPT1") == 0)
        return getenv_or("KORVAN_PRN", "/dev/lp0");
    return nullptr;
}

int host_open_input(const char *name) {
    const char *device = host_device_path(name);
    return device != nullptr ? open_device(device, O_RDONLY)
                             : open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

int host_open_output(const char *name) {
    const char *device = host_device_path(name);
    return device != nullptr ? open_device(device, O_WRONLY)
                             : open(name, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
}

bool host_same_file(int handle, int other) {
    struct stat a, b;
    return fstat(handle, &a) == 0 && fstat(other, &b) == 0 && S_ISREG(a.st_mode) &&
           S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool host_empty_file(int handle) {
    return !host_is_regular_file(handle) || ftruncate(handle, 0) == 0;
}

long host_read(int handle, uint8_t *bytes, size_t count) {
    ssize_t got;
    while ((got = read(handle, bytes, count)) < 0 && errno == EINTR) {
    }
    return got;
}

bool host_write(int handle, const uint8_t *bytes, size_t count) {
    while (count > 0) {
        ssize_t put = write(handle, bytes, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += put;
        count -= static_cast<size_t>(put);
    }
    return true;
}

bool host_close(int handle) { return close(handle) == 0; }

int host_writer_start(int handle, uint8_t *const blocks[WRITER_BLOCKS]) {
    // Devices are written at once.
    struct stat st;
    if (fstat(handle, &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return -1;
    pthread_mutex_lock(&writer_lock);
    int found = -1;
    for (int i = 0; i < WRITER_USERS && found < 0; ++i) {
        WriterUser &user = writer_users[i];
        if (user.active) continue;
        user = WriterUser{true, handle, {}, 0, 0, false, 0};
        std::copy(blocks, blocks + WRITER_BLOCKS, user.blocks);
        found = i;
    }
    pthread_mutex_unlock(&writer_lock);
    return found;
}

int host_writer_start_stdout(uint8_t *const blocks[WRITER_BLOCKS]) {
    return host_writer_start(STDOUT_FILENO, blocks);
}

uint8_t *host_writer_put(int number, size_t count) {
    WriterUser &user = writer_users[number];
    if (!writer_running && !start_writer_thread()) {
        // Written here and now; a failure is remembered as the thread's are.
        if (!user.failed && !host_write(user.handle, user.blocks[user.filling], count)) {
            user.failed = true;
            user.error = errno;
        }
        if (user.failed) {
            errno = user.error;
            return nullptr;
        }
        user.filling = (user.filling + 1) % WRITER_BLOCKS;
        return user.blocks[user.filling];
    }
    pthread_mutex_lock(&writer_lock);
    if (user.failed) {
        errno = user.error;
        pthread_mutex_unlock(&writer_lock);
        return nullptr;
    }
    writer_jobs[(jobs_first + jobs_waiting) % WRITER_JOBS] = {&user, user.blocks[user.filling],
                                                              count};
    ++jobs_waiting;
    ++user.handed_over;
    pthread_cond_signal(&writer_has_work);
    // The blocks are filled in turn, so the next one is free once fewer than
    // all of them wait.
    user.filling = (user.filling + 1) % WRITER_BLOCKS;
    while (user.handed_over == WRITER_BLOCKS) pthread_cond_wait(&writer_wrote, &writer_lock);
    uint8_t *const next = user.blocks[user.filling];
    pthread_mutex_unlock(&writer_lock);
    return next;
}

bool host_writer_end(int number, size_t count) {
    WriterUser &user = writer_users[number];
    pthread_mutex_lock(&writer_lock);
    wait_for_jobs();
    bool ok = !user.failed;
    int error = user.error;
    pthread_mutex_unlock(&writer_lock);
    if (ok && count > 0 && !host_write(user.handle, user.blocks[user.filling], count)) {
        ok = false;
        error = errno;
    }
    pthread_mutex_lock(&writer_lock);
    user.active = false;
    bool last = true;
    for (const WriterUser &other : writer_users) last = last && !other.active;
    if (last && writer_running) writer_stopping = true;
    pthread_cond_signal(&writer_has_work);
    pthread_mutex_unlock(&writer_lock);
    if (last && writer_running) {
        pthread_join(writer_thread, nullptr);
        writer_running = false;
    }
    if (!ok) errno = error;
    return ok;
}

bool host_is_regular_file(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
}

LineSetup host_line_make_raw(int handle) {
    termios settings;
    if (tcgetattr(handle, &settings) != 0)
        return errno == ENOTTY ? LineSetup::not_terminal : LineSetup::failed;
    if (tcgetsid(handle) == getsid(0) || host_same_terminal(handle, STDOUT_FILENO) ||
        host_same_terminal(handle, STDERR_FILENO))
        return LineSetup::users_own;
    SavedLine *const line = saved_line(-1);
    if (line == nullptr) {
        errno = EMFILE;
        return LineSetup::failed;
    }
    termios raw = settings;
    // With OPOST off none of the output mappings (NL to CR NL and the like)
    // applies. The echo flags other than ECHO and ECHONL act only with ECHO.
    raw.c_oflag &= ~tcflag_t{OPOST};
    raw.c_lflag &= ~tcflag_t{ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ICANON |
                             ISIG | IEXTEN};
    raw.c_iflag &= ~tcflag_t{INLCR | IGNCR | ICRNL};
    line->settings = settings;
    catch_stop_signals();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    line->handle = handle;
    if (tcsetattr(handle, TCSANOW, &raw) != 0) {
        const int reason = errno;
        line->handle = -1;
        errno = reason;
        return LineSetup::failed;
    }
    return LineSetup::made_raw;
}

bool host_line_restore(int handle) {
    SavedLine *const line = saved_line(handle);
    if (line == nullptr) return true;
    int drained;
    while ((drained = tcdrain(handle)) != 0 && errno == EINTR) {
    }
    const int reason = errno;
    const bool restored = tcsetattr(handle, TCSANOW, &line->settings) == 0;
    line->handle = -1;
    if (drained != 0) errno = reason;
    return drained == 0 && restored;
}

bool host_same_terminal(int handle, int other) {
    const long long number = terminal_number(handle);
    return number >= 0 && number == terminal_number(other);
}

bool host_on_stderr_terminal(int handle) { return host_same_terminal(handle, STDERR_FILENO); }

long long host_clock_ns() { return monotonic_ns(); }

timespec host_timespec(long long ns) {
    return {static_cast<time_t>(ns / SECOND_NS), static_cast<long>(ns % SECOND_NS)};
}

void host_wait_until(long long deadline_ns) {
    const long long wake = deadline_ns - wake_lead_ns;
    if (monotonic_ns() < wake) {
        const timespec at = host_timespec(wake);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        note_wake_up(monotonic_ns() - wake);
    }
    while (monotonic_ns() < deadline_ns) {
    }
}

long long host_file_size(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
}

bool host_stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool host_stdout_shares_stderr_terminal() { return host_on_stderr_terminal(STDOUT_FILENO); }

bool host_status_line_open() {
    if (isatty(STDERR_FILENO) != 1) return false;
    constexpr int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    status_fd = open("/proc/self/fd/2", flags);
    char name[256];
    if (status_fd < 0 && ttyname_r(STDERR_FILENO, name, sizeof name) == 0)
        status_fd = open(name, flags); // without /proc
    status_shown = 0;
    if (status_fd >= 0) catch_stop_signals();
    return status_fd >= 0;
}

void host_status_line_show(const char *text) {
    if (status_fd < 0) return;
    winsize size{};
    size_t width = 200; // the line and the blanks that cover a longer one fit in 512
    // The last column stays free, so that no terminal wraps the line: on a
    // one-column terminal nothing is left.
    if (ioctl(status_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_col - 1u < width)
        width = size.ws_col - 1u;
    char line[512];
    size_t n = 0;
    line[n++] = '\r';
    for (; *text != '\0' && n <= width; ++text) line[n++] = *text;
    const size_t length = n - 1;
    n += blank_status(line + n, length, false);
    write_status(line, n);
    status_shown = length;
}

void host_status_line_close() {
    erase_status_line();
    if (status_fd >= 0) close(status_fd);
    status_fd = -1;
}

bool host_write_stdout(const char *bytes, size_t count) {
    return host_write(STDOUT_FILENO, reinterpret_cast<const uint8_t *>(bytes), count);
}

void report_error(const char *what) { report_problem(what, strerror(errno)); }

void report_problem(const char *what, const char *reason) {
    wait_for_writer(); // what was written before the diagnostic stays before it
    erase_status_line();
    // The line is built first and written at once, so that lines from two
    // processes on one terminal cannot interleave; what does not fit is cut.
    static uint8_t line[8192];
    size_t length = 0;
    for (const char *part : {"korvan: ", what, ": ", reason}) {
        const size_t room = sizeof line - 1 - length;
        const size_t size = strlen(part) < room ? strlen(part) : room;
        std::copy_n(part, size, line + length);
        length += size;
    }
    line[length++] = '\n';
    host_write(STDERR_FILENO, line, length);
}
