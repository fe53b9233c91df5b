/*
 * Checks how a Bundle finds its prefix folder, reads share/tamsel/Info.plist below it and looks up
 * resources there. One test uses the shared main bundle of the running program; the others build
 * small prefix folders, construct a Bundle on them and compare its answers. The log capture has to
 * exist before the Bundle is constructed, because the messages checked come from reading the
 * property list at that point.
 */
#include "platform/Bundle.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using platform::Bundle;

namespace {

// A prefix folder of this test's own, with share/tamsel/Info.plist holding `info` (none when
// `info` is null).
QString makePrefix(const QString &name, const char *info)
{
    const QString prefix = testsupport::processTemporaryFolder() + u"/bundles/" + name;
    // Cases reuse the same name, so a property list left by the case before must go first, or
    // "missing" would find one.
    QDir(prefix).removeRecursively();
    QDir().mkpath(prefix + u"/share/tamsel");
    if (info) {
        QFile file(prefix + u"/share/tamsel/Info.plist");
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded and
        // the function carries on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(info);
    }
    return prefix;
}

const char *const PlistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n";

// Wraps the body in the XML head and the closing tag, so callers give just the top-level element,
// which need not be a dictionary.
QByteArray plist(const char *body)
{
    return QByteArray(PlistHead) + body + "\n</plist>\n";
}

} // namespace

TEST(Bundle, MainBundleReadsTheInfoPlistThatTheBuildConfigured)
{
    Bundle *bundle = Bundle::mainBundle();
    ASSERT_NE(bundle, nullptr);
    // Repeated calls must hand back the same object.
    EXPECT_EQ(bundle, Bundle::mainBundle());
    // The program is expected to sit one level below the prefix, as in prefix/bin.
    EXPECT_EQ(bundle->prefixPath(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/.."));
    EXPECT_EQ(bundle->bundleIdentifier(), u"com.quillmarsh.Tamsel");
    // The anchors demand exactly two numbers: "2.3" matches, "2.3.1" does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+$"))
                    .match(bundle->shortVersionString())
                    .hasMatch())
        << qPrintable(bundle->shortVersionString());
    for (const char *key :
         {"NSHumanReadableCopyright", "TamselSupportEmail", "TamselUpdateFeedURL"}) {
        EXPECT_FALSE(
            bundle->objectForInfoDictionaryKey(QString::fromLatin1(key)).toString().isEmpty())
            << key;
    }
    EXPECT_EQ(bundle->pathForResource(QStringLiteral("Info"), QStringLiteral("plist")),
              bundle->resourcePath() + u"/Info.plist");
    EXPECT_EQ(bundle->builtInPlugInsPath(), bundle->prefixPath() + u"/lib/tamsel/TypePlugIns");
}

TEST(Bundle, AnUnusableInfoPlistLeavesTheBuiltInIdentifier)
{
    struct Case
    {
        const char *name;
        QByteArray info; // empty: no file
        QString logged;
    };
    // The first three cases yield no usable dictionary, and the last yields one without an
    // identifier. All four must end with the same fallback warning besides their own message.
    const Case cases[] = {
        {"missing", {}, QStringLiteral("Could not read the information dictionary")},
        {"not a property list", "{ not xml",
         QStringLiteral("Could not read the information dictionary")},
        {"an array", plist("<array><string>x</string></array>"),
         QStringLiteral("is not a dictionary")},
        {"no identifier",
         plist("<dict><key>CFBundleShortVersionString</key><string>1.1</string></dict>"),
         QStringLiteral("names no CFBundleIdentifier")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        // An empty QByteArray still returns a non-null constData, so null has to be passed
        // explicitly to get a prefix without the file.
        const QString prefix = makePrefix(QStringLiteral("unusable"),
                                          c.info.isEmpty() ? nullptr : c.info.constData());
        const Bundle bundle(prefix);
        EXPECT_EQ(bundle.bundleIdentifier(), Bundle::BuiltInIdentifier);
        EXPECT_TRUE(log.contains(c.logged)) << qPrintable(log.lines().join(u'\n'));
        EXPECT_TRUE(
            log.contains(QStringLiteral("Warning: The information dictionary names no "
                                        "CFBundleIdentifier; using com.quillmarsh.Tamsel")));
    }
}

TEST(Bundle, ReadsItsOwnIdentifierAndFindsOnlyItsOwnResources)
{
    // The temporary byte array lives until this whole statement ends, so the pointer stays valid
    // while makePrefix writes it out.
    const QString prefix = makePrefix(
        QStringLiteral("own"),
        plist("<dict><key>CFBundleIdentifier</key><string>com.quillmarsh.Other</string>"
              "<key>CFBundleShortVersionString</key><string>2.3</string></dict>")
            .constData());
    QFile resource(prefix + u"/share/tamsel/Welcome.ui");
    ASSERT_TRUE(resource.open(QIODevice::WriteOnly));
    resource.close();
    // Lies one level above the resource folder, exactly where "../secret" with "ui" would lead. It
    // has to exist, or the empty answer below would prove nothing.
    QFile outside(prefix + u"/share/secret.ui");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    testsupport::LogCapture log;
    // No bin folder was made under this prefix, so ".." has to be removed from the text of the
    // path. A complete property list must also load without logging anything.
    const Bundle bundle(prefix + u"/bin/..");
    EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join(u'\n'));
    EXPECT_EQ(bundle.prefixPath(), prefix);
    EXPECT_EQ(bundle.bundleIdentifier(), u"com.quillmarsh.Other");
    EXPECT_EQ(bundle.shortVersionString(), u"2.3");
    EXPECT_EQ(bundle.infoDictionary().size(), 2);
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey(QStringLiteral("Absent")).isValid());

    const QString expected = prefix + u"/share/tamsel/Welcome.ui";
    // The extension may come without a dot, with one, or as part of the name when none is given;
    // all three name the same file.
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Welcome"), QStringLiteral("ui")), expected);
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Welcome"), QStringLiteral(".ui")), expected);
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Welcome.ui"), QString()), expected);
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("Missing"), QStringLiteral("ui")), QString());
    // A name that climbs out of the resource folder gets an empty path although the file exists,
    // and so does an empty name.
    EXPECT_EQ(bundle.pathForResource(QStringLiteral("../secret"), QStringLiteral("ui")), QString());
    EXPECT_EQ(bundle.pathForResource(QString(), QStringLiteral("ui")), QString());
}
