#include "sheets/smartlist/TVKSmartListSheetWindow.h"

#include "sheets/smartlist/TVKSmartListSheetWindowController.h"

#include <QMouseEvent>

using namespace Qt::StringLiterals;

TVKSmartListSheetWindowContentView::TVKSmartListSheetWindowContentView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"contentView"_s);
    // acceptsFirstResponder: it takes the focus by click and from the program, not by Tab (the
    // sheet's Tab loop runs through its fields).
    setFocusPolicy(Qt::ClickFocus);
}

TVKSmartListSheetWindowContentView::~TVKSmartListSheetWindowContentView() = default;

void TVKSmartListSheetWindowContentView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

TVKSmartListSheetWindowOurDelegate::TVKSmartListSheetWindowOurDelegate(
    TVKSmartListSheetWindowController *smartListSheetWindowController)
    : QObject(smartListSheetWindowController)
    , m_smartListSheetWindowController(smartListSheetWindowController)
{
    setObjectName(u"ourDelegate"_s);
}

TVKSmartListSheetWindowOurDelegate::~TVKSmartListSheetWindowOurDelegate() = default;

bool TVKSmartListSheetWindowOurDelegate::potentiallyPerformCustomEscapeKeyStuff()
{
    TVKSmartListSheetWindowController *sheet = m_smartListSheetWindowController;
    if (!sheet) {
        return false;
    }
    const QList<QWidget *> children = childWindows(sheet);
    if (children.isEmpty()) {
        return false;
    }
    // The field that owns the attached window loses the focus, and with it its window.
    for (QWidget *child : children) {
        child->hide();
    }
    sheet->contentView()->setFocus(Qt::OtherFocusReason);
    return true;
}

QList<QWidget *> TVKSmartListSheetWindowOurDelegate::childWindows(const QWidget *window)
{
    QList<QWidget *> windows;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isWindow() && widget->isVisible()) {
            windows.append(widget);
        }
    }
    return windows;
}
