#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QFrame;
class QLMRoundRectButton;
class TVKFullAndIntrinsicHeightView;

// Posted (object: the row view controller, no user info) by the add row's plus button.
extern const QString kTVKFolderAccessAddNewFolderRowViewControllerPlusButtonClickedNotification;

// The only row of the Folder Access pane while no folder is granted: a hint and a plus button.
// Built by buildView() in place of the interface file "FolderAccessAddNewFolderRowView", 30
// points high; its outlets are widgets named "backgroundBox" and "plusButton". It takes no
// alternating background.
class TVKFolderAccessAddNewFolderRowViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFolderAccessAddNewFolderRowViewController)

public:
    static constexpr double kRowHeight = 30.0;

    // The background in the palette's button colour.
    TVKFolderAccessAddNewFolderRowViewController();
    // initWithColor:
    explicit TVKFolderAccessAddNewFolderRowViewController(const QColor &color);
    ~TVKFolderAccessAddNewFolderRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *backgroundBox() const { return m_backgroundBox; }
    QLMRoundRectButton *plusButton() const { return m_plusButton; }
    QColor color() const { return m_color; }

    // Action of the button: posts the row's notification.
    void plusButton(QObject *sender);

private:
    void buildView();

    QColor m_color;
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
};
