/*
 * Builds the preferences window, a toolbar above a single box, and swaps panes in that box. An
 * item's object name and a pane's class name share a middle part, the essential: a click parses it
 * from the item, and switchToViewUsingEssential forms the class name, calls its factory, replaces
 * the current pane and resizes the window. The constructor has to make the window, the toolbar and
 * the action group in that order before it asks for an item, since making an item uses all three.
 */
#include "app/preferences/TVKPreferencesWindowController.h"

#include "app/folderaccess/TVKFolderAccessPreferencesViewController.h"
#include "app/preferences/TVKPreferencesPaneProtocol.h"
#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/WindowHelpers.h"
#include "storage/widgets/WindowQLMScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The affixes tie an item to its pane: "PreferencesFolderAccessToolbarItem" has the essential
// "FolderAccess", which leads to the class name "TVKFolderAccessPreferencesViewController".
const QString kToolbarItemPrefix = QStringLiteral("Preferences");
const QString kToolbarItemSuffix = QStringLiteral("ToolbarItem");
const QString kClassPrefix = QStringLiteral("TVK");
const QString kClassSuffix = QStringLiteral("PreferencesViewController");

// The table is keyed by full class name and returned by mutable reference, so that
// setPaneFactoryForTesting can add to it or replace an entry.
QHash<QString, TVKPreferencesWindowController::PaneFactory> &factories()
{
    static QHash<QString, TVKPreferencesWindowController::PaneFactory> table{
        {QStringLiteral("TVKFolderAccessPreferencesViewController"),
         [](TVKPreferencesWindowController *controller) -> QObject * {
             return new TVKFolderAccessPreferencesViewController(controller);
         }},
    };
    return table;
}

void assertValid(const QString &name, const QString &prefix, const QString &suffix)
{
    QLM_ASSERT(name.startsWith(prefix), QStringLiteral("invalid prefix"));
    QLM_ASSERT(name.endsWith(suffix), QStringLiteral("invalid suffix"));
    // The strict comparison demands a middle part: prefix and suffix of a toolbar identifier take
    // 11 characters each, so a valid one has at least 23.
    QLM_ASSERT(name.size() > prefix.size() + suffix.size(), QStringLiteral("invalid length"));
}

// The text between the prefix and the first occurrence of the suffix.
QString parseEssential(const QString &name, const QString &prefix, const QString &suffix)
{
    // For "TVKFolderAccessPreferencesViewController" the suffix starts at 15 and the prefix is 3
    // long, so the 12 characters from 3 on, "FolderAccess", are returned.
    const qsizetype location = name.indexOf(suffix);
    QLM_ASSERT(location >= 0, QStringLiteral("loc expected"));
    QLM_ASSERT(location > prefix.size(), QStringLiteral("fail"));
    return name.mid(prefix.size(), location - prefix.size());
}

} // namespace

TVKPreferencesWindowController::TVKPreferencesWindowController()
{
    buildPreferencesWindow();

    m_toolbar = new QToolBar(m_window);
    m_toolbar->setObjectName(QLMUuid::createUuidString());
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The toggle action is disabled so that it cannot hide the toolbar, the window's only means of
    // switching panes.
    m_toolbar->toggleViewAction()->setEnabled(false);
    m_toolbarItems = new QActionGroup(m_toolbar);
    m_toolbarItems->setExclusive(true);
    if (QAction *item
        = toolbarItemForItemIdentifier(m_toolbar, kFolderAccessToolbarItemIdentifier)) {
        m_toolbar->addAction(item);
    }
    m_window->addToolBar(Qt::TopToolBarArea, m_toolbar);

    const QList<QAction *> items = m_toolbar->actions();
    for (const QAction *item : items) {
        assertValidToolbarItemIdentifier(item->objectName());
    }
    if (!items.isEmpty()) {
        QAction *first = items.first();
        // setChecked() does not emit triggered, so toolbarItemClicked does not run and the first
        // pane has to be switched to explicitly.
        first->setChecked(true);
        switchToViewUsingEssential(parseEssentialFromToolbarItemIdentifier(first->objectName()),
                                   false);
    }
    // Centring comes last, because switching to the first pane has changed the window's size.
    platform::widgets::centerWindow(m_window);
}

