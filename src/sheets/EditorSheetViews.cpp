#include "sheets/EditorSheetViews.h"

#include "controls/TVKRowsContainer.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "storage/widgets/WindowQLMSheetScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QDialog>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

using namespace Qt::StringLiterals;

namespace EditorSheetViews {

void layOutNow(QWidget *widget)
{
    if (QLayout *layout = widget->layout()) {
        layout->activate();
        layout->setGeometry(widget->rect());
    }
}

QPushButton *makeButton(const QString &title, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QScrollArea *makeRowsScrollView(const QString &objectName, TVKRowsContainer *rowsContainer,
                                QWidget *parent)
{
    auto *scrollView = new QScrollArea(parent);
    scrollView->setObjectName(objectName);
    scrollView->setFrameStyle(QFrame::Box | QFrame::Plain);
    scrollView->setLineWidth(kRowsScrollViewFrameWidth);
    scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView->setWidgetResizable(true);
    scrollView->setWidget(rowsContainer);
    scrollView->setMinimumHeight(1);
    QPalette palette = scrollView->viewport()->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    scrollView->viewport()->setPalette(palette);
    return scrollView;
}

QWidget *sheetParent(const QDialog *sheet)
{
    QWidget *parent = sheet->parentWidget();
    QWidget *host = parent ? parent->window() : nullptr;
    return host && platform::widgets::Sheet::attachedSheet(host) == sheet ? host : nullptr;
}

void endSheet(const QDialog *sheet, int returnCode)
{
    if (QWidget *host = sheetParent(sheet)) {
        platform::widgets::Sheet::end(host, returnCode);
    }
}

double sheetHeightForRows(double topDistance, double bottomDistance, double rowsContainerHeight)
{
    QLM_ASSERT(topDistance > 0, u"positive top distance expected"_s);
    QLM_ASSERT(bottomDistance > 0, u"positive bottom distance expected"_s);
    return topDistance + bottomDistance + rowsContainerHeight + 2 * kRowsScrollViewFrameWidth;
}

double sheetHeightForRows(const QWidget *sheet, const QScrollArea *scrollView,
                          double rowsContainerHeight)
{
    const QRect scroll = scrollView->geometry();
    return sheetHeightForRows(scroll.top(), sheet->height() - (scroll.top() + scroll.height()),
                              rowsContainerHeight);
}

void setSheetHeightKeepingTopEdge(QDialog *sheet, double height)
{
    QWidget *parent = sheetParent(sheet);
    if (!parent) {
        sheet->resize(sheet->width(), int(std::ceil(height)));
        layOutNow(sheet);
        return;
    }
    // Frames are y-up: keeping the top edge moves the bottom by the change of height.
    const YUpRect old = WindowYUpFrame::frame(sheet);
    YUpRect proposed = old;
    proposed.height = height + (old.height - sheet->height());
    proposed.y = old.maxY() - proposed.height;
    YUpRect newSheetFrame;
    YUpRect newParentFrame;
    WindowQLMSheetScreenFit::verticallyFitSheetFrameToScreen(sheet, proposed, &newSheetFrame,
                                                             &newParentFrame);
    if (newParentFrame != WindowYUpFrame::frame(parent)) {
        WindowYUpFrame::setFrame(parent, newParentFrame);
    }
    WindowYUpFrame::setFrame(sheet, newSheetFrame);
    layOutNow(sheet);
    sheet->update();
}

bool moveFocusRoundLoop(QWidget *sheet, QScrollArea *scrollView, const QList<QWidget *> &loop,
                        bool next, bool enterFromOutside)
{
    const QWidget *focus = sheet->focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < loop.size() && at < 0 && focus; ++i) {
        if (loop.at(i) == focus || loop.at(i)->isAncestorOf(focus)) {
            at = i;
        }
    }
    if (at < 0) {
        if (!enterFromOutside || loop.isEmpty()) {
            return false;
        }
        // Just before the first control, or just after the last.
        at = next ? loop.size() - 1 : 0;
    }
    for (qsizetype step = 1; step <= loop.size(); ++step) {
        QWidget *candidate = loop.at((at + (next ? step : loop.size() - step)) % loop.size());
        if (candidate->isEnabled() && candidate->isVisibleTo(sheet)
            && (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (scrollView && scrollView->widget()
                && scrollView->widget()->isAncestorOf(candidate)) {
                scrollView->ensureWidgetVisible(candidate);
            }
            return true;
        }
    }
    return true;
}

bool postedInSheet(const platform::Notification &notification, const QWidget *sheet)
{
    auto *widget = qobject_cast<QWidget *>(notification.sender.data());
    return widget && notification.object == static_cast<const void *>(widget)
        && widget->window() == sheet;
}

} // namespace EditorSheetViews
