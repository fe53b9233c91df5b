#pragma once

// Library folders for the library window's tests and the application's, the presenter they run
// under, and ways to find and answer the sheets of a library window. Header-only, so that the
// application's tests use it as well.

#include "library/name/TVKLibraryNameWindowController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/WidgetAlertPresenter.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/settings/TVKDictionaryFileWriter.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

namespace librarytest {

// Sheets are real window-modal message boxes, which the tests answer by their buttons; modal
// alerts (the generic error alert) are recorded and answered at once (modalAnswer), so that a
// failure never leaves a test waiting on a nested event loop.
class SheetPresenter final : public platform::AlertPresenter
{
public:
    SheetPresenter() : m_previous(platform::Alerts::presenter())
    {
        platform::Alerts::setPresenter(this);
    }
    ~SheetPresenter() override { platform::Alerts::setPresenter(m_previous); }

    int runModalNestedEventLoop(const platform::Alert &alert) override
    {
        modalAlerts.push_back(alert);
        if (modalAnswer) {
            return modalAnswer(alert);
        }
        // A library that a test closes and that cannot be saved (its folder lost on purpose)
        // closes without saving, instead of trying again for ever.
        if (const qsizetype dontSave = alert.buttonTitles.indexOf(QStringLiteral("Don't Save"));
            dontSave >= 0) {
            return platform::AlertFirstButtonReturn + int(dontSave);
        }
        return platform::AlertFirstButtonReturn;
    }
    void beginSheet(const platform::Alert &alert, QObject *window,
                    std::function<void(int returnCode)> completion) override
    {
        sheets.push_back(alert);
        m_widgets.beginSheet(alert, window, std::move(completion));
    }
    void beep() override { ++beeps; }

    QStringList modalMessages() const
    {
        QStringList messages;
        for (const platform::Alert &alert : modalAlerts) {
            messages.append(alert.messageText);
        }
        return messages;
    }

    std::vector<platform::Alert> modalAlerts;
    // The answer to a modal alert; empty: its first button ("Don't Save" where it has one).
    std::function<int(const platform::Alert &alert)> modalAnswer;
    std::vector<platform::Alert> sheets;
    int beeps = 0;

private:
    platform::AlertPresenter *m_previous;
    platform::widgets::WidgetAlertPresenter m_widgets;
};

// Makes the disk that holds `folder` refuse the library's writes there until free() or the end
// of the scope: a full disk (ENOSPC: its databases cannot grow, its property lists cannot be
// written) or a library made read-only (EACCES: neither can be written at all). `databases` or
// `propertyLists` false leaves those alone.
class RefusingDisk
{
public:
    RefusingDisk(const QString &folder, int code, bool databases = true, bool propertyLists = true)
    {
        const QString prefix = folder + u'/';
        const QString statement = code == ENOSPC ? QStringLiteral("pragma max_page_count = 1;")
                                                 : QStringLiteral("pragma query_only = 1;");
        if (databases) {
            TVKSQLiteFile::setConnectionStatementsForTesting(
                [prefix, statement](const QString &url) {
                    return url.startsWith(prefix) ? statement : QString();
                });
        }
        if (propertyLists) {
            platform::PropertyList::setWriteFailureForTesting(
                [prefix, code](const QString &path) { return path.startsWith(prefix) ? code : 0; });
        }
    }
    ~RefusingDisk() { free(); }
    Q_DISABLE_COPY_MOVE(RefusingDisk)
    void free()
    {
        TVKSQLiteFile::setConnectionStatementsForTesting({});
        platform::PropertyList::setWriteFailureForTesting({});
    }
};

// Short delays for the delayed sheets and the window's debounced events while a test runs.
struct ShortDelays
{
    ShortDelays()
    {
        TVKLibraryWindowController::setDelayedSheetIntervalForTesting(0.01);
        platform::widgets::WindowEvents::setDebounceIntervalForTesting(20);
    }
    ~ShortDelays()
    {
        TVKLibraryWindowController::setDelayedSheetIntervalForTesting(
            TVKLibraryWindowController::kDelayedSheetInterval);
        platform::widgets::WindowEvents::setDebounceIntervalForTesting(300);
    }
};

inline QString librariesRoot()
{
    return testsupport::processTemporaryFolder() + QStringLiteral("/test-libraries");
}

// A library folder `name` (with its extension) holding an info.plist with `info`; the folder is
// made afresh.
inline QString makeLibrary(const QString &name, const QVariantMap &info)
{
    const QString folder = librariesRoot() + u'/' + name;
    QDir(folder).removeRecursively();
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(platform::PropertyList::writeFile(folder + QStringLiteral("/info.plist"), info));
    return folder;
}

inline QVariantMap namedInfo(const QString &name)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("dataVersion"), qint64(1)}};
}

inline QVariantMap readInfo(const QString &folder)
{
    return platform::PropertyList::readFile(folder + QStringLiteral("/info.plist")).toMap();
}

