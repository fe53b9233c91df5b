#include "platform/UserDefaults.h"

#include "platform/Log.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <limits>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr int FileMode = 0600;
constexpr mode_t FolderMode = 0700;

QString damagedCopyPath(const QString &path)
{
    return path + u".damaged";
}

bool isInteger(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // An integer beyond INT64_MAX has no qint64 answer; it counts as another type.
        return value.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
    default:
        return false;
    }
}

bool isReal(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool hasType(const QVariant &value, int type)
{
    return value.metaType().id() == type;
}

} // namespace

struct UserDefaults::Private
{
    QString filePath;
    mutable QMutex mutex;
    QVariantMap values;
    QVariantMap registered;
    // The content of a damaged file that could not be copied aside yet; no write may replace
    // the file until it is.
    QByteArray damagedContent;
    bool damagedCopyPending = false;
    // The file exists but could not be read: no write may replace it.
    bool unreadable = false;

    bool load(Error *error);
    bool keepDamagedCopy(Error *error);
    bool makeFolder(Error *error) const;
    bool save(Error *error);
    QVariant lookup(const QString &key, const std::function<bool(const QVariant &)> &accepts) const;
};

bool UserDefaults::Private::load(Error *error)
{
    values.clear();
    unreadable = false;
    QFile file(filePath);
    if (!file.exists()) {
        return true;
    }
    // Never opened unless it is a regular file: a FIFO would block the launch until a writer
    // came. Bounded by its size, so that the whole file is read or none of it: a damaged copy
    // must be all of it.
    const QFileInfo info(filePath);
    QString reason;
    QByteArray content;
    if (!info.isFile()) {
        reason = QStringLiteral("it is not a regular file");
    } else if (info.size() > PropertyList::MaximumFileSize) {
        reason = u"it is larger than " + QString::number(PropertyList::MaximumFileSize) + u" bytes";
    } else if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            reason = file.errorString();
        }
    }
    if (!reason.isEmpty()) {
        // What could not be read may hold every setting (a file left to another user by a run
        // under sudo, a disk error): it is never written over, and this run keeps its changes
        // in memory. A reload once the file can be read again brings them all back.
        unreadable = true;
        QLM_WARNING(u"The user defaults file \"" + filePath + u"\" cannot be read (" + reason
                    + u"); it is left as it is, and changes are kept for this run only.");
        setError(error, Error{ErrorDomain::Platform, PropertyList::FileError, reason, {}});
        return false;
    }

    Error failure;
    QVariant value = PropertyList::read(content, &failure);
    if (value.isValid() && !hasType(value, QMetaType::QVariantMap)) {
        failure = Error{ErrorDomain::Platform,
                        PropertyList::MalformedError,
                        QStringLiteral("its root is not a dictionary"),
                        {}};
        value = QVariant();
    }
    if (value.isValid()) {
        values = value.toMap();
        return true;
    }
    damagedContent = content;
    damagedCopyPending = true;
    Error copyFailure;
    QString outcome;
    if (keepDamagedCopy(&copyFailure)) {
        outcome
            = u"it is kept as \"" + damagedCopyPath(filePath) + u"\" and the defaults start empty";
    } else {
        outcome = u"it could not be kept aside (" + copyFailure.message
            + u"), so it is not replaced; the defaults start empty";
    }
    QLM_WARNING(u"The user defaults file \"" + filePath + u"\" is damaged (" + failure.message
                + u"); " + outcome + u'.');
    setError(error, failure);
    return false;
}

bool UserDefaults::Private::keepDamagedCopy(Error *error)
{
    if (!damagedCopyPending) {
        return true;
    }
    if (!PropertyList::writeDataAtomically(damagedCopyPath(filePath), damagedContent, error,
                                           FileMode, PropertyList::Links::Follow)) {
        return false;
    }
    damagedCopyPending = false;
    damagedContent.clear();
    return true;
}

bool UserDefaults::Private::makeFolder(Error *error) const
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QFileInfo(folder).isDir()) {
        return true;
    }
    // Only the folder we make is made private; the folders above it are the user's.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(QFile::encodeName(folder).constData(), FolderMode) != 0 && errno != EEXIST) {
        setError(error, posixError(errno, u"mkdir " + folder));
        return false;
    }
    return true;
}

