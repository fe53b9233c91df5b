#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The name sheet ("LibraryNameWindow"): a field for the library's name with Cancel and Create
// (Change for a rename). It only reports: the text as it is typed (the trimmed name, with whether
// the library is new), and its buttons, each as a notification with the controller as object.
// Create or Change is enabled while the trimmed name is not empty. Escape counts as Cancel.
class TVKLibraryNameWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryNameWindowController)

public:
    TVKLibraryNameWindowController(const QString &libraryName, bool newLibrary,
                                   QWidget *parent = nullptr);
    ~TVKLibraryNameWindowController() override;

    bool newLibrary() const { return m_newLibrary; }
    QLineEdit *textField() const { return m_textField; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *createOrChangeButton() const { return m_createOrChangeButton; }

    // The field's name: its text trimmed of white space at both ends.
    QString name() const;

    void cancelButtonClicked();
    void createOrChangeButtonClicked();

public slots:
    // Escape: as Cancel, so that the sheet ends through its observer.
    void reject() override;

private:
    void textDidChange();

    bool m_newLibrary;
    QLineEdit *m_textField = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_createOrChangeButton = nullptr;
};

inline const QString kTVKLibraryNameWindowControllerTentativeNameChangedNotification
    = QStringLiteral("kTVKLibraryNameWindowControllerTentativeNameChangedNotification");
inline const QString kTVKLibraryNameWindowControllerCreateButtonClickedNotification
    = QStringLiteral("kTVKLibraryNameWindowControllerCreateButtonClickedNotification");
inline const QString kTVKLibraryNameWindowControllerChangeButtonClickedNotification
    = QStringLiteral("kTVKLibraryNameWindowControllerChangeButtonClickedNotification");
inline const QString kTVKLibraryNameWindowControllerCancelButtonClickedNotification
    = QStringLiteral("kTVKLibraryNameWindowControllerCancelButtonClickedNotification");
