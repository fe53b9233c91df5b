/*
 * Builds the library window's toolbar and keeps its items in step with two flags, enabled and on
 * an inactive window. Each change of a flag runs through updateItems, which brings both items up
 * to date. The menu commands change the toolbar first and then write the new state to the
 * library's preferences; if writing fails, the error is logged and shown, and the toolbar keeps
 * the change. Import clicks go to the window controller, while filter text leaves as a
 * notification.
 */
#include "library/toolbar/TVKLibraryToolbarHelper.h"

#include "library/toolbar/TVKLibrarySearchToolbarItem.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "storage/AlertCustom.h"

#include <QAction>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolBar>
#include <QUuid>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// The modes are kept on the toolbar itself as dynamic properties, so the static getters and
// setters work on the toolbar they are given and need no helper.
constexpr const char *kDisplayModeProperty = "tamselToolbarDisplayMode";
constexpr const char *kSizeModeProperty = "tamselToolbarSizeMode";
constexpr const char *kImageNameProperty = "tamselImageName";

// Icons of the regular and the small toolbar, in points.
constexpr int kRegularIconSize = 32;
constexpr int kSmallIconSize = 24;

const QString kActiveImportImageName = u"Import.icns"_s;
const QString kInactiveImportImageName = u"ImportForInactiveWindow.icns"_s;

// Our resources carry the images under their names, as scalable pictures.
QIcon iconForImageName(const QString &imageName)
{
    // "Import.icns" loses its five-character ending and becomes ":/tamsel/icons/Import.svg". The
    // ending is cut without a check, so each name passed in must have it.
    QString base = imageName;
    base.chop(QStringLiteral(".icns").size());
    return QIcon(u":/tamsel/icons/"_s + base + u".svg"_s);
}

} // namespace

TVKLibraryToolbarHelper::TVKLibraryToolbarHelper(
    TVKLibraryWindowController *libraryWindowController)
    : TVKLibraryHelper(libraryWindowController)
{
    auto *toolbar = new QToolBar(u"Toolbar"_s);
    toolbar->setObjectName(u"mainToolbar"_s);
    // Each toolbar is a toolbar of its own: its look is saved per library, not shared by name.
    toolbar->setProperty("toolbarIdentifier",
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // The toolbar menu comes from the window (a right-click on the strip asks for it).
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The order matters from here on. makeItems and updateItems reach the toolbar through
    // m_toolbar, and setDisplayMode looks for the filter item among the toolbar's actions, so the
    // items must exist before the mode is set. The last call leaves both items disabled, because
    // m_toolbarIsEnabled starts as false.
    m_toolbar = toolbar;
    makeItems();
    setDisplayMode(toolbar, DisplayModeIconAndLabel);
    setSizeMode(toolbar, SizeModeRegular);
    updateItems();
}

TVKLibraryToolbarHelper::~TVKLibraryToolbarHelper()
{
    // The filter item belongs to the toolbar and can outlive the helper in a window. Once
    // detached, its validate() no longer calls back here.
    if (m_searchItem) {
        m_searchItem->detachToolbarHelper();
    }
    // A toolbar that no window took over is the helper's own.
    if (m_toolbar && !m_toolbar->parent()) {
        delete m_toolbar.data();
    }
}

void TVKLibraryToolbarHelper::makeItems()
{
    QToolBar *toolbar = m_toolbar;
    auto *import = new QAction(u"Import"_s, toolbar);
    import->setObjectName(kImportToolbarItemIdentifier);
    QObject::connect(import, &QAction::triggered, toolbar, [this] { importItem(); });
    toolbar->addAction(import);
    m_importItem = import;

    auto *space = new QWidget(toolbar);
    space->setObjectName(kFlexibleSpaceItemIdentifier);
    // The expanding space takes up the spare width, which pushes the filter field to the right
    // end. The order of the add calls is the order on screen.
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);

    auto *search
        = new TVKLibrarySearchToolbarItem(kSearchFieldToolbarItemIdentifier, this, toolbar);
    // The field acts as the user types.
    QObject::connect(search->searchField(), &QLineEdit::textChanged, toolbar,
                     [this](const QString &text) { searchFieldItem(text); });
    toolbar->addAction(search);
    m_searchItem = search;
}

