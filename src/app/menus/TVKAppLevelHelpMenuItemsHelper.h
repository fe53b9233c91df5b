#pragma once

#include <QObject>
#include <QUrl>

namespace platform {
class Bundle;
}

// The target of the Help menu's items: the welcome window, the product's web site and
// screencasts page, and an e-mail to support. The addresses are settings of the build, read from
// the bundle's information dictionary ("TamselWebsiteURL", "TamselScreencastsURL",
// "TamselSupportEmail") and opened unchanged. No state.
class TVKAppLevelHelpMenuItemsHelper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAppLevelHelpMenuItemsHelper)

public:
    explicit TVKAppLevelHelpMenuItemsHelper(QObject *parent = nullptr);
    ~TVKAppLevelHelpMenuItemsHelper() override;

    // Actions; the sender is not used.
    void welcomeToTamsel();
    void visitTamselsWebsite();
    void learnHowToUseTamsel();
    void emailSupport();

    // The addresses of `bundle`, the main bundle's when null.
    static QUrl websiteUrl(const platform::Bundle *bundle = nullptr);
    static QUrl screencastsUrl(const platform::Bundle *bundle = nullptr);
    // "mailto:" + the support address + "?Subject=" + "Tamsel <version> Support Request",
    // percent-escaped (UTF-8), with the bundle's "CFBundleShortVersionString".
    static QUrl supportMailUrl(const platform::Bundle *bundle = nullptr);
};
