#pragma once

#include <QHash>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QToolBar;
class QWidget;
class TVKPreferencesPaneProtocol;

// The preferences window: a toolbar whose items select panes, the current pane's view in a box
// that fills the window's content, and the window sized to the pane. Built by
// buildPreferencesWindow() in place of the interface file "PreferencesWindow"; the box is the
// central widget named "box". The window hosts the application's menu bar.
//
// A naming rule ties each toolbar item to its pane: with E the pane's essential name, the item's
// identifier is "Preferences" + E + "ToolbarItem" and the pane's class is
// "TVK" + E + "PreferencesViewController"; the pane is made by the factory registered under that
// class name. Breaking the rule is a broken invariant.
class TVKPreferencesWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKPreferencesWindowController)

public:
    // Makes a pane controller (a QObject that is a TVKPreferencesPaneProtocol) for the window.
    using PaneFactory = std::function<QObject *(TVKPreferencesWindowController *controller)>;

    static inline const QString kFolderAccessToolbarItemIdentifier
        = QStringLiteral("PreferencesFolderAccessToolbarItem");

    // Builds the window, selects the first item and shows its pane without animation, and
    // centres the window.
    TVKPreferencesWindowController();
    ~TVKPreferencesWindowController() override;

    QMainWindow *window() const { return m_window; }
    QToolBar *toolbar() const { return m_toolbar; }
    QFrame *box() const { return m_box; }
    QObject *currentViewController() const { return m_currentViewController; }
    QString currentViewControllerClassName() const { return m_currentViewControllerClassName; }

    // Shows the window and brings it to the front.
    void showWindow();

    // The toolbar's delegate answers, for its own toolbar only ("invalid toolbar" otherwise).
    QStringList toolbarAllowedItemIdentifiers(const QToolBar *toolbar) const;
    QStringList toolbarDefaultItemIdentifiers(const QToolBar *toolbar) const;
    QStringList toolbarSelectableItemIdentifiers(const QToolBar *toolbar) const;
    // A new item for a known identifier, null for any other.
    QAction *toolbarItemForItemIdentifier(const QToolBar *toolbar, const QString &identifier);

    // Action of the toolbar items: switches to the clicked item's pane, with animation, unless
    // it is the current one. A sender that is not an item is logged and ignored.
    void toolbarItemClicked(QObject *sender);

    static void assertValidToolbarItemIdentifier(const QString &identifier);
    static void assertValidViewControllerClassName(const QString &className);
    static QString parseEssentialFromToolbarItemIdentifier(const QString &identifier);
    static QString parseEssentialFromViewControllerClassName(const QString &className);

    // Shows the pane of the essential name `essential`: a new pane controller from its factory
    // (the previous one is released), the window resized around it with its top edge kept and
    // fitted to the screen, the view pinned into the box, and the focus given to its first
    // focus view. This build switches without animation.
    void switchToViewUsingEssential(const QString &essential, bool animate);

    // The pane factories by class name; the program's own panes are always there.
    static const QHash<QString, PaneFactory> &paneFactories();
    // Adds or replaces the factory of `className` (tests).
    static void setPaneFactoryForTesting(const QString &className, const PaneFactory &factory);

private:
    void buildPreferencesWindow();

    QPointer<QMainWindow> m_window;
    QToolBar *m_toolbar = nullptr;
    QActionGroup *m_toolbarItems = nullptr;
    QFrame *m_box = nullptr;
    QObject *m_currentViewController = nullptr;
    QString m_currentViewControllerClassName;
};
