#pragma once

#include "platform/widgets/OpenPanel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QWidget;
class TVKAppLevelTerminationHolder;
class TVKKvProgressIndicator;

// The window that moves the previous version's data into a new library. Five states, each a
// view in the box: "no old data", "give access" (an open panel on which only the old folder can
// be chosen), "migrating" (the spinner turns while the run goes on in the background and quitting
// is refused), "error" and "success" (closable only once "I understand" is checked).
//
// Built by buildMigrationWindow() in place of the window layout "OldTamselMigrationWindow"; its
// outlets are widgets named "box", "noOldDataView", "giveAccessView", "migratingDataView",
// "errorView", "successView", "progressIndicator" and "successViewCloseButton".
//
// A window manager may close a window that shows no close box (Alt+F4): the window refuses to
// close while migrating and while success waits for its check box, the helper keeps a running
// controller, and the run's result only reaches a controller that still exists.
class TVKOldTamselMigrationWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKOldTamselMigrationWindowController)

public:
    // What a run does; tests give one of their own. The pause after the run keeps the spinner in
    // view long enough to be seen, 1.5 s.
    struct Run
    {
        std::function<bool()> migrate;
        double pauseSeconds = 1.5;
        // Who refuses quitting during the run; null: the running application's delegate.
        TVKAppLevelTerminationHolder *delegate = nullptr;
    };
    static void setRunForTesting(const Run &run);
    static void resetRunForTesting();

    // Builds the window, centres it and shows the first state's view in the box.
    TVKOldTamselMigrationWindowController();
    ~TVKOldTamselMigrationWindowController() override;

    QWidget *window() const { return m_window; }
    QStackedWidget *box() const { return m_box; }
    QWidget *noOldDataView() const { return m_noOldDataView; }
    QWidget *giveAccessView() const { return m_giveAccessView; }
    QWidget *migratingDataView() const { return m_migratingDataView; }
    QWidget *errorView() const { return m_errorView; }
    QWidget *successView() const { return m_successView; }
    TVKKvProgressIndicator *progressIndicator() const { return m_progressIndicator; }
    QPushButton *successViewCloseButton() const { return m_successViewCloseButton; }
    QCheckBox *iUnderstandCheckBox() const { return m_iUnderstandCheckBox; }
    // The access panel while it is up.
    platform::widgets::OpenPanel *accessPanel() const { return m_accessPanel; }

    // From the moment the run is started until its result has been shown.
    bool isMigrating() const { return m_migrating; }
    // Whether the window offers its close box now.
    bool isClosable() const;

    // Actions.
    void closeOrCancel();
    void giveAccess();
    void iUnderstand(bool checked);

    // The access panel's two hooks: exactly the old folder, both sides standardized and with
    // symbolic links resolved (the panel hands over a chosen link's target).
    static bool openPanelAllowedUrl(const QString &path);
    void continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The access panel's "Give Access", while nothing is selected, enabled exactly when the panel
    // shows the old folder: the old folder itself is then what it gives access to.
    void enableGiveAccessInTheOldFolder();
    void buildMigrationWindow();
    void setClosable(bool closable);
    void migrationDidEnd(bool succeeded);

    QPointer<QWidget> m_window;
    QStackedWidget *m_box = nullptr;
    QWidget *m_noOldDataView = nullptr;
    QWidget *m_giveAccessView = nullptr;
    QWidget *m_migratingDataView = nullptr;
    QWidget *m_errorView = nullptr;
    QWidget *m_successView = nullptr;
    TVKKvProgressIndicator *m_progressIndicator = nullptr;
    QPushButton *m_successViewCloseButton = nullptr;
    QCheckBox *m_iUnderstandCheckBox = nullptr;
    QPointer<platform::widgets::OpenPanel> m_accessPanel;
    QPointer<QObject> m_giveAccessButton;
    bool m_migrating = false;
};
