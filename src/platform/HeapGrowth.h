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

// Whether the user's environment chooses the allocator's setting `name` (such as
// "glibc.malloc.top_pad") itself: in `tunables` (the value of GLIBC_TUNABLES), or through the
// setting's own variable (`variableSet`, MALLOC_TOP_PAD_ for the top pad).
bool userChooses(QByteArrayView tunables, QByteArrayView name, bool variableSet);
bool userChoosesTopPad(QByteArrayView tunables, bool topPadVariableSet);

// Called at the start of main(), after the huge pages' restart: sets the top pad to kTopPad
// unless the user chooses it. True when it was set.
bool growInLargeSteps();

// glibc gives each thread that allocates while the others hold their arenas one of its own, up to
// eight per processor: the program's pool threads (the load's readers, the list's sorts and
// filters) came to a dozen arenas, each keeping resident what its thread freed. At most four
// (the load reads in four parts) hold a library of a million items in 430 MB at idle instead of
// 490, and open it as fast.
constexpr int kArenas = 4;

// Called at the start of main(), before any thread: limits the arenas to kArenas unless the user
// chooses their number (glibc.malloc.arena_max, MALLOC_ARENA_MAX). True when it was limited.
bool limitArenas();

// Gives the memory that the heap holds free back to the system. A large library's opening frees
// its reading's temporaries between the items that stay, where the heap keeps them resident: a
// few dozen megabytes at a million items.
void returnFreeMemory();

} // namespace platform::HeapGrowth
