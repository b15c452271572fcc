#include "presets/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Opens the lock file for reading, creating it when missing, and never waits in the open: a FIFO
// in its place would otherwise block until some writer came along. Only a regular file is kept;
// anything else is closed again and -1 returned.
int openLockFile (const char* path)
{
    // Read access is all a lock needs, so the file is made readable by everyone, whatever the
    // creator's file mode mask: a file only its creator could open (one run as another user,
    // say) would leave every other instance without the lock.
    int descriptor = ::open (path, O_RDONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor >= 0)
        ::fchmod (descriptor, 0644);
    else if (errno == EEXIST)
        descriptor = ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;

    struct stat status;
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (descriptor);
        return -1;
    }
    return descriptor;
}
} // namespace

ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMs)
{
    // flock() locks belong to the open file, not to the process, which is what makes two
    // instances in one process exclude each other.
    descriptor = openLockFile (lockFile.getFullPathName().toRawUTF8());
    if (descriptor < 0)
        return;

    const auto started = juce::Time::getMillisecondCounter();
    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        if (juce::Time::getMillisecondCounter() - started >= static_cast<juce::uint32> (timeoutMs))
            return;
        juce::Thread::sleep (1);
    }
}

ScopedFileLock::~ScopedFileLock()
{
    // Closing the file releases its lock.
    if (descriptor >= 0)
        ::close (descriptor);
}
