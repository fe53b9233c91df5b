#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QFrame;
class QLMRoundRectButton;
class TVKFullAndIntrinsicHeightView;

// Posted (object: the row view controller, no user info) by the add row's plus button.
extern const QString kTVKFoldersSheetAddNewFolderRowViewControllerPlusButtonClickedNotification;

// The only row of the library-folders sheet while the library has no library folder: a hint and
// a plus button; or, when folders.plist could not be read, a notice that says so. Built in place of
// the interface file "FoldersSheetAddNewFolderRowView", 30 points high; its outlets are widgets
// named "backgroundBox" and "plusButton". It takes no alternating background.
class TVKFoldersSheetAddNewFolderRowViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFoldersSheetAddNewFolderRowViewController)

public:
    static constexpr double kRowHeight = 30.0;

    // The background in the palette's button colour.
    TVKFoldersSheetAddNewFolderRowViewController();
    // initWithColor:
    explicit TVKFoldersSheetAddNewFolderRowViewController(const QColor &color);
    ~TVKFoldersSheetAddNewFolderRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *backgroundBox() const { return m_backgroundBox; }
    QLMRoundRectButton *plusButton() const { return m_plusButton; }

    // Action of the button: posts the row's notification.
    void plusButton(QObject *sender);

    // Turns the row into the notice that folders.plist could not be read: the hint says so and
    // the plus button goes, since no folder can be stored over entries that were not read.
    void showThatStoredFoldersCouldNotBeRead();
    bool showsThatStoredFoldersCouldNotBeRead() const { return m_storedFoldersUnreadable; }

private:
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
    bool m_storedFoldersUnreadable = false;
};
