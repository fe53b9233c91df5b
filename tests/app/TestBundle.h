#pragma once

// A bundle of the tests' own, rooted in the process's folder, whose information dictionary says
// what a test needs (a version 1.2, addresses of its own).

#include "platform/Bundle.h"
#include "platform/PropertyList.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

inline std::unique_ptr<platform::Bundle> makeBundle(const QString &name, const QVariantMap &info)
{
    const QString prefix = testsupport::processTemporaryFolder() + u"/bundles/" + name;
    EXPECT_TRUE(QDir().mkpath(prefix + u"/share/tamsel"));
    EXPECT_TRUE(platform::PropertyList::writeFile(prefix + u"/share/tamsel/Info.plist",
                                                  QVariant(info), nullptr));
    return std::make_unique<platform::Bundle>(prefix);
}

// Version 1.2 with addresses and a copyright line of its own.
inline std::unique_ptr<platform::Bundle> makeVersion12Bundle()
{
    return makeBundle(
        QStringLiteral("version-1.2"),
        {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.quillmarsh.Tamsel")},
         {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.2")},
         {QStringLiteral("NSHumanReadableCopyright"), QStringLiteral("Copyright © 2031 Someone")},
         {QStringLiteral("TamselSupportEmail"), QStringLiteral("help@example.org")},
         {QStringLiteral("TamselWebsiteURL"), QStringLiteral("https://example.org/tamsel")},
         {QStringLiteral("TamselScreencastsURL"),
          QStringLiteral("https://example.org/tamsel/screencasts?from=app")}});
}

} // namespace apptest