bool UserDefaults::Private::save(Error *error)
{
    if (unreadable) {
        setError(error,
                 Error{ErrorDomain::Platform,
                       PropertyList::FileError,
                       u"The user defaults file \"" + filePath
                           + u"\" could not be read, so it is not written over; the "
                             u"change is kept for this run.",
                       {}});
        return false;
    }
    if (!keepDamagedCopy(error) || !makeFolder(error)) {
        return false;
    }
    // The user's own settings file may be a link into a folder of dotfiles: it is written where
    // the link leads, as before.
    return PropertyList::writeFile(filePath, values, error, FileMode, PropertyList::Links::Follow);
}

QVariant UserDefaults::Private::lookup(const QString &key,
                                       const std::function<bool(const QVariant &)> &accepts) const
{
    QMutexLocker locker(&mutex);
    if (const auto it = values.constFind(key); it != values.cend() && accepts(*it)) {
        return *it;
    }
    if (const auto it = registered.constFind(key); it != registered.cend() && accepts(*it)) {
        return *it;
    }
    return {};
}

UserDefaults *UserDefaults::standardUserDefaults()
{
    // Never destroyed, so that code running at exit can still read settings.
    static UserDefaults *const instance = new UserDefaults(standardFilePath());
    return instance;
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Tamsel/defaults.plist";
}

UserDefaults::UserDefaults(const QString &filePath) : d(std::make_unique<Private>())
{
    d->filePath = filePath;
    QMutexLocker locker(&d->mutex);
    d->load(nullptr);
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::filePath() const
{
    return d->filePath;
}

QVariant UserDefaults::objectForKey(const QString &key) const
{
    return d->lookup(key, [](const QVariant &) { return true; });
}

bool UserDefaults::boolForKey(const QString &key) const
{
    return d->lookup(key, [](const QVariant &v) { return hasType(v, QMetaType::Bool); }).toBool();
}

qint64 UserDefaults::integerForKey(const QString &key) const
{
    return d->lookup(key, isInteger).toLongLong();
}

double UserDefaults::doubleForKey(const QString &key) const
{
    return d->lookup(key, [](const QVariant &v) { return isReal(v) || isInteger(v); }).toDouble();
}

QString UserDefaults::stringForKey(const QString &key) const
{
    return d->lookup(key, [](const QVariant &v) { return hasType(v, QMetaType::QString); })
        .toString();
}

QByteArray UserDefaults::dataForKey(const QString &key) const
{
    return d->lookup(key, [](const QVariant &v) { return hasType(v, QMetaType::QByteArray); })
        .toByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString &key) const
{
    return d
        ->lookup(key,
                 [](const QVariant &v) {
                     return hasType(v, QMetaType::QVariantList)
                         || hasType(v, QMetaType::QStringList);
                 })
        .toList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const
{
    return d->lookup(key, [](const QVariant &v) { return hasType(v, QMetaType::QVariantMap); })
        .toMap();
}

bool UserDefaults::setObject(const QVariant &value, const QString &key, Error *error)
{
    if (!value.isValid()) {
        return removeObject(key, error);
    }
    // Going through the codec checks the key and the value and gives the value the types it
    // will have when the file is read again.
    const QByteArray xml = PropertyList::writeXml(QVariantMap{{key, value}}, error);
    if (xml.isEmpty()) {
        return false;
    }
    const QVariant stored = PropertyList::readXml(xml, error).toMap().value(key);
    if (!stored.isValid()) {
        return false;
    }
    QMutexLocker locker(&d->mutex);
    d->values.insert(key, stored);
    return d->save(error);
}

bool UserDefaults::setBool(bool value, const QString &key, Error *error)
{
    return setObject(QVariant(value), key, error);
}

bool UserDefaults::setInteger(qint64 value, const QString &key, Error *error)
{
    return setObject(QVariant(value), key, error);
}

bool UserDefaults::setDouble(double value, const QString &key, Error *error)
{
    return setObject(QVariant(value), key, error);
}

bool UserDefaults::removeObject(const QString &key, Error *error)
{
    QMutexLocker locker(&d->mutex);
    if (d->values.remove(key) == 0) {
        return true;
    }
    return d->save(error);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker locker(&d->mutex);
    d->registered.insert(defaults);
}

bool UserDefaults::reload(Error *error)
{
    QMutexLocker locker(&d->mutex);
    return d->load(error);
}

} // namespace platform
