/*
 * Leads the user through the migration with five views in one stacked box: access or no old data,
 * then the running migration, then error or success. Choosing the right folder in the panel starts
 * the work on a background queue, and its result comes back to the main queue before it touches a
 * widget. The migrating flag, the window's close box and the event filter together keep the window
 * open during a run and, after a success, until the check box is ticked. Callbacks that can arrive
 * late hold a guarded pointer to the controller.
 */
#include "migration/TVKOldTamselMigrationWindowController.h"

#include "controls/TVKKvProgressIndicator.h"
#include "migration/TVKOldTamselFacade.h"
#include "migration/TVKOldTamselPreferencesFacade.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/WindowHelpers.h"
#include "services/TVKAppLevelTerminationHolder.h"
#include "storage/AlertCustom.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

#include <optional>

namespace {

std::optional<TVKOldTamselMigrationWindowController::Run> &runForTesting()
{
    // While this is empty the real migration runs. A run copies the value when it starts, so
    // resetting it later does not change a run under way.
    static std::optional<TVKOldTamselMigrationWindowController::Run> run;
    return run;
}

// A state view: a title, an explanation, what goes between (centred, as a spinner is, unless
// told otherwise), and a row of buttons, right-aligned.
QWidget *stateView(const QString &objectName, const QString &title, const QString &text,
                   const QList<QWidget *> &middle, const QList<QPushButton *> &buttons,
                   Qt::Alignment middleAlignment = Qt::AlignHCenter)
{
    // Made without a parent: the stacked box takes the view over when it is added. The buttons and
    // middle widgets are given to the view, so they are deleted with it.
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
    for (QWidget *widget : middle) {
        widget->setParent(view);
        layout->addWidget(widget, 0, middleAlignment);
    }
    // The views share one box, so a view may be given more height than it needs. The stretch takes
    // up the rest and keeps the buttons at the bottom.
    layout->addStretch();
    layout->addLayout(buttonRow);
    return view;
}

// The standardized path with its symbolic links resolved, when it leads somewhere.
QString resolved(const QString &path)
{
    const QString standardized = platform::Paths::standardizedPath(path);
    // canonicalFilePath is empty for a path that does not exist. The standardized path stands in
    // then, so two missing paths are still compared by their text and not as two empty strings.
    const QString target = QFileInfo(standardized).canonicalFilePath();
    return target.isEmpty() ? standardized : platform::Paths::standardizedPath(target);
}

} // namespace

void TVKOldTamselMigrationWindowController::setRunForTesting(const Run &run)
{
    runForTesting() = run;
}

void TVKOldTamselMigrationWindowController::resetRunForTesting()
{
    runForTesting().reset();
}

TVKOldTamselMigrationWindowController::TVKOldTamselMigrationWindowController()
{
    buildMigrationWindow();
    // The first view is chosen once, here. Old data that appears later is noticed only by a new
    // controller.
    m_box->setCurrentWidget(TVKOldTamselFacade::thereIsOldData() ? m_giveAccessView
                                                                 : m_noOldDataView);
    // The size has to be settled before centring, which depends on it.
    m_window->adjustSize();
    platform::widgets::centerWindow(m_window);
}

TVKOldTamselMigrationWindowController::~TVKOldTamselMigrationWindowController()
{
    // The helper replaces a controller whose window is closed; the window goes with it, after
    // the current event.
    if (m_window) {
        // The window lives a little longer than this object, so its remaining events must no
        // longer be sent here.
        m_window->removeEventFilter(this);
    }
    platform::widgets::releaseWindowLater(m_window);
}

