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
// a plus button. Built in place of the interface file "FoldersSheetAddNewFolderRowView", 30
// points high; its outlets are widgets named "backgroundBox" and "plusButton". It takes no
// alternating background.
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

private:
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
};
