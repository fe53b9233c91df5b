#pragma once

#include <QObject>
#include <QPointer>

class QStackedWidget;
class QWidget;

// The window that moves the previous version's data into a new library. This build has its
// first two states only: "give access" when the old data is there and "no old data" otherwise;
// the migration run and its other states come with the migration itself. Built by
// buildMigrationWindow() in place of the window layout "OldTamselMigrationWindow"; its outlets
// are widgets named "box", "noOldDataView" and "giveAccessView".
class TVKOldTamselMigrationWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKOldTamselMigrationWindowController)

public:
    // Builds the window, centres it and shows the first state's view in the box.
    TVKOldTamselMigrationWindowController();
    ~TVKOldTamselMigrationWindowController() override;

    QWidget *window() const { return m_window; }
    QStackedWidget *box() const { return m_box; }
    QWidget *noOldDataView() const { return m_noOldDataView; }
    QWidget *giveAccessView() const { return m_giveAccessView; }

    // Action: closes the window.
    void closeOrCancel();

private:
    void buildMigrationWindow();

    QPointer<QWidget> m_window;
    QStackedWidget *m_box = nullptr;
    QWidget *m_noOldDataView = nullptr;
    QWidget *m_giveAccessView = nullptr;
};
