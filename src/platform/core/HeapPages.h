#pragma once

#include <string>

// Filling a large scheme writes some hundreds of megabytes of fresh heap. On the virtual
// machines the program often runs on, the first write of each 4 KB page costs several
// microseconds, which made a third of the start-up of a million-object scheme. The C
// library backs its heap with 2 MB pages when its tunable says so, and it reads its
// tunables only as the process starts: so the program starts itself once more with that
// tunable added to the environment, before anything else runs, and takes the environment
// back as it was once it runs, so that the programs it starts see what it saw.
//
// A user who names glibc.malloc.hugetlb in GLIBC_TUNABLES (with any value, 0 to keep the
// small pages) is left as asked, as is a process whose heap the C library does not manage.

// The GLIBC_TUNABLES value to start again with, or "" when the process is to go on as it
// is. `current` is the variable's value, `isSet` whether it is set at all.
std::string TunablesWithLargeHeapPages(const std::string& current, bool isSet);

// Called first thing in main: replaces the process with itself under the large-page
// tunable when that is wanted and possible, else returns; in the restarted process it
// restores the environment and returns.
void RestartWithLargeHeapPages(char** argv);
