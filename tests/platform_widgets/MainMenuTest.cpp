/*
 * Checks that one shared menu model drives several menu bars: a menu added to it shows in the bars
 * it was installed into, and clearing it empties them again. The model outlives a single test, so
 * both tests clear it before building their menus and again at the end. The second test asks the
 * model which menu holds a given item.
 */
#include "platform/widgets/MainMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <memory>

using platform::widgets::MainMenu;

namespace {

// Reads the menus from the bar's own actions, in bar order, so a comparison with model->menus()
// covers what the bar holds.
QList<QMenu *> menusOf(const QMenuBar &bar)
{
    QList<QMenu *> menus;
    const QList<QAction *> actions = bar.actions();
    for (const QAction *action : actions) {
        menus.append(action->menu<QMenu *>());
    }
    return menus;
}

} // namespace

TEST(MainMenu, EveryWindowsMenuBarShowsTheSameMenus)
{
    MainMenu *model = MainMenu::sharedMenu();
    model->clear();
    ASSERT_EQ(model, MainMenu::sharedMenu());

    QMenuBar first;
    // Installed while the model is empty: File has to reach this bar through addMenu, whereas the
    // second bar has to receive it on installation.
    model->installInto(&first);
    QMenu *file = model->addMenu(QStringLiteral("&File"));
    QMenuBar second;
    model->installInto(&second);
    // Installing twice adds nothing.
    model->installInto(&second);
    QMenu *edit = model->addMenu(QStringLiteral("&Edit"));

    EXPECT_EQ(model->menus(), (QList<QMenu *>{file, edit}));
    EXPECT_EQ(menusOf(first), model->menus());
    EXPECT_EQ(menusOf(second), model->menus());

    // One object: an item disabled in the model is disabled in every window.
    QAction *close = file->addAction(QStringLiteral("Close"));
    close->setEnabled(false);
    EXPECT_TRUE(menusOf(second).at(0)->actions().contains(close));

    // A window that goes takes nothing of the model with it.
    {
        auto third = std::make_unique<QMenuBar>();
        // The bar is destroyed at the end of this block while still installed, so adding View
        // below runs with one bar gone.
        model->installInto(third.get());
    }
    QMenu *view = model->addMenu(QStringLiteral("&View"));
    EXPECT_EQ(menusOf(first).size(), 3);
    EXPECT_EQ(view->title(), u"&View");

    model->clear();
    EXPECT_TRUE(model->menus().isEmpty());
    EXPECT_TRUE(first.actions().isEmpty());
    EXPECT_TRUE(second.actions().isEmpty());
}

TEST(MainMenu, MenuContainingItemSearchesMenusAndSubmenus)
{
    MainMenu *model = MainMenu::sharedMenu();
    model->clear();
    QMenu *application = model->addMenu(QStringLiteral("&Tamsel"));
    QAction *about = application->addAction(QStringLiteral("About Tamsel"));
    QMenu *file = model->addMenu(QStringLiteral("&File"));
    QMenu *recent = file->addMenu(QStringLiteral("Open Recent"));
    QMenu *deeper = recent->addMenu(QStringLiteral("Older"));
    QAction *old = deeper->addAction(QStringLiteral("Books 2019"));
    // Owned by the model but placed in no menu: parentage must not count as containment.
    QAction *stray = new QAction(QStringLiteral("Not in the menu"), model);

    EXPECT_EQ(model->menuContainingItem(about), application);
    // A submenu's own action counts as an item of the menu that shows it, here File.
    EXPECT_EQ(model->menuContainingItem(recent->menuAction()), file);
    EXPECT_EQ(model->menuContainingItem(old), deeper);
    EXPECT_EQ(model->menuContainingItem(stray), nullptr);
    EXPECT_EQ(model->menuContainingItem(nullptr), nullptr);

    // A submenu shown inside itself must not send the search round for ever.
    recent->addMenu(recent);
    EXPECT_EQ(model->menuContainingItem(stray), nullptr);
    model->clear();
}
