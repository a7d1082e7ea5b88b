#pragma once

/** Counts the heap allocations that the calling thread makes between start()
    and stop(): every malloc, calloc, realloc and aligned allocation, and so
    every operator new, which allocates through malloc. The test program
    replaces the C allocation functions with counting ones that pass on to the
    C library's own allocator; other threads are not counted.

    Sanitizer builds bring their own allocator, so there nothing is replaced
    and isAvailable() is false.
*/
namespace AllocationCounter
{
    bool isAvailable() noexcept;
    void start() noexcept;
    long stop() noexcept;
}
