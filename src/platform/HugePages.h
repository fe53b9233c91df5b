#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Transparent huge pages for the program's heap.
//
// A library of a million items takes several hundred megabytes, and where the system gives huge
// pages only to memory that asks for them (the "madvise" setting, common on desktops), most of
// opening such a library goes into the system's handling of the first touch of each 4 KB page.
// glibc's allocator asks for huge pages when its tunable glibc.malloc.hugetlb is 1, which it reads
// from GLIBC_TUNABLES when the program starts; so the program starts itself again once with it
// set, and then puts the variable back as it was, so that the programs it opens for the user get
// the user's own environment.
namespace platform::HugePages {

// GLIBC_TUNABLES with glibc.malloc.hugetlb=1 added to `current` (null: unset); nothing when
// `current` already sets that tunable, which stays the user's choice.
std::optional<QByteArray> tunablesWithHugePages(const QByteArray &current);

// Whether the system's setting (the text of /sys/kernel/mm/transparent_hugepage/enabled) gives
// huge pages only to memory that asks for them: with "always" the heap has them anyway, with
// "never" it cannot.
bool onlyOnRequest(QByteArrayView enabledSetting);

// Called first in main(): starts the program again with the tunable set when that helps; returns
// when it does not restart (and, in the restarted program, after restoring the environment).
void restartWithHugePagesWhereUseful(char **argv);

// The two halves of the restart. Sets the environment for it and answers true, when the system's
// `enabledSetting` gives huge pages only on request and the user has not set the tunable;
// otherwise changes nothing.
bool prepareEnvironmentForRestart(QByteArrayView enabledSetting);
// In the restarted program (or after a failed restart): the environment as the user gave it.
// False, changing nothing, in a program that was not restarted.
bool restoreEnvironmentAfterRestart();

} // namespace platform::HugePages
