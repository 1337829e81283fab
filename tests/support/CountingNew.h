// Counts every global operator new of a program, for tests and benchmarks that
// check a hot path does not allocate. Replaces the global new/delete pair, so
// include it in exactly one source file of a test or benchmark binary.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace kel::test {
inline std::atomic<long> g_allocations{0};  ///< operator new calls so far
inline std::atomic<long> g_bytes{0};        ///< bytes asked for so far
} // namespace kel::test

// GCC cannot see that these replace the global pair and warns about malloc/free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    kel::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
    kel::test::g_bytes.fetch_add(long(n), std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The nothrow form too (std::stable_sort's buffer uses it): left to the
// runtime, it would allocate with the runtime's own new, and the free() below
// would then release memory that malloc never gave out.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    kel::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
    kel::test::g_bytes.fetch_add(long(n), std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