TVKPreferencesWindowController::~TVKPreferencesWindowController()
{
    // The pane goes first: its observers and its view belong to this window.
    delete m_currentViewController;
    platform::widgets::releaseWindowLater(m_window);
}

void TVKPreferencesWindowController::buildPreferencesWindow()
{
    m_window = new QMainWindow(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("PreferencesWindow"));
    m_window->setWindowTitle(QStringLiteral("Preferences"));
    // Closing only hides the window, so showWindow can bring it back with its current pane.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setUnifiedTitleAndToolBarOnMac(true);
    m_window->setContextMenuPolicy(Qt::NoContextMenu);
    platform::widgets::MainMenu::sharedMenu()->installInto(m_window->menuBar());

    m_box = new QFrame(m_window);
    m_box->setObjectName(QStringLiteral("box"));
    m_box->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(m_box);
    // Without margins or spacing the pane fills the box exactly, which the height calculation in
    // switchToViewUsingEssential counts on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_window->setCentralWidget(m_box);
}

void TVKPreferencesWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QStringList
TVKPreferencesWindowController::toolbarAllowedItemIdentifiers(const QToolBar *toolbar) const
{
    QLM_ASSERT(toolbar && toolbar == m_toolbar, QStringLiteral("invalid toolbar"));
    // This list also serves as the default and the selectable items, so an identifier added here
    // becomes both; toolbarItemForItemIdentifier must then be able to make its item.
    return {kFolderAccessToolbarItemIdentifier};
}

QStringList
TVKPreferencesWindowController::toolbarDefaultItemIdentifiers(const QToolBar *toolbar) const
{
    return toolbarAllowedItemIdentifiers(toolbar);
}

QStringList
TVKPreferencesWindowController::toolbarSelectableItemIdentifiers(const QToolBar *toolbar) const
{
    return toolbarAllowedItemIdentifiers(toolbar);
}

// Makes a new action for a known identifier and returns null for another one, which the
// constructor checks before adding it.
QAction *TVKPreferencesWindowController::toolbarItemForItemIdentifier(const QToolBar *toolbar,
                                                                      const QString &identifier)
{
    QLM_ASSERT(toolbar && toolbar == m_toolbar, QStringLiteral("invalid toolbar"));
    if (identifier != kFolderAccessToolbarItemIdentifier) {
        return nullptr;
    }
    // An action whose parent is a QActionGroup joins that group, which keeps one item checked at a
    // time.
    auto *item = new QAction(QIcon::fromTheme(QStringLiteral("folder"),
                                              m_window->style()->standardIcon(QStyle::SP_DirIcon)),
                             QStringLiteral("Folder Access"), m_toolbarItems);
    item->setObjectName(identifier);
    item->setCheckable(toolbarSelectableItemIdentifiers(toolbar).contains(identifier));
    connect(item, &QAction::triggered, this, [this, item] { toolbarItemClicked(item); });
    return item;
}

void TVKPreferencesWindowController::toolbarItemClicked(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    if (!item || !m_toolbar->actions().contains(item)) {
        QLM_WARNING(QStringLiteral("Not a toolbar item. Should never happen."));
        return;
    }
    const QString essential = parseEssentialFromToolbarItemIdentifier(item->objectName());
    // A click on the item of the pane already shown changes nothing; switching would discard that
    // pane and build a new one.
    if (!m_currentViewControllerClassName.isEmpty()
        && essential
            == parseEssentialFromViewControllerClassName(m_currentViewControllerClassName)) {
        return;
    }
    switchToViewUsingEssential(essential, true);
}

