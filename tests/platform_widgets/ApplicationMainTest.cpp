/*
 * Checks two helpers for a program's start: one turns command line arguments into absolute file
 * paths, the other brings one of its windows to the front. The first is a plain function of
 * arguments and working folder, tested by a table; the second needs real windows and waits for
 * activation to arrive.
 */
#include "platform/widgets/ApplicationMain.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

using platform::widgets::fileArguments;

TEST(ApplicationMain, FileArgumentsAreTheNonOptionArgumentsMadeAbsolute)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        QStringList files;
    };
    // Relative paths are joined to the working folder and then cleaned: /home/ann with ../bob/./x/
    // gives /home/bob/x. The first -- ends the options and is dropped, while a second one counts
    // as a file name. A file URL naming another host is left out.
    const Case cases[] = {
        {"none", {}, {}},
        {"relative and absolute",
         {QStringLiteral("Books.tamsellibrary"), QStringLiteral("/data/Films.tamsellibrary")},
         {QStringLiteral("/home/ann/Books.tamsellibrary"),
          QStringLiteral("/data/Films.tamsellibrary")}},
        {"options skipped",
         {QStringLiteral("--verbose"), QStringLiteral("-x"), QStringLiteral("a")},
         {QStringLiteral("/home/ann/a")}},
        {"everything after -- is a file",
         {QStringLiteral("--"), QStringLiteral("-odd name"), QStringLiteral("--")},
         {QStringLiteral("/home/ann/-odd name"), QStringLiteral("/home/ann/--")}},
        {"cleaned", {QStringLiteral("../bob/./x/")}, {QStringLiteral("/home/bob/x")}},
        {"file URLs from a desktop file",
         {QStringLiteral("file:///data/My%20Books.tamsellibrary"),
          QStringLiteral("file://remote.example/x")},
         {QStringLiteral("/data/My Books.tamsellibrary")}},
        {"empty argument", {QString()}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileArguments(c.arguments, QStringLiteral("/home/ann")), c.files)
            << qPrintable(fileArguments(c.arguments, QStringLiteral("/home/ann")).join(u'|'));
    }
}

TEST(ApplicationMain, ActivateIgnoringOtherAppsActivatesAVisibleWindow)
{
    // Never shown, so it must not be the one that is picked.
    QWidget hidden;
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Another window that was active goes away and leaves none active.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &other; }));
    other.hide();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() != &other; }));
    // Makes sure the window is not active already, or the check at the end would prove nothing.
    ASSERT_NE(QApplication::activeWindow(), &window);

    platform::widgets::activateIgnoringOtherApps();
    EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &window; }));
}