void TVKOldTamselMigrationWindowController::buildMigrationWindow()
{
    // The hints are explicit, so that the close box can be taken away and given back.
    m_window = new QWidget(nullptr,
                           Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                               | Qt::WindowCloseButtonHint);
    m_window->setObjectName(QStringLiteral("OldTamselMigrationWindow"));
    m_window->setWindowTitle(QStringLiteral("Migrate Data from Tamsel 0.9x"));
    // Closing only hides the window. The controller goes on using it, and the helper looks at its
    // visibility to decide whether a fresh controller is needed.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->installEventFilter(this);
    // The path is put into the texts once, while the views are built; a later change of the folder
    // does not reach them.
    const QString folder
        = QDir::toNativeSeparators(TVKOldTamselFacade::oldTamselAppSupportFolderUrl());

    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("giveAccessViewCancelButton"));
    // With this controller as the context, the connection ends when the controller is destroyed,
    // although the window and its buttons go later.
    connect(cancel, &QPushButton::clicked, this, [this] { closeOrCancel(); });
    auto *giveAccessButton = new QPushButton(QStringLiteral("Give Access…"));
    giveAccessButton->setObjectName(QStringLiteral("giveAccessButton"));
    giveAccessButton->setDefault(true);
    connect(giveAccessButton, &QPushButton::clicked, this, [this] { giveAccess(); });
    m_giveAccessView = stateView(
        QStringLiteral("giveAccessView"), QStringLiteral("Data of Tamsel 0.9x found"),
        QStringLiteral("Tamsel 0.9x kept its data in the folder %1. To move it into a new "
                       "library, Tamsel needs your permission to read that folder: choose it in "
                       "the panel that opens. The folder itself stays as it is.")
            .arg(AlertCustom::quoted(folder)),
        {}, {cancel, giveAccessButton});

    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("noOldDataViewCloseButton"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { closeOrCancel(); });
    m_noOldDataView = stateView(
        QStringLiteral("noOldDataView"), QStringLiteral("No data of Tamsel 0.9x"),
        QStringLiteral("There is no data of Tamsel 0.9x to migrate: the folder %1 does not "
                       "exist.")
            .arg(AlertCustom::quoted(folder)),
        {}, {close});

    m_progressIndicator = new TVKKvProgressIndicator;
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setFixedSize(32, 32);
    // This view gets no button, since a run that has started cannot be cancelled.
    m_migratingDataView = stateView(
        QStringLiteral("migratingDataView"), QStringLiteral("Migrating…"),
        QStringLiteral("Tamsel is moving the data of Tamsel 0.9x into a new library. This may "
                       "take a while; please wait until it is done."),
        {m_progressIndicator}, {});

    auto *errorClose = new QPushButton(QStringLiteral("Close"));
    errorClose->setObjectName(QStringLiteral("errorViewCloseButton"));
    errorClose->setDefault(true);
    connect(errorClose, &QPushButton::clicked, this, [this] { closeOrCancel(); });
    m_errorView = stateView(
        QStringLiteral("errorView"), QStringLiteral("The data could not be migrated"),
        QStringLiteral("An error occurred while migrating the data of Tamsel 0.9x, and no library "
                       "was made. The folder %1 is unchanged. The system journal tells what "
                       "went wrong.")
            .arg(AlertCustom::quoted(folder)),
        {}, {errorClose});

    m_iUnderstandCheckBox = new QCheckBox(
        // A check box does not wrap its text: the line break keeps it inside the window.
        QStringLiteral("I understand that the migrated library shows its files\n"
                       "as missing until they are relocated."));
    m_iUnderstandCheckBox->setObjectName(QStringLiteral("iUnderstandCheckBox"));
    connect(m_iUnderstandCheckBox, &QCheckBox::toggled, this,
            [this](bool checked) { iUnderstand(checked); });
    m_successViewCloseButton = new QPushButton(QStringLiteral("Close"));
    m_successViewCloseButton->setObjectName(QStringLiteral("successViewCloseButton"));
    // Matches the unticked check box. From here on iUnderstand keeps the two in step.
    m_successViewCloseButton->setEnabled(false);
    connect(m_successViewCloseButton, &QPushButton::clicked, this, [this] { closeOrCancel(); });
    m_successView = stateView(
        QStringLiteral("successView"), QStringLiteral("The data was migrated"),
        QStringLiteral("The data of Tamsel 0.9x is now in %1, which the File menu lists. Its "
                       "items do not know where their files are yet: Tamsel 0.9x kept them in a "
                       "form that this version cannot follow.")
            .arg(AlertCustom::theLibrary(QStringLiteral("Tamsel Library"))),
        {m_iUnderstandCheckBox}, {m_successViewCloseButton}, Qt::AlignLeft);

    m_box = new QStackedWidget(m_window);
    m_box->setObjectName(QStringLiteral("box"));
    // The views are switched by pointer and not by index, so their order here does not matter.
    for (QWidget *view :
         {m_giveAccessView, m_noOldDataView, m_migratingDataView, m_errorView, m_successView}) {
        m_box->addWidget(view);
    }
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(m_box);
    m_window->setFixedWidth(440);
    m_window->setMinimumHeight(180);
}