QToolBar *TVKLibraryToolbarHelper::toolbar() const
{
    return m_toolbar.data();
}

// The flexible space has an identifier too, but is not looked up here, so asking for it gives
// null.
QAction *TVKLibraryToolbarHelper::itemWithIdentifier(const QString &identifier) const
{
    if (identifier == kImportToolbarItemIdentifier) {
        return m_importItem.data();
    }
    if (identifier == kSearchFieldToolbarItemIdentifier) {
        return m_searchItem.data();
    }
    return nullptr;
}

QLineEdit *TVKLibraryToolbarHelper::searchField() const
{
    return m_searchItem ? m_searchItem->searchField() : nullptr;
}

TVKLibrarySearchToolbarItem *TVKLibraryToolbarHelper::searchItem() const
{
    return m_searchItem.data();
}

QString TVKLibraryToolbarHelper::importItemImageName() const
{
    return m_importItem ? m_importItem->property(kImageNameProperty).toString() : QString();
}

void TVKLibraryToolbarHelper::updateItems()
{
    QLM_ASSERT(m_toolbar, u"toolbar expected"_s);
    if (m_importItem) {
        // A disabled toolbar's Import item has no action.
        m_importItem->setEnabled(m_toolbarIsEnabled);
        const QString imageName
            = m_toolbarIsOnInactiveWindow ? kInactiveImportImageName : kActiveImportImageName;
        // The name stored on the action tells which icon is set, so the icon is loaded again only
        // when the name changes. On the first call no name is stored yet, and the icon is set.
        if (m_importItem->property(kImageNameProperty).toString() != imageName) {
            m_importItem->setProperty(kImageNameProperty, imageName);
            m_importItem->setIcon(iconForImageName(imageName));
        }
    }
    if (m_searchItem) {
        m_searchItem->validate();
    }
}

void TVKLibraryToolbarHelper::enableToolbar()
{
    // The flag must be set before updateItems: the filter item reads it back through
    // toolbarIsEnabled().
    m_toolbarIsEnabled = true;
    updateItems();
}

void TVKLibraryToolbarHelper::disableToolbar()
{
    m_toolbarIsEnabled = false;
    updateItems();
}

void TVKLibraryToolbarHelper::updateToolbarForActiveWindow()
{
    m_toolbarIsOnInactiveWindow = false;
    updateItems();
}

void TVKLibraryToolbarHelper::updateToolbarForInactiveWindow()
{
    m_toolbarIsOnInactiveWindow = true;
    updateItems();
}

void TVKLibraryToolbarHelper::runToolbarChangingCodeMakingSureWindowStaysInPlace(
    const std::function<void()> &change)
{
    TVKLibraryWindowController *controller = libraryWindowController();
    QMainWindow *window = controller ? controller->window() : nullptr;
    if (!window) {
        change();
        return;
    }
    // Painting is off until the frame is restored, so the size in between is not drawn.
    window->setUpdatesEnabled(false);
    // This has to be a copy: geometry() returns a reference, which would follow the change.
    const QRect before = window->geometry();
    change();
    // Carries out the pending layout now; otherwise the window could still resize after its frame
    // has been put back.
    if (QLayout *layout = window->layout()) {
        layout->activate();
    }
    QRect after = window->geometry();
    // Only top and height are restored; left edge and width stay as the change left them. With a
    // top of 100 and a height of 600 before, and a height of 632 after the change, the window goes
    // back to 100 and 600.
    after.moveTop(before.top());
    after.setHeight(before.height());
    if (before.height() >= window->minimumHeight() && before.height() <= window->maximumHeight()) {
        window->setGeometry(after);
    }
    window->setUpdatesEnabled(true);
    window->update();
}

void TVKLibraryToolbarHelper::changeDisplayMode(quint64 mode)
{
    runToolbarChangingCodeMakingSureWindowStaysInPlace(
        [this, mode] { setDisplayMode(m_toolbar, mode); });
    // Saving reads the mode back from the toolbar, so it has to follow the change.
    saveToolbarDisplayMode();
}

void TVKLibraryToolbarHelper::handleIconAndTextMenuItem()
{
    changeDisplayMode(DisplayModeIconAndLabel);
}

