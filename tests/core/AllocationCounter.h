#pragma once

// Counts the heap allocations the calling thread makes while a ScopedAllocationCount lives:
// operator new and JUCE's HeapBlock both end in the C allocator, which this test program
// wraps. Other threads (JUCE's timer thread, for one) are not counted.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    long count() const;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
};
