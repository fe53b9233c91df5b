/*
 * Builds the welcome content and keeps its close and migration buttons in step with the window
 * around it. The constructor makes the widgets, loads the stored startup choice and then
 * subscribes to notifications. The window is not known at that point, because it adopts the view
 * later, so the window handlers compare the notification's object with the view's current window.
 * Pointer notifications show or hide the close button, while Alt, main-window and menu changes
 * lead to one recomputation of the migration button. A click on a QLMButton inside the view
 * becomes a close request for the window's owner.
 */
#include "app/welcome/TVKWelcomeToTamselWindowViewController.h"

#include "app/TVKAppLevelPreferencesGlobal.h"
#include "app/menus/TVKAppLevelHelpMenuItemsHelper.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "app/welcome/TVKWelcomeToTamselWindowViewImageView.h"
#include "app/welcome/TVKWelcomeToTamselWindowViewTextView.h"
#include "controls/QLMButton.h"
#include "controls/WelcomeToTamselWindowViewCloseButton.h"
#include "migration/TVKAppLevelMigrationWindowHelper.h"
#include "migration/TVKOldTamselFacade.h"
#include "migration/TVKOldTamselPreferencesFacade.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Modifiers.h"
#include "platform/widgets/WindowEvents.h"
#include "platform/widgets/Workspace.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

const QString kTVKWelcomeToTamselWindowViewControllerRequestingWindowCloseNotification
    = QStringLiteral("kTVKWelcomeToTamselWindowViewControllerRequestingWindowCloseNotification");

namespace WindowEvents = platform::widgets::WindowEvents;

TVKWelcomeToTamselWindowViewController::TVKWelcomeToTamselWindowViewController()
{
    // The widgets come first: the lines below and the handlers use them without null checks.
    buildView();
    m_showAtTamselStartupCheckbox->setChecked(
        TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
    updateMigrateDataFrom09xButtonVisibility();

    QPointer<TVKWelcomeToTamselWindowViewController> guard(this);
    // The subscription is not bound to one button, so clicks elsewhere are filtered out by asking
    // whether the button lies inside this view. The request carries this object, which is the one
    // the window's owner registered for.
    observe(QLMButton::clickedNotificationName(), [guard](const platform::Notification &n) {
        if (guard && QLMButton::clickedButtonInside(n, guard->m_view)) {
            platform::NotificationCenter::defaultCenter()->post(
                kTVKWelcomeToTamselWindowViewControllerRequestingWindowCloseNotification,
                static_cast<QObject *>(guard.data()));
        }
    });
    observe(kTVKWelcomeToTamselWindowMouseIsOverNotification,
            [guard](const platform::Notification &n) {
                if (guard && guard->concernsOwnWindow(n)) {
                    guard->m_closeButton->show();
                }
            });
    observe(kTVKWelcomeToTamselWindowMouseIsNotOverNotification,
            [guard](const platform::Notification &n) {
                if (guard && guard->concernsOwnWindow(n)) {
                    guard->m_closeButton->hide();
                }
            });
    // The four names share a handler because the button's state is worked out afresh, not taken
    // from the notification. Losing the main state matters because Alt may be released while
    // another window has the keyboard, and then no key-up notification comes from this one.
    for (const QString &name : {kTVKWelcomeToTamselWindowAltKeyDownNotification,
                                kTVKWelcomeToTamselWindowAltKeyUpNotification,
                                WindowEvents::kWindowDidResignMainNotification,
                                WindowEvents::kWindowDidBecomeMainNotification}) {
        observe(name, [guard](const platform::Notification &n) {
            if (guard && guard->concernsOwnWindow(n)) {
                guard->updateMigrateDataFrom09xButtonVisibility();
            }
        });
    }
    // A menu opening or closing ends the Option state that the window saw last.
    for (QMenu *menu : platform::widgets::MainMenu::sharedMenu()->menus()) {
        // Both signals have the same signature, so one loop variable can hold either. With this
        // object as context, Qt drops the connection when it is destroyed, so the captured pointer
        // is not used after that.
        for (auto signal : {&QMenu::aboutToShow, &QMenu::aboutToHide}) {
            m_menuConnections.push_back(connect(
                menu, signal, this, [this] { updateMigrateDataFrom09xButtonVisibility(); }));
        }
    }
}

TVKWelcomeToTamselWindowViewController::~TVKWelcomeToTamselWindowViewController()
{
    m_observers.clear();
    // The view belongs to the window it was given to; one that never was goes with us.
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

// Registers for the name without a particular object, so the handler must check the origin itself.
// The token is kept in m_observers until the destructor clears it.
void TVKWelcomeToTamselWindowViewController::observe(const QString &name,
                                                     platform::NotificationCenter::Handler handler)
{
    m_observers.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
        name, nullptr, platform::NotificationQueue::Main, std::move(handler)));
}

