#include "library/toolbar/TVKLibraryToolbarHelper.h"

#include <QToolBar>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kDisplayModeProperty = "tamselToolbarDisplayMode";
constexpr const char *kSizeModeProperty = "tamselToolbarSizeMode";

// Icons of the regular and the small toolbar, in points.
constexpr int kRegularIconSize = 32;
constexpr int kSmallIconSize = 24;

} // namespace

TVKLibraryToolbarHelper::TVKLibraryToolbarHelper(
    TVKLibraryWindowController *libraryWindowController)
    : TVKLibraryHelper(libraryWindowController)
{
    auto *toolbar = new QToolBar(u"Toolbar"_s);
    toolbar->setObjectName(u"mainToolbar"_s);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    m_toolbar = toolbar;
    setDisplayMode(toolbar, DisplayModeIconAndLabel);
    setSizeMode(toolbar, SizeModeRegular);
}

TVKLibraryToolbarHelper::~TVKLibraryToolbarHelper()
{
    // A toolbar that no window took over is the helper's own.
    if (m_toolbar && !m_toolbar->parent()) {
        delete m_toolbar.data();
    }
}

QToolBar *TVKLibraryToolbarHelper::toolbar() const
{
    return m_toolbar.data();
}

void TVKLibraryToolbarHelper::updateToolbarForActiveWindow() { }

void TVKLibraryToolbarHelper::updateToolbarForInactiveWindow() { }

void TVKLibraryToolbarHelper::enableToolbar() { }

void TVKLibraryToolbarHelper::disableToolbar() { }

void TVKLibraryToolbarHelper::setDisplayMode(QToolBar *toolbar, quint64 displayMode)
{
    toolbar->setProperty(kDisplayModeProperty, QVariant::fromValue(displayMode));
    switch (displayMode) {
    case DisplayModeIconOnly:
        toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case DisplayModeLabelOnly:
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    default:
        toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        break;
    }
}

quint64 TVKLibraryToolbarHelper::displayMode(const QToolBar *toolbar)
{
    return toolbar->property(kDisplayModeProperty).toULongLong();
}

void TVKLibraryToolbarHelper::setSizeMode(QToolBar *toolbar, quint64 sizeMode)
{
    toolbar->setProperty(kSizeModeProperty, QVariant::fromValue(sizeMode));
    const int size = sizeMode == SizeModeSmall ? kSmallIconSize : kRegularIconSize;
    toolbar->setIconSize(QSize(size, size));
}

quint64 TVKLibraryToolbarHelper::sizeMode(const QToolBar *toolbar)
{
    return toolbar->property(kSizeModeProperty).toULongLong();
}
