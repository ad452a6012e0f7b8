// Preloaded into a program under test (LD_PRELOAD), this makes every thread
// fail to start, as it does when the system has no room for another: the
// program must then do its work on the one thread it has.
#include <cerrno>
#include <pthread.h>

extern "C" int pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) {
    return EAGAIN;
}