void TVKPreferencesWindowController::assertValidToolbarItemIdentifier(const QString &identifier)
{
    assertValid(identifier, kToolbarItemPrefix, kToolbarItemSuffix);
}

void TVKPreferencesWindowController::assertValidViewControllerClassName(const QString &className)
{
    assertValid(className, kClassPrefix, kClassSuffix);
}

QString
TVKPreferencesWindowController::parseEssentialFromToolbarItemIdentifier(const QString &identifier)
{
    return parseEssential(identifier, kToolbarItemPrefix, kToolbarItemSuffix);
}

QString
TVKPreferencesWindowController::parseEssentialFromViewControllerClassName(const QString &className)
{
    return parseEssential(className, kClassPrefix, kClassSuffix);
}

void TVKPreferencesWindowController::switchToViewUsingEssential(const QString &essential,
                                                                bool animate)
{
    Q_UNUSED(animate);
    // Empty the box.
    QLayout *boxLayout = m_box->layout();
    // takeAt() hands the layout item to the caller, who has to delete it. That does not delete the
    // widget, which is only hidden here and goes with its pane.
    while (QLayoutItem *item = boxLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
        }
        delete item;
    }

    const QString className = kClassPrefix + essential + kClassSuffix;
    const auto factory = factories().constFind(className);
    QLM_ASSERT(factory != factories().constEnd() && *factory, QStringLiteral("class expected"));
    QObject *controller = (*factory)(this);
    // A factory returns a QObject, which is unrelated to the pane interface, so a dynamic cast is
    // needed to reach it; a class that does not implement the interface gives null.
    auto *pane = dynamic_cast<TVKPreferencesPaneProtocol *>(controller);
    QLM_ASSERT(pane, QStringLiteral("invalid class"));
    // The previous pane and its view go after the current event: the switch may come from
    // inside one of its own handlers.
    if (m_currentViewController) {
        m_currentViewController->deleteLater();
    }
    controller->setParent(this);
    m_currentViewController = controller;
    m_currentViewControllerClassName = className;

    QWidget *view = pane->view();
    QLM_ASSERT(view, QStringLiteral("view expected"));

    // The content view takes exactly the pane's height; the top edge stays where it is.
    if (QLayout *windowLayout = m_window->layout()) {
        // Pending layout changes are applied first, so that the sizes measured below are current.
        windowLayout->activate();
    }
    const YUpRect oldFrame = WindowYUpFrame::frame(m_window);
    // The y axis points up, so a taller window needs a lower y. With a view of 300, a content
    // height of 200 and a frame at y 400 of height 250, the difference is 100 and the new frame
    // has y 300 and height 350: the top edge is at 650 both times.
    const double heightDifference = view->height() - WindowYUpFrame::contentViewHeight(m_window);
    YUpRect frame = oldFrame;
    frame.width = view->width();
    frame.height = oldFrame.height + heightDifference;
    frame.y = oldFrame.y - heightDifference;
    WindowYUpFrame::setFrame(m_window, WindowQLMScreenFit::fitFrameToScreen(m_window, frame));

    // The view joins the layout only after its width and height have been used, since the layout
    // may resize it.
    boxLayout->addWidget(view);
    view->show();
    if (QLayout *windowLayout = m_window->layout()) {
        windowLayout->activate();
    }

    // Focus is set after the view is in the window and shown; a pane that returns null leaves the
    // focus as it is.
    if (QWidget *focus = pane->firstFocusView()) {
        focus->setFocus(Qt::OtherFocusReason);
    }
}

const QHash<QString, TVKPreferencesWindowController::PaneFactory> &
TVKPreferencesWindowController::paneFactories()
{
    return factories();
}

void TVKPreferencesWindowController::setPaneFactoryForTesting(const QString &className,
                                                              const PaneFactory &factory)
{
    // insert() replaces an existing factory of that name. A pane already shown is not affected;
    // the new factory is used at the next switch to it.
    factories().insert(className, factory);
}
