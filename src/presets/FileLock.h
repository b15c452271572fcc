#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock on a lock file, held from construction to destruction when it could be had.
// The lock is advisory: it binds everyone who takes a lock on the same file, in any process, and
// two locks taken in one process exclude each other just as locks in two processes do. Since it
// belongs to the file itself, every path that reaches the file (a symbolic link on the way
// included) takes the same lock. The file is created when missing (readable by everyone, as it
// holds nothing) and never removed: removing it would let a taker still waiting on the old file
// and a new taker of a new file both hold "the" lock.
class ScopedFileLock
{
public:
    // Waits up to `timeoutMs` for the lock. A file that cannot be opened or created, anything but
    // a regular file at the path (a folder, a FIFO, a socket), a file system without locks, or a
    // lock not had in time leaves it not held.
    ScopedFileLock (const juce::File& lockFile, int timeoutMs);
    ~ScopedFileLock();

    bool isHeld() const noexcept { return held; }

private:
    int descriptor = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileLock)
};