// "isOpen" of the library's info.plist: "YES", "NO" or "absent".
inline QString isOpenOf(const QString &folder)
{
    const QVariant value = readInfo(folder).value(QStringLiteral("isOpen"));
    if (!value.isValid()) {
        return QStringLiteral("absent");
    }
    return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
}

// The message box that the window shows as its sheet now, or null.
inline QMessageBox *shownAlertSheet(const QWidget *window)
{
    auto *box = qobject_cast<QMessageBox *>(platform::widgets::Sheet::attachedSheet(window));
    return box && box->isVisible() ? box : nullptr;
}

// Waits for the window's sheet to be an alert with `message`.
inline QMessageBox *waitForAlertSheet(const QWidget *window, const QString &message)
{
    QMessageBox *found = nullptr;
    testsupport::waitUntil([&] {
        found = shownAlertSheet(window);
        return found && found->text() == message;
    });
    return found && found->text() == message ? found : nullptr;
}

inline void clickButton(QMessageBox *box, const QString &title)
{
    ASSERT_NE(box, nullptr);
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == title) {
            button->click();
            return;
        }
    }
    FAIL() << "no button " << qPrintable(title);
}

// Leaves a picture of `widget` in the test output folder.
inline void render(QWidget *widget, const QString &name)
{
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->grab().save(testsupport::outputFolder() + u'/' + name + u".png"));
}

// Waits for the window's sheet to be the name sheet.
inline TVKLibraryNameWindowController *waitForNameSheet(const QWidget *window)
{
    TVKLibraryNameWindowController *found = nullptr;
    testsupport::waitUntil([&] {
        found = qobject_cast<TVKLibraryNameWindowController *>(
            platform::widgets::Sheet::attachedSheet(window));
        return found && found->isVisible();
    });
    return found && found->isVisible() ? found : nullptr;
}

// Waits for the name sheet of a new library and confirms it with the name it shows.
inline void confirmNameSheet(const QWidget *window)
{
    TVKLibraryNameWindowController *sheet = waitForNameSheet(window);
    ASSERT_NE(sheet, nullptr);
    sheet->createOrChangeButton()->click();
}

// Opens the library at `folder` in a controller of its own, shows its window and waits until it
// became main; its items may still be read on a worker. `beforeShowing` runs between the
// controller's first look at the library and the showing, which reads the library: damage that
// comes meanwhile is met only by the reading.
inline std::unique_ptr<TVKLibraryWindowController>
openShownWhileLoading(const QString &folder, bool newLibrary = false,
                      const std::function<void()> &beforeShowing = {})
{
    platform::Error error;
    std::unique_ptr<TVKLibraryWindowController> controller
        = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, newLibrary, 1, &error);
    EXPECT_NE(controller, nullptr) << qPrintable(error.description());
    if (controller) {
        if (beforeShowing) {
            beforeShowing();
        }
        // Told after the window observer of the controller, which registered first.
        bool becameMain = false;
        const platform::NotificationToken token
            = platform::NotificationCenter::defaultCenter()->addObserver(
                platform::widgets::WindowEvents::kWindowDidBecomeMainNotification,
                controller->window(), platform::NotificationQueue::Main,
                [&becameMain](const platform::Notification &) { becameMain = true; });
        controller->showWindow();
        EXPECT_TRUE(testsupport::waitUntil([&] { return becameMain; }));
    }
    return controller;
}

// As openShownWhileLoading, then waits until the items were read and the opening went on.
inline std::unique_ptr<TVKLibraryWindowController>
openShown(const QString &folder, bool newLibrary = false,
          const std::function<void()> &beforeShowing = {})
{
    std::unique_ptr<TVKLibraryWindowController> controller
        = openShownWhileLoading(folder, newLibrary, beforeShowing);
    if (controller) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return !controller->isLoading(); }));
    }
    return controller;
}

struct OpenedLibrary
{
    QString folder;
    std::unique_ptr<TVKLibraryWindowController> controller;
};

// A library `name` (in the folder `name`.tqlib) opened in a controller of its own, shown and
// prepared; check that the controller is there and ready.
inline OpenedLibrary openReadyLibrary(const QString &name)
{
    OpenedLibrary opened;
    opened.folder = makeLibrary(name + QStringLiteral(".tqlib"), namedInfo(name));
    opened.controller = openShown(opened.folder);
    return opened;
}

// Lets the pending delayed sheets, debounced window events, file-tracking events and settings
// writes happen, so that a test can then check that nothing else did.
inline void settle()
{
    EXPECT_TRUE(testsupport::drainEventLoop([] {
        return platform::widgets::WindowEvents::hasPendingNotifications()
            || TVKDictionaryFileWriter::anyWritesUnderWay();
    }));
}

// Makes another window the main one.
inline void activateOther(QWidget *other)
{
    platform::widgets::WindowEvents::install();
    other->show();
    other->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(other));
    EXPECT_TRUE(testsupport::waitUntil(
        [other] { return platform::widgets::WindowEvents::mainWindow() == other; }));
    // And its arrival told.
    QTest::qWait(0);
    QCoreApplication::processEvents();
}

} // namespace librarytest
