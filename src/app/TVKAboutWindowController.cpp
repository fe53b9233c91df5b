#include "app/TVKAboutWindowController.h"

#include "platform/Bundle.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/WindowHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

TVKAboutWindowController::TVKAboutWindowController(const platform::Bundle *bundle)
{
    // Has to come first: the labels filled in below are created there.
    buildAboutWindow();
    if (!bundle) {
        bundle = platform::Bundle::mainBundle();
    }
    m_versionTextField->setText(QStringLiteral("Version %1").arg(bundle->shortVersionString()));
    m_copyrightTextField->setText(
        bundle->objectForInfoDictionaryKey(QStringLiteral("NSHumanReadableCopyright")).toString());

    m_window->adjustSize();
    platform::widgets::centerWindow(m_window);
}

TVKAboutWindowController::~TVKAboutWindowController()
{
    // The window may still be on screen when the delegate replaces this controller; it goes
    // with it, after the current event.
    platform::widgets::releaseWindowLater(m_window);
}

void TVKAboutWindowController::buildAboutWindow()
{
    // Without a parent no other widget deletes it, which leaves that to the destructor.
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("AboutWindow"));
    m_window->setWindowTitle(QStringLiteral("About Tamsel"));
    // Closing only hides the window; the labels and the dialog, held as plain pointers, stay valid
    // for the next showWindow().
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);

    auto *icon = new QLabel(m_window);
    icon->setPixmap(QIcon(QStringLiteral(":/tamsel/icons/tamsel.svg")).pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);

    auto *name = new QLabel(QStringLiteral("Tamsel"), m_window);
    QFont nameFont = name->font();
    // Relative to the default font, so a 10 point default gives a 16 point name.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);

    m_versionTextField = new QLabel(m_window);
    m_versionTextField->setObjectName(QStringLiteral("versionTextField"));
    m_versionTextField->setAlignment(Qt::AlignCenter);
    m_versionTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_copyrightTextField = new QLabel(m_window);
    m_copyrightTextField->setObjectName(QStringLiteral("copyrightTextField"));
    m_copyrightTextField->setAlignment(Qt::AlignCenter);
    m_copyrightTextField->setWordWrap(true);

    auto *acknowledgmentsButton = new QPushButton(QStringLiteral("Acknowledgments"), m_window);
    acknowledgmentsButton->setObjectName(QStringLiteral("acknowledgmentsButton"));
    // With `this` as the context the connection ends with the controller, so a click can't reach
    // it while the window is still waiting to be deleted.
    connect(acknowledgmentsButton, &QPushButton::clicked, this, [this] { acknowledgments(); });

    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(30, 24, 30, 20);
    // Like every window it hosts the application's menus, so that the standard close command
    // (Ctrl+W) reaches it: Linux has no menu bar of the application apart from its windows.
    auto *menuBar = new QMenuBar(m_window);
    platform::widgets::MainMenu::sharedMenu()->installInto(menuBar);
    layout->setMenuBar(menuBar);
    layout->addWidget(icon);
    layout->addWidget(name);
    layout->addWidget(m_versionTextField);
    layout->addSpacing(8);
    layout->addWidget(m_copyrightTextField);
    layout->addSpacing(12);
    layout->addWidget(acknowledgmentsButton, 0, Qt::AlignCenter);
    m_window->setFixedWidth(340);

    // A child of the window and deleted with it, so it needs no release of its own.
    m_acknowledgmentsWindow = new QDialog(m_window);
    m_acknowledgmentsWindow->setObjectName(QStringLiteral("acknowledgmentsWindow"));
    m_acknowledgmentsWindow->setWindowTitle(QStringLiteral("Acknowledgments"));
    auto *text = new QTextBrowser(m_acknowledgmentsWindow);
    text->setOpenExternalLinks(false);
    text->setPlainText(
        QStringLiteral("Tamsel is built with these libraries, with thanks to their authors:\n\n"
                       "Qt 6, under the GNU Lesser General Public License version 3.\n\n"
                       "SQLite, which is in the public domain.\n\n"
                       "libplist, under the GNU Lesser General Public License version 2.1."));
    auto *close = new QPushButton(QStringLiteral("Close"), m_acknowledgmentsWindow);
    close->setObjectName(QStringLiteral("closeAcknowledgmentsButton"));
    // Lets the Return key close the sheet.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { closeAcknowledgments(); });
    auto *sheetLayout = new QVBoxLayout(m_acknowledgmentsWindow);
    sheetLayout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    sheetLayout->addLayout(buttons);
    m_acknowledgmentsWindow->resize(380, 260);
}

// Works on a window that is hidden, or visible behind others: show() alone would not bring the
// latter forward.
void TVKAboutWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TVKAboutWindowController::acknowledgments()
{
    // A second request while a sheet is up does nothing, since the same dialog would otherwise be
    // begun twice.
    if (platform::widgets::Sheet::hasAttachedSheet(m_window)) {
        return;
    }
    // The completion holds a guarded pointer rather than `this`, so it does nothing if the dialog
    // has been deleted by the time it is called.
    QPointer<QDialog> sheet = m_acknowledgmentsWindow;
    platform::widgets::Sheet::begin(m_window, m_acknowledgmentsWindow, [sheet](int) {
        if (sheet) {
            sheet->hide();
        }
    });
}

void TVKAboutWindowController::closeAcknowledgments()
{
    // The 0 has no meaning here, as the completion ignores its result.
    platform::widgets::Sheet::end(m_window, 0);
}
