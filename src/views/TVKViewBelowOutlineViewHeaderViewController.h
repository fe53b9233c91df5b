#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TVKViewBelowOutlineViewHeaderDataSource;
class TVKViewBelowOutlineViewHeaderDelegate;
class TVKViewBelowOutlineViewHeaderOutlineView;

// Shows an inner view below a header row of a given name, the way a source list shows a group:
// the second row of a two-row outline view (TVKViewBelowOutlineViewHeaderOutlineView), which is
// also the scroll view, and so the controller's view. Both inspectors of the right pane own one.
//
// The owner may swap the inner view at any time; the swap, and a change of the inner view's
// height, show at the next reloadOutlineView(), which gives row 1 the inner view's height. The
// inner view is never owned here: it stays the owner's, and a swapped-out view is handed back
// without a parent. Row 1's widget is a row of this controller that holds the inner view and
// gives it its width, because Qt deletes an index widget that is replaced.
//
// Vertical elasticity has no counterpart in Qt's scroll views (they never bounce), so that
// argument is kept and changes nothing; without the vertical scroller the view never shows one.
//
// Main thread only.
class TVKViewBelowOutlineViewHeaderViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKViewBelowOutlineViewHeaderViewController)

public:
    TVKViewBelowOutlineViewHeaderViewController(QWidget *innerView, const QString &headerName,
                                                bool shouldDrawTopShadow, double innerViewXOffset,
                                                double innerViewYOffset, bool verticalElasticity,
                                                bool showVerticalScroller, double headerXOffset,
                                                double headerYOffset);
    ~TVKViewBelowOutlineViewHeaderViewController() override;

    // The scroll view: the outline view itself.
    QWidget *view() const;
    TVKViewBelowOutlineViewHeaderOutlineView *outlineView() const;
    TVKViewBelowOutlineViewHeaderDataSource *dataSource() const { return m_dataSource; }
    TVKViewBelowOutlineViewHeaderDelegate *delegate() const { return m_delegate; }

    void setupOutlineViewToUseStandardBehaviorForValidateProposedFirstResponder();
    void reloadOutlineView();

    QWidget *innerView() const { return m_innerView.data(); }
    void setInnerView(QWidget *innerView);

    const QString &headerName() const { return m_headerName; }
    bool shouldDrawTopShadow() const { return m_shouldDrawTopShadow; }
    double innerViewXOffset() const { return m_innerViewXOffset; }
    double innerViewYOffset() const { return m_innerViewYOffset; }
    double headerXOffset() const { return m_headerXOffset; }
    double headerYOffset() const { return m_headerYOffset; }
    bool verticalElasticity() const { return m_verticalElasticity; }

private:
    QPointer<TVKViewBelowOutlineViewHeaderOutlineView> m_outlineView;
    TVKViewBelowOutlineViewHeaderDataSource *m_dataSource = nullptr;
    TVKViewBelowOutlineViewHeaderDelegate *m_delegate = nullptr;
    QPointer<QWidget> m_innerViewRow;
    QPointer<QWidget> m_innerView;
    QPointer<QWidget> m_shownInnerView;
    QString m_headerName;
    bool m_shouldDrawTopShadow;
    double m_innerViewXOffset;
    double m_innerViewYOffset;
    bool m_verticalElasticity;
    double m_headerXOffset;
    double m_headerYOffset;
    bool m_rowsMade = false;
};