bool TVKWelcomeToTamselWindowViewController::concernsOwnWindow(
    const platform::Notification &notification) const
{
    // window() is asked at call time: before the view has a parent it returns the view itself, and
    // no welcome window's notification matches. The plain addresses can be compared because
    // QObject is the first base of QWidget.
    return m_view && notification.object == static_cast<const void *>(m_view->window());
}

void TVKWelcomeToTamselWindowViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("WelcomeToTamselWindowView"));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_view->setPalette(palette);

    m_closeButton = new WelcomeToTamselWindowViewCloseButton(m_view);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setToolTip(QStringLiteral("Close"));
    // Stays hidden until the window reports the pointer over it, which it checks on being shown.
    m_closeButton->hide();

    m_imageView = new TVKWelcomeToTamselWindowViewImageView(m_view);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setPixmap(QIcon(QStringLiteral(":/tamsel/icons/tamsel.svg")).pixmap(112, 112));
    m_imageView->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_textView = new TVKWelcomeToTamselWindowViewTextView(m_view);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setTextFormat(Qt::RichText);
    m_textView->setWordWrap(true);
    m_textView->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_textView->setText(QStringLiteral(
        "<p style=\"font-size:x-large; font-weight:bold\">Welcome to Tamsel</p>"
        "<p>Tamsel keeps libraries of references to your own files. Your documents stay where "
        "they are; a library remembers them, their names and the attributes you give them, and "
        "finds them again when they move.</p>"
        "<p>Create a library with <b>File ▸ New Library</b>. The libraries you have are listed "
        "at the end of the <b>File</b> menu; open one from anywhere else with <b>File ▸ Open "
        "Library…</b> or by dropping its folder on this window.</p>"));

    m_watchScreencastsButton = new QPushButton(QStringLiteral("Watch the screencasts"), m_view);
    m_watchScreencastsButton->setObjectName(QStringLiteral("watchScreencastsButton"));
    m_watchScreencastsButton->setFlat(true);
    m_watchScreencastsButton->setCursor(Qt::PointingHandCursor);
    QPalette link = m_watchScreencastsButton->palette();
    // The link colour on a flat button makes it look like a link while it keeps a button's
    // behaviour, such as keyboard activation.
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    m_watchScreencastsButton->setPalette(link);
    connect(m_watchScreencastsButton, &QPushButton::clicked, this, [this] { watchScreencasts(); });

    m_showAtTamselStartupCheckbox
        = new QCheckBox(QStringLiteral("Show this window when Tamsel starts"), m_view);
    m_showAtTamselStartupCheckbox->setObjectName(QStringLiteral("showAtTamselStartupCheckbox"));
    // Only the user's own change is saved: setting the box from the stored choice writes nothing.
    connect(m_showAtTamselStartupCheckbox, &QCheckBox::clicked, this,
            [this] { showAtTamselStartup(m_showAtTamselStartupCheckbox); });

    m_migrateDataFrom09xButton
        = new QPushButton(QStringLiteral("Migrate Data from Tamsel 0.9x…"), m_view);
    m_migrateDataFrom09xButton->setObjectName(QStringLiteral("migrateDataFrom09xButton"));
    QSizePolicy keepPlace = m_migrateDataFrom09xButton->sizePolicy();
    // The button can come and go with the Alt key; holding its place keeps the bottom row from
    // shifting inside the view's fixed size.
    keepPlace.setRetainSizeWhenHidden(true);
    m_migrateDataFrom09xButton->setSizePolicy(keepPlace);
    connect(m_migrateDataFrom09xButton, &QPushButton::clicked, this,
            [this] { migrateDataFrom09x(); });

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(m_textView);
    text->addWidget(m_watchScreencastsButton, 0, Qt::AlignLeft);
    text->addStretch();
    auto *top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(m_imageView, 0, Qt::AlignTop);
    // The text column takes the width the image leaves: with an image 112 wide, 520 less 48 of
    // margins, 112 and the gap of 18 leaves 342.
    top->addLayout(text, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_showAtTamselStartupCheckbox);
    bottom->addStretch();
    bottom->addWidget(m_migrateDataFrom09xButton);
    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(24, 26, 24, 18);
    layout->setSpacing(16);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    // The text is wrapped to the width; the height follows it, so that no font cuts it off.
    constexpr int kWidth = 520;
    // A layout that needs a height of 200 gives 520 by 250, one that needs 310 gives 520 by 310.
    // The size must be settled here, as the window's constructor reads it to compute its own.
    m_view->setFixedSize(kWidth, std::max(250, layout->totalHeightForWidth(kWidth)));
    // The close button is in no layout, so it is sized and placed by hand. As the first child
    // made, it lies beneath its later siblings until raised.
    m_closeButton->adjustSize();
    m_closeButton->move(6, 6);
    m_closeButton->raise();
}

