#include "presets/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMs)
{
    // Read access is all a lock needs. flock() locks belong to the open file, not to the process,
    // which is what makes two instances in one process exclude each other.
    descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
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
