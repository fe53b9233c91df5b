#pragma once

#include <QObject>
#include <QPointer>

class QCheckBox;
class QDialog;
class QPushButton;

// The notice shown once on a library that the migration made from the previous version's data.
// Its window is a sheet on the library window; the dismiss button is enabled only while the
// checkbox says that the notice was read. Outlets: "iHaveCarefullyReadCheckbox", "dismissButton".
class TVKLibraryMigratedWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryMigratedWindowController)

public:
    TVKLibraryMigratedWindowController();
    // Destroys the window unless a library window took it over as its sheet.
    ~TVKLibraryMigratedWindowController() override;

    // The outlets are found by their names in the window.
    QDialog *window() const { return m_window.data(); }

    // Actions.
    void iHaveCarefullyReadCheckbox(bool checked);
    // Ends the sheet through the window it is on.
    void dismissButton();

private:
    QPointer<QDialog> m_window;
    QCheckBox *m_checkbox = nullptr;
    QPushButton *m_dismissButton = nullptr;
};
