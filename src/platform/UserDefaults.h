#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

// The user's application settings, typed, in an XML property list
// ($XDG_CONFIG_HOME/Tamsel/defaults.plist, mode 0600, written atomically on every change).
// Thread-safe. Getters answer the registered default, then the original's defaults for an
// absent key or a value of another type: NO, 0, 0.0, an empty string, list or map.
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
    QString stringForKey(const QString &key) const;   // null QString when absent or not a string
    QByteArray dataForKey(const QString &key) const;
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;

    // Stores a property-list value (an invalid QVariant removes the key) and writes the file.
    // False, with the error, when the value is not a property list or the file cannot be written;
    // the value stays set in memory for this run either way.
    bool setObject(const QVariant &value, const QString &key, Error *error = nullptr);
    bool setBool(bool value, const QString &key, Error *error = nullptr);
    bool setInteger(qint64 value, const QString &key, Error *error = nullptr);
    bool setDouble(double value, const QString &key, Error *error = nullptr);
    bool removeObject(const QString &key, Error *error = nullptr);

    // Defaults answered for keys that have no stored value; never written to the file.
    void registerDefaults(const QVariantMap &defaults);

    // Reads the file again (values set by this process are replaced by the file's).
    bool reload(Error *error = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
