#pragma once

#include "storage/settings/TVKDictionaryFileFacade.h"

#include <optional>

// A library's "info.plist", shared by every installation that opens the library:
//   "name"         string    the library's display name
//   "dataVersion"  integer   version of the library's data layout; absent reads as 1 (and 1 is
//                            then written)
//   "isOpen"       boolean   true while some installation has the library open; absent: not open
//
// A value of the wrong type is damaged data: it is read with a warning as the accessors below say
// and left in the file until the next write of that key.
class TVKLibraryInfoFileFacade final : public TVKDictionaryFileFacade
{
public:
    static inline const QString kInfoFileName = QStringLiteral("info.plist");
    static inline const QString kName = QStringLiteral("name");
    static inline const QString kDataVersion = QStringLiteral("dataVersion");
    static inline const QString kIsOpen = QStringLiteral("isOpen");

    // The data version of a library whose info.plist has none (libraries of the first version).
    static constexpr quint64 kAbsentDataVersion = 1;
    // What a damaged "dataVersion" reads as: a version that no version of the program uses, so
    // that opening refuses the library ("Invalid data version") instead of guessing a layout and
    // writing data in it.
    static constexpr quint64 kUnrecognizedDataVersion = 0;

    explicit TVKLibraryInfoFileFacade(QObject *libraryWindowController);
    ~TVKLibraryInfoFileFacade() override;
    Q_DISABLE_COPY_MOVE(TVKLibraryInfoFileFacade)

    // A null QString when absent or not a string (warning).
    bool name(QString *name, platform::Error *error) const;
    // A null `name` is a broken invariant ("name expected").
    bool setName(const QString &name, platform::Error *error) const;
    // The stored name as a window title shows it: control characters (a NUL that a binary
    // info.plist of another writer can hold, which would end the title there) become U+FFFD.
    // The stored name itself is never changed by this.
    static QString displayedName(const QString &name);

    // Absent: kAbsentDataVersion, which is then written. Not a non-negative integer (a real with
    // an integral value counts as one): kUnrecognizedDataVersion, with a warning, nothing written.
    bool dataVersion(quint64 *dataVersion, platform::Error *error) const;
    bool setDataVersion(quint64 dataVersion, platform::Error *error) const;

    // Nothing when absent. A boolean, or the integer 0 or 1, is the answer; any other value is
    // damaged and reads as absent, with a warning.
    bool isOpen(std::optional<bool> *isOpen, platform::Error *error) const;
    bool setIsOpen(bool isOpen, platform::Error *error) const;
};
