/*
 * Puts a header label and the owner's widget into the two rows of an outline view without taking
 * that widget over. The constructor wires model and delegates to the view and ends in
 * reloadOutlineView, which makes the row widgets once and afterwards only swaps what row 1 holds.
 * setInnerView just records the wanted view: m_innerView and m_shownInnerView may differ until the
 * next reload. Widgets are held in QPointers, as they can be destroyed from outside.
 */
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"

#include "views/TVKViewBelowOutlineViewHeaderDataSource.h"
#include "views/TVKViewBelowOutlineViewHeaderDelegate.h"
#include "views/TVKViewBelowOutlineViewHeaderOutlineView.h"

#include <QEvent>
#include <QResizeEvent>

using namespace Qt::StringLiterals;

namespace {

// Row 1's widget: holds the inner view at its top-left corner and gives it the row's width; the
// inner view keeps its own height, which is the row's.
class InnerViewRow final : public QWidget
{
public:
    InnerViewRow() { setObjectName(u"innerViewRow"_s); }

    void setInnerView(QWidget *innerView)
    {
        // A reload without a swap ends here, so the view is not taken out and shown anew.
        if (m_innerView == innerView) {
            return;
        }
        // Only a view still in this row is let go; one that has been given another parent
        // meanwhile is left alone.
        if (m_innerView && m_innerView->parentWidget() == this) {
            m_innerView->hide();
            m_innerView->setParent(nullptr);
        }
        m_innerView = innerView;
        if (innerView) {
            // Reparenting hides a widget, so show() is needed again and comes once place and width
            // are set. In a row 300 wide, a view of 200 by 500 becomes 300 by 500.
            innerView->setParent(this);
            innerView->move(0, 0);
            innerView->resize(width(), innerView->height());
            innerView->show();
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A view that has moved to another parent must not follow this row's width. The height is
        // passed back unchanged because the delegate derives the row's height from it.
        if (m_innerView && m_innerView->parentWidget() == this) {
            m_innerView->resize(event->size().width(), m_innerView->height());
        }
    }

private:
    QPointer<QWidget> m_innerView;
};

} // namespace

TVKViewBelowOutlineViewHeaderViewController::TVKViewBelowOutlineViewHeaderViewController(
    QWidget *innerView, const QString &headerName, bool shouldDrawTopShadow,
    double innerViewXOffset, double innerViewYOffset, bool verticalElasticity,
    bool showVerticalScroller, double headerXOffset, double headerYOffset)
    : m_innerView(innerView)
    , m_headerName(headerName)
    , m_shouldDrawTopShadow(shouldDrawTopShadow)
    , m_innerViewXOffset(innerViewXOffset)
    , m_innerViewYOffset(innerViewYOffset)
    , m_verticalElasticity(verticalElasticity)
    , m_headerXOffset(headerXOffset)
    , m_headerYOffset(headerYOffset)
{
    // Made without a parent; the destructor deletes it unless a parent it was given has done so
    // first. Data source and delegate are children of the controller instead.
    m_outlineView = new TVKViewBelowOutlineViewHeaderOutlineView;
    m_outlineView->setObjectName(u"outlineView"_s);
    m_dataSource = new TVKViewBelowOutlineViewHeaderDataSource(this, this);
    m_delegate = new TVKViewBelowOutlineViewHeaderDelegate(this, this);
    // The model must be set before the reload below, since setIndexWidget works on indexes of the
    // view's own model. The one delegate is set twice: as Qt's for sizes and geometry, and as
    // tvkDelegate for cell frames.
    m_outlineView->setModel(m_dataSource);
    m_outlineView->setItemDelegate(m_delegate);
    m_outlineView->setTvkDelegate(m_delegate);
    if (shouldDrawTopShadow) {
        m_outlineView->setDrawTopShadow(true);
    }
    m_outlineView->setVerticalScrollBarPolicy(showVerticalScroller ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    reloadOutlineView();
}

TVKViewBelowOutlineViewHeaderViewController::~TVKViewBelowOutlineViewHeaderViewController()
{
    // The inner views are the owner's: take the shown one out before the rows go.
    if (m_shownInnerView && m_innerViewRow && m_shownInnerView->parentWidget() == m_innerViewRow) {
        m_shownInnerView->hide();
        m_shownInnerView->setParent(nullptr);
    }
    // The view goes while its model and delegate still exist, as QObject's destructor deletes
    // those children later. If the view is already gone, the pointer is null and nothing happens.
    delete m_outlineView.data();
}

QWidget *TVKViewBelowOutlineViewHeaderViewController::view() const
{
    return m_outlineView.data();
}

TVKViewBelowOutlineViewHeaderOutlineView *
TVKViewBelowOutlineViewHeaderViewController::outlineView() const
{
    return m_outlineView.data();
}

void TVKViewBelowOutlineViewHeaderViewController::
    setupOutlineViewToUseStandardBehaviorForValidateProposedFirstResponder()
{
    if (m_outlineView) {
        m_outlineView->setUseStandardBehaviorForValidateProposedFirstResponder(true);
    }
}

void TVKViewBelowOutlineViewHeaderViewController::setInnerView(QWidget *innerView)
{
    m_innerView = innerView;
}

void TVKViewBelowOutlineViewHeaderViewController::reloadOutlineView()
{
    if (!m_outlineView) {
        return;
    }
    const QString root = TVKViewBelowOutlineViewHeaderDataSource::kRootItem;
    const QString viewItem = TVKViewBelowOutlineViewHeaderDataSource::kViewItem;
    // The row widgets are made on the first call only; later calls go straight to the swap below.
    if (!m_rowsMade) {
        m_rowsMade = true;
        m_dataSource->reload();
        auto *row = new InnerViewRow;
        m_innerViewRow = row;
        // setIndexWidget hands each widget to the view, which deletes it in the end.
        m_outlineView->setIndexWidget(
            m_dataSource->index(0, 0),
            m_delegate->outlineViewViewForTableColumn(m_outlineView, 0, root, nullptr));
        m_outlineView->setIndexWidget(
            m_dataSource->index(1, 0),
            m_delegate->outlineViewViewForTableColumn(m_outlineView, 0, viewItem, row));
    }
    // The cast holds because m_innerViewRow is assigned only from the InnerViewRow made above.
    static_cast<InnerViewRow *>(m_innerViewRow.data())->setInnerView(m_innerView.data());
    // Remembered apart from m_innerView so that the destructor releases the view really in the
    // row, even when setInnerView has named another since.
    m_shownInnerView = m_innerView;
    // Row heights and the rows' widgets follow the inner view now.
    m_outlineView->doItemsLayout();
}
