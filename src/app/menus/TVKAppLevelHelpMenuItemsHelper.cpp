/*
 * Answers Help menu actions by showing the welcome window or handing a URL to the system. The
 * addresses come from the bundle's info dictionary and are read at each call, so changing one
 * needs no change here.
 */
#include "app/menus/TVKAppLevelHelpMenuItemsHelper.h"

#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "platform/Bundle.h"
#include "platform/widgets/Workspace.h"

namespace {

// Null stands for the main bundle, which is what the menu actions use; passing another bundle lets
// the URL functions be tried with different values.
const platform::Bundle *bundleOrMain(const platform::Bundle *bundle)
{
    return bundle ? bundle : platform::Bundle::mainBundle();
}

QString infoString(const platform::Bundle *bundle, const QString &key)
{
    return bundleOrMain(bundle)->objectForInfoDictionaryKey(key).toString();
}

} // namespace

TVKAppLevelHelpMenuItemsHelper::TVKAppLevelHelpMenuItemsHelper(QObject *parent)
    : QObject(parent) { }

TVKAppLevelHelpMenuItemsHelper::~TVKAppLevelHelpMenuItemsHelper() = default;

void TVKAppLevelHelpMenuItemsHelper::welcomeToTamsel()
{
    if (TVKAppLevelWelcomeWindowHelper *helper = TVKAppLevelWelcomeWindowHelper::sharedInstance()) {
        helper->showWelcomeWindow();
    }
}

void TVKAppLevelHelpMenuItemsHelper::visitTamselsWebsite()
{
    platform::widgets::Workspace::openUrl(websiteUrl());
}

void TVKAppLevelHelpMenuItemsHelper::learnHowToUseTamsel()
{
    platform::widgets::Workspace::openUrl(screencastsUrl());
}

void TVKAppLevelHelpMenuItemsHelper::emailSupport()
{
    platform::widgets::Workspace::openUrl(supportMailUrl());
}

QUrl TVKAppLevelHelpMenuItemsHelper::websiteUrl(const platform::Bundle *bundle)
{
    return QUrl(infoString(bundle, QStringLiteral("TamselWebsiteURL")));
}

QUrl TVKAppLevelHelpMenuItemsHelper::screencastsUrl(const platform::Bundle *bundle)
{
    return QUrl(infoString(bundle, QStringLiteral("TamselScreencastsURL")));
}

QUrl TVKAppLevelHelpMenuItemsHelper::supportMailUrl(const platform::Bundle *bundle)
{
    const QString subject = QStringLiteral("Tamsel %1 Support Request")
                                .arg(bundleOrMain(bundle)->shortVersionString());
    const QByteArray address = infoString(bundle, QStringLiteral("TamselSupportEmail")).toUtf8();
    // The subject is percent-encoded because it contains spaces: version 1.0 gives
    // "Tamsel%201.0%20Support%20Request". The address is inserted as it stands, so the bundle must
    // hold it in a form valid inside a URL; strict parsing yields an invalid QUrl instead of
    // repairing a malformed one.
    return QUrl::fromEncoded("mailto:" + address + "?Subject=" + QUrl::toPercentEncoding(subject),
                             QUrl::StrictMode);
}
