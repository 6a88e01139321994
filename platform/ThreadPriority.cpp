/*
 * Reads and sets the nice value of the calling kernel thread by its id.
 */
#include "ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
id_t ThisThreadId() { return static_cast<id_t>(syscall(SYS_gettid)); }
}  // namespace

int ThisThreadNice()
{
    // -1 is a valid nice value, so only errno tells failure.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, ThisThreadId());
    return errno ? 0 : nice;
}

void LowerThisThreadPriority()
{
    if (ThisThreadNice() >= kBackgroundNice) return;
    // Raising one's own nice value needs no privilege.
    setpriority(PRIO_PROCESS, ThisThreadId(), kBackgroundNice);
}
