#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QLMNoClickPathControl;
class QWidget;
class TVKRightPaneViewController;
class TVKViewBelowOutlineViewHeaderViewController;

// The file-system inspector, below "FILE SYSTEM" in the right pane: the file facts that the
// library last recorded for the selected items (name, size, path, creation and modification
// day). Each fact follows the rule none, one or several: where no selected item has it a text
// says so, where all agree it is shown, where they differ a text says that there are several;
// both texts in the disabled text colour. Two dates count as equal when they fall on the same
// day of the user's time zone. It never reads a file.
//
// The size field's "objectValue" is the size in bytes (qint64) and the date fields' the first
// moment of the day (QDateTime); the three show them as texts of the user's locale. All fields
// are read-only.
//
// Main thread only.
class TVKFileSystemPaneViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFileSystemPaneViewController)

public:
    static constexpr int kFileInfoViewHeight = 112;
    static constexpr int kNoSelectionViewHeight = 100;

    explicit TVKFileSystemPaneViewController(TVKRightPaneViewController *rightPaneViewController);
    ~TVKFileSystemPaneViewController() override;

    // The box (objectName "fileSystemPaneView").
    QWidget *view() const;

    void updateBasedOnCurrentlySelectedItems();

    TVKViewBelowOutlineViewHeaderViewController *scrollViewController() const
    {
        return m_scrollViewController.get();
    }
    QWidget *noSelectionView() const { return m_noSelectionView; }
    QWidget *fileInfoView() const { return m_fileInfoView; }
    QLineEdit *fileNameTextField() const { return m_fileNameTextField; }
    QLineEdit *fileSizeTextField() const { return m_fileSizeTextField; }
    QLineEdit *fileCreatedTextField() const { return m_fileCreatedTextField; }
    QLineEdit *fileModifiedTextField() const { return m_fileModifiedTextField; }
    QLMNoClickPathControl *filePathPathControl() const { return m_filePathPathControl; }

private:
    QPointer<TVKRightPaneViewController> m_rightPaneViewController;
    QPointer<QFrame> m_view;
    QPointer<QWidget> m_noSelectionView;
    QPointer<QWidget> m_fileInfoView;
    QLineEdit *m_fileNameTextField = nullptr;
    QLineEdit *m_fileSizeTextField = nullptr;
    QLineEdit *m_fileCreatedTextField = nullptr;
    QLineEdit *m_fileModifiedTextField = nullptr;
    QLMNoClickPathControl *m_filePathPathControl = nullptr;
    std::unique_ptr<TVKViewBelowOutlineViewHeaderViewController> m_scrollViewController;
};
