#include "views/rightpane/TVKRightPaneViewController.h"

#include <QWidget>

using namespace Qt::StringLiterals;

TVKRightPaneViewController::TVKRightPaneViewController(QObject *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    m_view = new QWidget;
    m_view->setObjectName(u"rightPaneView"_s);
}

TVKRightPaneViewController::~TVKRightPaneViewController()
{
    delete m_view.data();
}

QWidget *TVKRightPaneViewController::view() const
{
    return m_view.data();
}