bool TVKOldTamselMigrationWindowController::isClosable() const
{
    // The window flag itself is the state, so there is no separate value that could disagree with
    // it. Without a window the answer is false.
    return m_window && m_window->windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void TVKOldTamselMigrationWindowController::setClosable(bool closable)
{
    // Setting an unchanged flag would still hide the window and show it again, so that case
    // returns early.
    if (!m_window || isClosable() == closable) {
        return;
    }
    // Has to be read before the flag changes, because afterwards the window counts as hidden. A
    // window that was not shown stays that way.
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowCloseButtonHint, closable);
    // Changing the flags hides a shown window.
    if (visible) {
        m_window->show();
    }
}

bool TVKOldTamselMigrationWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The dialog disables its button whenever nothing is selected, and this event is the moment to
    // correct that. Returning false lets the button handle the event as usual.
    if (watched == m_giveAccessButton.data() && event->type() == QEvent::EnabledChange) {
        enableGiveAccessInTheOldFolder();
        return false;
    }
    if (watched == m_window && event->type() == QEvent::Close) {
        // Covers the success view only; in the first view, the view without old data and the error
        // view the window closes freely.
        const bool waitingForCheckBox
            = m_box->currentWidget() == m_successView && !m_iUnderstandCheckBox->isChecked();
        if (m_migrating || waitingForCheckBox) {
            // Both steps are needed: ignoring the event tells Qt that the close was refused, and
            // returning true keeps it from the window's own handler, which would accept it again.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TVKOldTamselMigrationWindowController::closeOrCancel()
{
    if (m_window) {
        // Goes through close() so that the buttons meet the same event filter as the close box and
        // cannot end a run either.
        m_window->close();
    }
}

bool TVKOldTamselMigrationWindowController::openPanelAllowedUrl(const QString &path)
{
    // Resolving both sides lets a symbolic link to the old folder pass. Its parent or a folder
    // inside it does not, since the two paths must be equal.
    return resolved(path) == resolved(TVKOldTamselFacade::oldTamselAppSupportFolderUrl());
}

void TVKOldTamselMigrationWindowController::giveAccess()
{
    // The folder may have gone since the view was chosen. The second test keeps another click from
    // opening a second panel.
    if (!TVKOldTamselFacade::thereIsOldData() || m_accessPanel) {
        return;
    }
    platform::widgets::OpenPanel::Options options;
    options.allowsMultipleSelection = false;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.prompt = QStringLiteral("Give Access");
    options.directory = TVKOldTamselFacade::oldTamselAppSupportFolderUrl();
    auto *panel = new platform::widgets::OpenPanel(options, this);
    // The same test decides which entries are enabled and whether the final choice is valid, so
    // the two cannot disagree.
    panel->setShouldEnableUrl([](const QString &path) { return openPanelAllowedUrl(path); });
    panel->setValidateUrl(
        [](const QString &path, platform::Error *) { return openPanelAllowedUrl(path); });
    m_accessPanel = panel;
    QPointer<TVKOldTamselMigrationWindowController> guard(this);
    panel->beginSheetModalForWindow(m_window, [guard, panel](int result, const QStringList &) {
        // deleteLater, because the panel is still running this callback. It comes before the
        // return, so a cancelled panel is released too.
        panel->deleteLater();
        // A result of 0 leaves the window on its first view, where the user can try again.
        if (!guard || result == 0) {
            return;
        }
        guard->continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel();
    });
    // The dialog greys its button while nothing is selected; the panel, choosing folders, takes
    // the folder it shows for an empty selection.
    QFileDialog *dialog = panel->dialog();
    // The button is sought inside the dialog. When there is no dialog or no such button, the extra
    // enabling below is left out and the panel works without it.
    auto *buttons = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
    m_giveAccessButton = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (m_giveAccessButton) {
        m_giveAccessButton->installEventFilter(this);
        // Moving to another folder can change the answer without a change of the button's state,
        // so the model and the dialog both trigger a new check.
        if (auto *model = dialog->findChild<QFileSystemModel *>()) {
            connect(model, &QFileSystemModel::rootPathChanged, this,
                    [this] { enableGiveAccessInTheOldFolder(); });
        }
        connect(dialog, &QFileDialog::directoryEntered, this,
                [this] { enableGiveAccessInTheOldFolder(); });
        // The panel opens in the old folder with perhaps nothing selected, and no signal may come
        // for that first folder.
        enableGiveAccessInTheOldFolder();
    }
}

void TVKOldTamselMigrationWindowController::enableGiveAccessInTheOldFolder()
{
    QFileDialog *dialog = m_accessPanel ? m_accessPanel->dialog() : nullptr;
    auto *button = qobject_cast<QPushButton *>(m_giveAccessButton.data());
    // With a selection the dialog's own rule for the button holds; only an empty selection is
    // decided here, by the folder on display.
    if (!dialog || !button || !dialog->selectedFiles().isEmpty()) {
        return;
    }
    const bool oldFolder = openPanelAllowedUrl(dialog->directory().absolutePath());
    // setEnabled sends an EnabledChange event, which leads through eventFilter back to this
    // method. The second time the states are equal, and this comparison ends the loop.
    if (button->isEnabled() != oldFolder) {
        button->setEnabled(oldFolder);
    }
}

void TVKOldTamselMigrationWindowController::
    continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel()
{
    if (m_migrating) {
        return;
    }
    // The folder can vanish while the panel is open. Nothing has been locked yet, so the error
    // view can be closed at once.
    if (!TVKOldTamselFacade::thereIsOldData()) {
        m_box->setCurrentWidget(m_errorView);
        return;
    }
    // Unless a test has set its own run, this is the real migration with a pause of 1.5 seconds
    // and the shared termination holder.
    const Run run
        = runForTesting().value_or(Run{&TVKOldTamselFacade::migrateOldData, 1.5, nullptr});
    TVKAppLevelTerminationHolder *delegate
        = run.delegate ? run.delegate : TVKAppLevelTerminationHolder::sharedHolder();
    if (delegate) {
        // Set before the work is queued, so the program cannot be asked to quit between the start
        // and the first write. The pointer is used again on the background queue, so the holder
        // must outlive the run.
        delegate->setDisallowTermination(true);
    }
    // From here the event filter refuses to close the window, and the helper keeps this controller
    // even if its window is hidden.
    m_migrating = true;
    setClosable(false);
    m_box->setCurrentWidget(m_migratingDataView);
    m_progressIndicator->startAnimation();
    QPointer<TVKOldTamselMigrationWindowController> guard(this);
    platform::Dispatch::globalAsync([guard, run, delegate] {
        // A run without a function counts as failed and ends in the error view.
        const bool succeeded = run.migrate ? run.migrate() : false;
        if (run.pauseSeconds > 0) {
            // usleep takes microseconds: 1.5 becomes 1,500,000. The pause follows the work, so
            // even a very quick migration leaves the progress view up for that long.
            QThread::usleep(static_cast<unsigned long>(run.pauseSeconds * 1e6));
        }
        // Done here and not in migrationDidEnd, so that quitting is allowed again even when the
        // controller is gone by then.
        if (delegate) {
            delegate->setDisallowTermination(false);
        }
        // Widgets may be touched only on the main thread, and the guard is tested there because
        // that is where the controller is destroyed.
        platform::Dispatch::mainAsync([guard, succeeded] {
            if (guard) {
                guard->migrationDidEnd(succeeded);
            }
        });
    });
}

void TVKOldTamselMigrationWindowController::migrationDidEnd(bool succeeded)
{
    QPointer<TVKOldTamselMigrationWindowController> guard(this);
    // The outcome is shown from the indicator's block, and the migrating flag stays set until that
    // block runs. The guard is needed again, as the controller may be gone by then.
    m_progressIndicator->stopAnimationWithBlock([guard, succeeded] {
        if (!guard) {
            return;
        }
        guard->m_migrating = false;
        if (succeeded) {
            // The close box is not given back here: it returns when the user ticks the check box.
            // After a failure it returns at once.
            guard->m_box->setCurrentWidget(guard->m_successView);
            TVKOldTamselPreferencesFacade::setOldTamselDataHasAlreadyBeenSuccessfullyMigrated();
        } else {
            guard->setClosable(true);
            guard->m_box->setCurrentWidget(guard->m_errorView);
        }
    });
}

void TVKOldTamselMigrationWindowController::iUnderstand(bool checked)
{
    // Unticking takes both ways of closing away again.
    m_successViewCloseButton->setEnabled(checked);
    setClosable(checked);
}
