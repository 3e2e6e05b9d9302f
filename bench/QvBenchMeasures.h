#pragma once
#include <cstdint>

// What the benchmark programs measure besides time: the process's CPU seconds and its
// heap as the C library's allocator sees it (operator new, the C library's and Qt's calls
// alike). A build with the address sanitizer keeps the sanitizer's own allocator: there
// the heap is not counted and every heap figure reads 0.

// Seconds of CPU time the process has used, its threads together.
double processCpuSeconds();
// Seconds of a steady clock, for the wall time of work split over threads.
double wallSeconds();
// The most bytes the process has held resident at once.
double peakResidentBytes();

// Whether this build counts the heap.
bool heapCounted();
// Allocations made so far.
std::uint64_t heapAllocations();
// Bytes allocated and not yet freed.
std::int64_t heapLiveBytes();
// The most bytes live at once since the last call of markHeapPeak.
std::int64_t heapPeakBytes();
// Starts a new peak at the bytes live now.
void markHeapPeak();
