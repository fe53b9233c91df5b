#pragma once

#include "controls/TVKSetBackgroundProtocol.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QFrame;
class QLMNoClickPathControl;
class QLMRoundRectButton;
class TVKFullAndIntrinsicHeightView;

// Posted (object: the row view controller, no user info) by a folder row's plus and minus
// buttons; the library-folders sheet observes them.
extern const QString kTVKFoldersSheetFolderRowViewControllerPlusButtonClickedNotification;
extern const QString kTVKFoldersSheetFolderRowViewControllerMinusButtonClickedNotification;

// One library folder of the library-folders sheet: its path, a minus button that removes it and
// a plus button (shown on the last row only) that adds another. Built in place of the interface
// file "FoldersSheetFolderRowView", 30 points high; its outlets are widgets named
// "backgroundBox", "pathControl", "plusButton" and "minusButton".
class TVKFoldersSheetFolderRowViewController final
    : public QObject
    , public TVKSetBackgroundProtocol
{
    Q_OBJECT
    Q_INTERFACES(TVKSetBackgroundProtocol)
    Q_DISABLE_COPY_MOVE(TVKFoldersSheetFolderRowViewController)

public:
    static constexpr double kRowHeight = 30.0;

    // Both backgrounds in the palette's button colour.
    TVKFoldersSheetFolderRowViewController();
    // initWithDarkColor:andLightColor:
    TVKFoldersSheetFolderRowViewController(const QColor &darkColor, const QColor &lightColor);
    ~TVKFoldersSheetFolderRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *backgroundBox() const { return m_backgroundBox; }
    QLMNoClickPathControl *pathControl() const { return m_pathControl; }
    QLMRoundRectButton *plusButton() const { return m_plusButton; }
    QLMRoundRectButton *minusButton() const { return m_minusButton; }

    // Shows the folder at `path` in the path control.
    void setPath(const QString &path);
    QString path() const { return m_path; }

    // 0 the dark colour, 1 the light one; anything else is a broken invariant.
    void setBackground(quint64 background) override;
    QColor backgroundColor() const { return m_backgroundColor; }

    // Actions of the buttons: post the row's notifications.
    void plusButton(QObject *sender);
    void minusButton(QObject *sender);

private:
    QColor m_darkColor;
    QColor m_lightColor;
    QColor m_backgroundColor;
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QLMNoClickPathControl *m_pathControl = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
    QLMRoundRectButton *m_minusButton = nullptr;
    QString m_path;
};
