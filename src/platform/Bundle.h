#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// The application's bundle: its information dictionary (the Info.plist configured by the
// build) and its folders, found relative to the executable:
//   <prefix>/bin/tamsel                       the executable
//   <prefix>/share/tamsel/                    resources, Info.plist among them
//   <prefix>/lib/tamsel/TypePlugIns/          the built-in type plug-ins
class Bundle
{
public:
    // The identifier used when the Info.plist is missing, damaged or names none (logged).
    static inline const QString BuiltInIdentifier = QStringLiteral("com.quillmarsh.Tamsel");

    // The bundle of the running program; its information dictionary is read once.
    static Bundle *mainBundle();

    // A bundle rooted at `prefix` (the folder holding bin/, lib/ and share/).
    explicit Bundle(const QString &prefix);

    QString bundleIdentifier() const; // "CFBundleIdentifier", else BuiltInIdentifier
    QString shortVersionString() const; // "CFBundleShortVersionString"
    QVariant objectForInfoDictionaryKey(const QString &key) const;
    QVariantMap infoDictionary() const { return m_info; }

    QString prefixPath() const { return m_prefix; }
    QString resourcePath() const; // <prefix>/share/tamsel
    QString builtInPlugInsPath() const; // <prefix>/lib/tamsel/TypePlugIns
    // A resource file's path, or an empty string when it does not exist.
    QString pathForResource(const QString &name, const QString &extension) const;

private:
    QString m_prefix;
    QVariantMap m_info;
};

} // namespace platform
