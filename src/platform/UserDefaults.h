#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

// The user's application settings, typed, in an XML property list
// ($XDG_CONFIG_HOME/Tamsel/defaults.plist, mode 0600 in a folder made 0700, written atomically on
// every change). Thread-safe.
//
// A typed getter answers the stored value when it has the getter's type, else the registered
// default when that has it, else the original's defaults: NO, 0, 0.0, a null string, an empty
// list or map. A value of another type therefore answers as an absent one would: boolForKey on
// the string "YES" or on the integer 1 is NO (booleans are never read from strings or numbers),
// integerForKey on a real is 0; only doubleForKey also takes an integer.
//
// A file that cannot be read as a dictionary on loading is logged with a "Warning: " line and
// copied beside itself as defaults.plist.damaged before anything replaces it; the settings then
// start empty. A file that exists but cannot be read at all (permissions, not a regular file,
// too large) is logged the same way and never written over: the settings start empty, and
// changes stay in memory for this run (the setters answer false with the error).
class UserDefaults
{
public:
    static UserDefaults *standardUserDefaults();
    // The file behind standardUserDefaults().
    static QString standardFilePath();

    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QString filePath() const;

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    QString stringForKey(const QString &key) const; // null QString when absent or not a string
    QByteArray dataForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;

    // Stores a property-list value (an invalid QVariant removes the key) and writes the file.
    // The value is kept as it reads back from the file (integers as qint64, reals as double,
    // dates in UTC to the second), so that this run sees what the next one will.
    // False, with the error, when the key or the value is not a property list: nothing changes.
    // False, with the error, when the file cannot be written: the value stays set in memory for
    // this run.
    bool setObject(const QVariant &value, const QString &key, Error *error = nullptr);
    bool setBool(bool value, const QString &key, Error *error = nullptr);
    bool setInteger(qint64 value, const QString &key, Error *error = nullptr);
    bool setDouble(double value, const QString &key, Error *error = nullptr);
    bool removeObject(const QString &key, Error *error = nullptr);

    // Defaults answered for keys that have no stored value; never written to the file.
    void registerDefaults(const QVariantMap &defaults);

    // Reads the file again (values set by this process are replaced by the file's). A missing
    // file is empty settings; a damaged or unreadable one is handled as on loading and answers
    // false.
    bool reload(Error *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
