#pragma once

// The C library's allocator backs its heap with transparent huge pages when the process
// starts with the tunable "glibc.malloc.hugetlb=1" in GLIBC_TUNABLES. A drawing of a
// million objects holds about a gigabyte: with 4 KB pages that is a quarter of a million
// page faults, each dear on a virtual machine; with 2 MB pages, a few hundred. The window
// program and the benchmarks that stand in for it run so; the report program, which mostly
// reads small drawings, does not.

// Whether the environment already decides the heap's pages (the tunable given, either way).
bool hugePageHeapDecided();
// Adds the tunable to the environment, keeping any others, unless it is decided: the
// programs this process starts from now on get the heap of huge pages.
void askHugePageHeapForStartedPrograms();
// Replaces this process by the same program with the same arguments and the tunable
// added, unless it is decided; returns (with the environment as it was) only when the
// program cannot be started again.
void restartWithHugePageHeap(char** argv);
