/*
 * Counts the heap allocations one thread makes between AllocationCounter::start() and stop() by
 * replacing the C allocation functions, each of which notes the call and then hands it to glibc's
 * own entry points. The flag, the thread handle and the counter are shared by the replacements and
 * the two calls, so start() must come before the measured code and stop() after it. Frees are
 * never counted, and a build with the macro at 0 replaces nothing.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <pthread.h>

#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__) || ! defined (__GLIBC__)
 #define TALV_COUNT_ALLOCATIONS 0
#else
 #define TALV_COUNT_ALLOCATIONS 1
#endif

namespace
{
    std::atomic<bool> counting { false };
    pthread_t countingThread {};
    std::atomic<long> allocations { 0 };

    // Unused where the allocation functions are not replaced (sanitizer builds).
    [[maybe_unused]] void noteAllocation() noexcept
    {
        // The cheap flag test comes first. Allocations from any thread other than the one that
        // called start() are ignored, so background threads do not inflate the count.
        if (counting.load (std::memory_order_relaxed) && pthread_equal (pthread_self(), countingThread))
            allocations.fetch_add (1, std::memory_order_relaxed);
    }
}

namespace AllocationCounter
{
    bool isAvailable() noexcept   { return TALV_COUNT_ALLOCATIONS != 0; }

    void start() noexcept
    {
        allocations = 0;
        // The thread is recorded before counting is switched on, so a new run never counts against
        // the previous run's thread.
        countingThread = pthread_self();
        counting = true;
    }

    long stop() noexcept
    {
        // Counting is switched off before the total is read, so allocations after stop() cannot
        // change the returned number.
        counting = false;
        return allocations.load();
    }
}

#if TALV_COUNT_ALLOCATIONS
// The C library's allocator under its own names; the replacements below count
// and then pass every call on to it, so memory from either side can be freed by the other.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        // Every realloc counts as one allocation, whether it grows, shrinks or frees the block.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        noteAllocation();

        // The alignment must be a power of two no smaller than a pointer. For example, 24 fails
        // because 24 & 23 is 16, so EINVAL is returned without allocating, though the call was
        // already counted.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        auto* memory = __libc_memalign (alignment, size);

        // A null result for size 0 is not an error: 0 is returned and *result is set to null.
        if (memory == nullptr && size != 0)
            return ENOMEM;

        *result = memory;
        return 0;
    }

    void free (void* pointer) noexcept
    {
        // Frees are passed on uncounted.
        __libc_free (pointer);
    }
}
#endif
