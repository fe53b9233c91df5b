/*
 * Answers the outline view's questions about its two rows: how high each is, which widget fills it
 * and where its cell lies. The item string tells the rows apart, kRootItem for the header and
 * kViewItem for the inner view. Offsets, header name and inner view are read from the controller
 * at every call, so nothing is cached here. Qt comes in through sizeHint and updateEditorGeometry,
 * the controller fetches the widgets when it first makes the rows, and the outline view asks for
 * the frame from its visualRect.
 */
#include "views/TVKViewBelowOutlineViewHeaderDelegate.h"

#include "views/TVKViewBelowOutlineViewHeaderDataSource.h"
#include "views/TVKViewBelowOutlineViewHeaderOutlineView.h"
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

TVKViewBelowOutlineViewHeaderDelegate::TVKViewBelowOutlineViewHeaderDelegate(
    TVKViewBelowOutlineViewHeaderViewController *viewController, QObject *parent)
    : QStyledItemDelegate(parent), m_viewController(viewController)
{
}

TVKViewBelowOutlineViewHeaderDelegate::~TVKViewBelowOutlineViewHeaderDelegate() = default;

bool TVKViewBelowOutlineViewHeaderDelegate::isOwnOutlineView(
    const QAbstractItemView *outlineView) const
{
    // A null view is refused first, because outlineView() is null once the view is gone and the
    // two nulls would compare equal. Callers rely on a true result to use m_viewController without
    // a check of their own.
    return outlineView && m_viewController && outlineView == m_viewController->outlineView();
}

bool TVKViewBelowOutlineViewHeaderDelegate::outlineViewIsGroupItem(
    const QAbstractItemView *outlineView, const QString &item) const
{
    return isOwnOutlineView(outlineView)
        && item == TVKViewBelowOutlineViewHeaderDataSource::kRootItem;
}

bool TVKViewBelowOutlineViewHeaderDelegate::outlineViewShouldSelectItem(const QAbstractItemView *,
                                                                        const QString &) const
{
    return false;
}

double TVKViewBelowOutlineViewHeaderDelegate::outlineViewHeightOfRowByItem(
    const QAbstractItemView *outlineView, const QString &item) const
{
    if (!isOwnOutlineView(outlineView)) {
        return 0;
    }
    if (item == TVKViewBelowOutlineViewHeaderDataSource::kRootItem) {
        // An innerViewYOffset of 5 gives a header row 25 high.
        return m_viewController->innerViewYOffset() + kHeaderRowBaseHeight;
    }
    if (item == TVKViewBelowOutlineViewHeaderDataSource::kViewItem) {
        const QWidget *innerView = m_viewController->innerView();
        // The height is read live, and a missing or destroyed inner view makes the row 0 high. The
        // tree learns of a new height only when it lays its items out again.
        return innerView ? innerView->height() : 0;
    }
    return 0;
}

QWidget *TVKViewBelowOutlineViewHeaderDelegate::outlineViewViewForTableColumn(
    const QAbstractItemView *outlineView, int, const QString &item, QWidget *innerViewRow) const
{
    if (!isOwnOutlineView(outlineView)) {
        return nullptr;
    }
    if (item == TVKViewBelowOutlineViewHeaderDataSource::kViewItem) {
        return innerViewRow;
    }
    if (item != TVKViewBelowOutlineViewHeaderDataSource::kRootItem) {
        return nullptr;
    }
    auto *cellView = new QWidget;
    cellView->setObjectName(u"headerCellView"_s);
    // The label is a child of the cell and goes with it. The cell has no layout, so the label
    // stays where move() puts it and must be sized by hand.
    auto *textField = new QLabel(m_viewController->headerName(), cellView);
    textField->setObjectName(u"textField"_s);
    // The group rows of a source list: small bold capitals in a muted gray.
    QFont font = textField->font();
    font.setBold(true);
    // 13 points become 11.05, while 8 would become 6.8 and are held at 7. A font sized in pixels
    // reports -1 here and so gets 7 as well.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.85));
    textField->setFont(font);
    QPalette palette = textField->palette();
    palette.setColor(QPalette::WindowText, QColor(112, 118, 128));
    textField->setPalette(palette);
    // Comes after setFont, since the size is measured with the font then in use.
    textField->adjustSize();
    // The offset is rounded before the constant is added: a headerXOffset of 3.6 gives 4 + 2 = 6.
    textField->move(int(std::lround(m_viewController->headerXOffset())) + kHeaderTextLeft,
                    int(std::lround(m_viewController->headerYOffset())) + kHeaderTextTop);
    return cellView;
}

QRect TVKViewBelowOutlineViewHeaderDelegate::outlineView(
    const TVKViewBelowOutlineViewHeaderOutlineView *outlineView,
    const QRect &frameInsteadOfDefaultFrame, int forColumn, int andRow) const
{
    if (!isOwnOutlineView(outlineView) || forColumn != 0 || andRow != 1) {
        return frameInsteadOfDefaultFrame;
    }
    // With an offset of -8 the shift is 14. setLeft moves the left edge alone, so a frame from 14
    // to 213 (200 wide) becomes 0 to 213 (214 wide); an offset of 6 leaves it as it is.
    const int shift = int(std::lround(6 - m_viewController->innerViewXOffset()));
    QRect frame = frameInsteadOfDefaultFrame;
    frame.setLeft(frame.left() - shift);
    return frame;
}

QSize TVKViewBelowOutlineViewHeaderDelegate::sizeHint(const QStyleOptionViewItem &option,
                                                      const QModelIndex &index) const
{
    const QString item = index.data(TVKViewBelowOutlineViewHeaderDataSource::kItemRole).toString();
    // The cast gives null when the option carries no item view, and the height then comes out as
    // 0.
    const QAbstractItemView *view = qobject_cast<const QAbstractItemView *>(option.widget);
    return {option.rect.width(), int(std::lround(outlineViewHeightOfRowByItem(view, item)))};
}

void TVKViewBelowOutlineViewHeaderDelegate::paint(QPainter *, const QStyleOptionViewItem &,
                                                  const QModelIndex &) const
{
    // Both rows are widgets of their own, over no background.
}

void TVKViewBelowOutlineViewHeaderDelegate::updateEditorGeometry(QWidget *editor,
                                                                 const QStyleOptionViewItem &option,
                                                                 const QModelIndex &) const
{
    // The rectangle comes from the view's visualRect, so row 1's widened frame reaches its widget
    // whole. The base class would fit the widget to the style's text area instead.
    editor->setGeometry(option.rect);
}
