#include "migration/TVKOldTamselMigrationWindowController.h"

#include "migration/TVKOldTamselFacade.h"
#include "platform/widgets/WindowHelpers.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A state view: a title, an explanation and a row of buttons, right-aligned.
QWidget *stateView(const QString &objectName, const QString &title, const QString &text,
                   const QList<QPushButton *> &buttons)
{
    auto *view = new QWidget;
    view->setObjectName(objectName);
    auto *titleLabel = new QLabel(title, view);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    titleLabel->setFont(titleFont);
    auto *textLabel = new QLabel(text, view);
    textLabel->setWordWrap(true);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    for (QPushButton *button : buttons) {
        button->setParent(view);
        buttonRow->addWidget(button);
    }
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    layout->addStretch();
    layout->addLayout(buttonRow);
    return view;
}

} // namespace

TVKOldTamselMigrationWindowController::TVKOldTamselMigrationWindowController()
{
    buildMigrationWindow();
    m_box->setCurrentWidget(TVKOldTamselFacade::thereIsOldData() ? m_giveAccessView
                                                                 : m_noOldDataView);
    m_window->adjustSize();
    platform::widgets::centerWindow(m_window);
}

TVKOldTamselMigrationWindowController::~TVKOldTamselMigrationWindowController()
{
    // The helper replaces a controller whose window is closed; the window goes with it, after
    // the current event.
    platform::widgets::releaseWindowLater(m_window);
}

void TVKOldTamselMigrationWindowController::buildMigrationWindow()
{
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("OldTamselMigrationWindow"));
    m_window->setWindowTitle(QStringLiteral("Migrate Data from Tamsel 0.9x"));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("giveAccessViewCancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this] { closeOrCancel(); });
    // The migration run is not part of this build: the button shows where it will start.
    auto *giveAccess = new QPushButton(QStringLiteral("Give Access…"));
    giveAccess->setObjectName(QStringLiteral("giveAccessButton"));
    giveAccess->setEnabled(false);
    giveAccess->setToolTip(QStringLiteral("Migrating is not available in this version."));
    m_giveAccessView = stateView(
        QStringLiteral("giveAccessView"), QStringLiteral("Data of Tamsel 0.9x found"),
        QStringLiteral("Tamsel 0.9x kept its data in the folder “%1”. To move it into a new "
                       "library, Tamsel needs your permission to read that folder.")
            .arg(QDir::toNativeSeparators(TVKOldTamselFacade::oldTamselAppSupportFolderUrl())),
        {cancel, giveAccess});

    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("noOldDataViewCloseButton"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { closeOrCancel(); });
    m_noOldDataView = stateView(
        QStringLiteral("noOldDataView"), QStringLiteral("No data of Tamsel 0.9x"),
        QStringLiteral("There is no data of Tamsel 0.9x to migrate: the folder “%1” does not "
                       "exist.")
            .arg(QDir::toNativeSeparators(TVKOldTamselFacade::oldTamselAppSupportFolderUrl())),
        {close});

    m_box = new QStackedWidget(m_window);
    m_box->setObjectName(QStringLiteral("box"));
    m_box->addWidget(m_giveAccessView);
    m_box->addWidget(m_noOldDataView);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(m_box);
    m_window->setFixedWidth(440);
    m_window->setMinimumHeight(160);
}

void TVKOldTamselMigrationWindowController::closeOrCancel()
{
    if (m_window) {
        m_window->close();
    }
}