void TVKWelcomeToTamselWindowViewController::showAtTamselStartup(QObject *sender)
{
    auto *checkbox = qobject_cast<QCheckBox *>(sender);
    platform::Error error;
    // A sender that is not a check box counts as unchecked and stores false.
    if (TVKAppLevelPreferencesGlobal::setShowWelcomeWindowAtStartup(
            checkbox && checkbox->isChecked(), &error)) {
        return;
    }
    // The choice holds for this run; the user learns that the next start will not know it, and
    // which file refused it.
    const QString path = platform::UserDefaults::standardFilePath();
    // The box is not set back after a failure, since it still shows the choice in force for this
    // run.
    AlertCustom::Failure failure;
    failure.message = QStringLiteral("The choice to show this window when Tamsel starts could not "
                                     "be saved in the file %1.")
                          .arg(AlertCustom::quoted(path));
    failure.error = ErrorCustom::withConditionOfPath(error, path, ErrorCustom::Access::Write);
    failure.subject = QStringLiteral("file");
    failure.access = ErrorCustom::Access::Write;
    failure.advice = QStringLiteral("It holds until Tamsel quits.");
    AlertCustom::failureModalAlert(failure);
}

void TVKWelcomeToTamselWindowViewController::watchScreencasts()
{
    platform::widgets::Workspace::openUrl(TVKAppLevelHelpMenuItemsHelper::screencastsUrl());
}

void TVKWelcomeToTamselWindowViewController::migrateDataFrom09x()
{
    TVKAppLevelMigrationWindowHelper::sharedInstance()->showMigrationWindow();
}

void TVKWelcomeToTamselWindowViewController::updateMigrateDataFrom09xButtonVisibility()
{
    bool shown = false;
    // Without old data the button is hidden, and old data not yet migrated shows it at once. After
    // a successful migration it appears only while the Option (Alt) key is held and this is the
    // main window: pressing the key shows it, releasing it or switching to another window hides it
    // again.
    if (TVKOldTamselFacade::thereIsOldData()) {
        shown = !TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated()
            || (platform::widgets::Modifiers::isOptionKeyHeld() && m_view
                && WindowEvents::isMainWindow(m_view));
    }
    m_migrateDataFrom09xButton->setVisible(shown);
}
