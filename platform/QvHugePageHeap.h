#pragma once

// The C library's allocator backs its heap with transparent huge pages when the process
// starts with the tunable "glibc.malloc.hugetlb=1" in GLIBC_TUNABLES. A drawing of a
// million objects holds about a gigabyte: with 4 KB pages that is a quarter of a million
// page faults, each dear on a virtual machine; with 2 MB pages, a few hundred. The window
// program and the benchmarks that stand in for it run so, and so does the report program on
// a large drawing file; on a small one, which would pay more for a second start than it
// saves, it advises its heap itself instead.

#include <cstddef>

// The size of a transparent huge page.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// Private anonymous memory of length bytes (a multiple of the huge page size) aligned to a
// huge page and advised to be huge, so that the kernel gives it two megabytes a fault;
// without huge pages it still works page by page. Null when the memory is not there;
// released with munmap.
void* mapHugePageAligned(std::size_t length);

// Whether the environment already decides the heap's pages (the tunable given, either way).
bool hugePageHeapDecided();
// Adds the tunable to the environment, keeping any others, unless it is decided: the
// programs this process starts from now on get the heap of huge pages.
void askHugePageHeapForStartedPrograms();
// Replaces this process by the same program with the same arguments and the tunable
// added, unless it is decided; returns (with the environment as it was) only when the
// program cannot be started again.
void restartWithHugePageHeap(char** argv);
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
// Starts the thread, once: from then on the heap is reserved a long reach ahead of its
// use, and the thread keeps what is reserved faulted in. For the programs that read large
// drawings; while the heap does not grow, the thread sleeps and looks less and less often.
void warmHeapAhead();
// Asks the thread to fault in length bytes from start, private anonymous pages of the
// caller's that stay mapped. Nothing happens when the thread was not started.
void warmPagesAhead(void* start, std::size_t length);
