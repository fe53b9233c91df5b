#pragma once

#include <QByteArrayView>

// How the program's heap grows, and gives back what it no longer uses.
//
// A large library's load decodes its rows on several threads at once, each allocating from an
// arena of glibc's allocator of its own. glibc grows such an arena a few pages at a time, each
// step a call that holds the address space's lock while the other threads' first touches of
// fresh pages wait for it; at a million items that wait took as long as the decoding. Growing by
// 64 MB at a time makes the steps rare, and costs nothing until the memory is touched.
namespace platform::HeapGrowth {

constexpr int kTopPad = 64 * 1024 * 1024;

// Whether the user's environment chooses the allocator's top pad itself: glibc.malloc.top_pad in
// `tunables` (the value of GLIBC_TUNABLES), or the variable MALLOC_TOP_PAD_ (`topPadVariableSet`).
bool userChoosesTopPad(QByteArrayView tunables, bool topPadVariableSet);

// Called at the start of main(), after the huge pages' restart: sets the top pad to kTopPad
// unless the user chooses it. True when it was set.
bool growInLargeSteps();

// Gives the memory that the heap holds free back to the system. A large library's opening frees
// its reading's temporaries between the items that stay, where the heap keeps them resident: a
// few dozen megabytes at a million items.
void returnFreeMemory();

} // namespace platform::HeapGrowth
