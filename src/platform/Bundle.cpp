#include "platform/Bundle.h"

#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

const QString IdentifierKey = QStringLiteral("CFBundleIdentifier");
const QString ShortVersionKey = QStringLiteral("CFBundleShortVersionString");

// The folder holding bin/: from the application object when there is one, else from the
// executable's own link, so that code running before the QCoreApplication still finds it.
QString runningPrefix()
{
    QString binFolder;
    if (QCoreApplication::instance()) {
        binFolder = QCoreApplication::applicationDirPath();
    } else {
        binFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        binFolder = QFileInfo(binFolder).absolutePath();
    }
    return QDir::cleanPath(binFolder + u"/..");
}

} // namespace

Bundle *Bundle::mainBundle()
{
    static Bundle bundle(runningPrefix());
    return &bundle;
}

Bundle::Bundle(const QString &prefix) : m_prefix(QDir::cleanPath(prefix))
{
    const QString path = resourcePath() + u"/Info.plist";
    Error error;
    // An installation may keep its resources as links (a package that shares files).
    const QVariant info
        = PropertyList::readFile(path, &error, nullptr, PropertyList::Links::Follow);
    if (info.typeId() == QMetaType::QVariantMap) {
        m_info = info.toMap();
    } else if (info.isValid()) {
        QLM_ERROR(u"The information dictionary " + path + u" is not a dictionary");
    } else {
        QLM_ERROR(u"Could not read the information dictionary " + path + u": "
                  + error.description());
    }
    if (m_info.value(IdentifierKey).toString().isEmpty()) {
        QLM_WARNING(u"The information dictionary names no " + IdentifierKey + u"; using "
                    + BuiltInIdentifier);
    }
}

QString Bundle::bundleIdentifier() const
{
    // The single-instance rule and the settings folders hang on the identifier, so a damaged
    // Info.plist must not leave the program without one.
    const QString identifier = m_info.value(IdentifierKey).toString();
    return identifier.isEmpty() ? BuiltInIdentifier : identifier;
}

QString Bundle::shortVersionString() const
{
    return m_info.value(ShortVersionKey).toString();
}

QVariant Bundle::objectForInfoDictionaryKey(const QString &key) const
{
    return m_info.value(key);
}

QString Bundle::resourcePath() const
{
    return m_prefix + u"/share/tamsel";
}

QString Bundle::builtInPlugInsPath() const
{
    return m_prefix + u"/lib/tamsel/TypePlugIns";
}

QString Bundle::pathForResource(const QString &name, const QString &extension) const
{
    if (name.isEmpty()) {
        return {};
    }
    QString fileName = name;
    if (!extension.isEmpty()) {
        fileName += extension.startsWith(u'.') ? extension : u'.' + extension;
    }
    const QString path = QDir::cleanPath(resourcePath() + u'/' + fileName);
    // A name with ".." components must not reach outside the resources.
    if (!path.startsWith(resourcePath() + u'/')) {
        return {};
    }
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace platform