void TVKLibraryToolbarHelper::handleIconOnlyMenuItem()
{
    changeDisplayMode(DisplayModeIconOnly);
}

void TVKLibraryToolbarHelper::handleTextOnlyMenuItem()
{
    changeDisplayMode(DisplayModeLabelOnly);
}

void TVKLibraryToolbarHelper::saveToolbarDisplayMode()
{
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || !m_toolbar) {
        return;
    }
    platform::Error error;
    if (!controller->libraryPreferencesFileFacade()->setMainToolbarDisplayMode(
            displayMode(m_toolbar), &error)) {
        QLM_ERROR(u"Unable to save toolbar display mode. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->window()->windowTitle(), error, ErrorCustom::Access::Write));
    }
}

void TVKLibraryToolbarHelper::handleHideToolbarMenuItem()
{
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || !m_toolbar) {
        return;
    }
    QToolBar *toolbar = m_toolbar;
    // Works as a switch: a hidden toolbar is shown, a shown one hidden. isHidden() is asked rather
    // than isVisible(), which is also false while the window itself is not on screen. The value
    // saved below is read after the switch.
    runToolbarChangingCodeMakingSureWindowStaysInPlace(
        [toolbar] { toolbar->setVisible(toolbar->isHidden()); });
    platform::Error error;
    if (!controller->libraryPreferencesFileFacade()->setMainToolbarIsHidden(toolbar->isHidden(),
                                                                            &error)) {
        QLM_ERROR(u"Unable to save toolbar is hidden mode. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->window()->windowTitle(), error, ErrorCustom::Access::Write));
    }
}

void TVKLibraryToolbarHelper::handleUseSmallSizeMenuItem()
{
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || !m_toolbar) {
        return;
    }
    // Any size other than small counts as regular here. From SizeModeDefault the first call gives
    // small (24) and the second SizeModeRegular (32); the default does not come back.
    const bool small = sizeMode(m_toolbar) != SizeModeSmall;
    setSizeMode(m_toolbar, small ? SizeModeSmall : SizeModeRegular);
    platform::Error error;
    if (!controller->libraryPreferencesFileFacade()->setMainToolbarUsesSmallSize(small, &error)) {
        QLM_ERROR(u"Unable to save toolbar uses small size mode. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->window()->windowTitle(), error, ErrorCustom::Access::Write));
    }
}

void TVKLibraryToolbarHelper::showToolbarIfHiddenAndBringFocusToSearchField()
{
    if (!m_toolbar) {
        return;
    }
    // The check is needed because the command called here is a switch and would hide a toolbar
    // that is showing.
    if (m_toolbar->isHidden()) {
        handleHideToolbarMenuItem();
    }
    if (QLineEdit *field = searchField()) {
        field->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, typing replaces the previous filter at once.
        field->selectAll();
    }
}

void TVKLibraryToolbarHelper::importItem()
{
    // The flag is tested again because this method is public and can be called without the action,
    // whose disabled state stops only clicks.
    if (TVKLibraryWindowController *controller = libraryWindowController();
        controller && m_toolbarIsEnabled) {
        controller->libraryImportFiles();
    }
}

// Runs on textChanged, which also comes for changes made in code, so clearing the field with
// Escape posts as typing does. The helper is the sender, which lets an observer tell one library's
// field from another's.
void TVKLibraryToolbarHelper::searchFieldItem(const QString &text)
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKLibraryToolbarHelperSearchFieldUpdatedNotification, static_cast<const void *>(this),
        {{u"string"_s, text.isNull() ? u""_s : text}});
}

void TVKLibraryToolbarHelper::setDisplayMode(QToolBar *toolbar, quint64 displayMode)
{
    // The mode is stored as given, before it is matched to a button style. An unknown mode such as
    // 7 is therefore shown as icon and label, yet displayMode() still returns 7 and saving keeps
    // it.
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
    for (QAction *action : toolbar->actions()) {
        // The filter field is a widget of its own that draws its label itself, so the button style
        // does not reach it and the label is switched here.
        if (auto *search = qobject_cast<TVKLibrarySearchToolbarItem *>(action)) {
            search->setLabelShown(displayMode != DisplayModeIconOnly);
        }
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
