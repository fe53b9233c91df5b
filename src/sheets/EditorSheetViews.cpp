#include "sheets/EditorSheetViews.h"

#include "controls/TVKRowsContainer.h"
#include "platform/widgets/Sheet.h"

#include <QDialog>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>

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

} // namespace EditorSheetViews
