#pragma once

// The C library's allocator backs its heap with transparent huge pages when the process
// starts with the tunable "glibc.malloc.hugetlb=1" in GLIBC_TUNABLES, or when the process
// advises the heap itself. A drawing of a million objects holds about a gigabyte: with
// 4 KB pages that is a quarter of a million page faults, each dear on a virtual machine;
// with 2 MB pages, a few hundred. The window program and the benchmarks that stand in for
// it advise their heap as it grows (a start of the program again with the tunable would
// cost a second load of its libraries); so does the report program on a large drawing file,
// and on a small one it advises the heap once.

#include <cstddef>

// The size of a transparent huge page.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;
// What the heap keeps reserved beyond its blocks while the warming thread runs, which
// faults it in ahead of its use: a few huge pages, as far as the thread needs to stay
// ahead of a drawing's read, and little enough that what the program never uses of it
// costs little.
inline constexpr std::size_t kHeapReserve = std::size_t(8) << 20;

// Private anonymous memory of length bytes (a multiple of the huge page size) aligned to a
// huge page and advised to be huge, so that the kernel gives it two megabytes a fault;
// without huge pages it still works page by page. Null when the memory is not there;
// released with munmap.
void* mapHugePageAligned(std::size_t length);

// Whether the environment already decides the heap's pages (the tunable given, either way).
bool hugePageHeapDecided();
// Backs the heap with huge pages from here on without starting again, unless the
// environment decided it: the heap is reserved a long reach ahead, blocks up to that
// reach come from it rather than from mappings of their own, and its whole huge pages are
// advised. The first touch of each then costs one fault for two megabytes.
void adviseHugePageHeap();

// Pages faulted in ahead of their first use, on a thread of their own: on a virtual
// machine the kernel takes about a millisecond to clear a huge page at its first touch,
// and a drawing of a million objects touches several hundred. The thread faults a page in
// as a first write would, without writing: a page already there is left as it is, so the
// memory holds the same whichever thread comes first.
//
// Starts the thread, once: from then on the heap, which every thread allocates from, is
// reserved ahead of its use (kHeapReserve), and the thread keeps what is reserved faulted
// in; unless the environment decided the heap's pages, the heap is advised
// (adviseHugePageHeap) and so is each stretch it grows by, before the thread faults it
// in. For the programs that read large drawings; while the heap does not grow, the
// thread sleeps and looks less and less often.
void warmHeapAhead();
// Asks the thread to fault in length bytes from start, private anonymous pages of the
// caller's that stay mapped. Nothing happens when the thread was not started.
void warmPagesAhead(void* start, std::size_t length);
