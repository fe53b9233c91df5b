// Pop-up items by represented object, unchecking a menu, and the path control that ignores
// clicks.

#include "storage/widgets/MenuCustom.h"
#include "storage/widgets/PopUpButtonQLMSelectItem.h"
#include "storage/widgets/QLMNoClickPathControl.h"

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PopUpButtonQLMSelectItem, FindsAndSelectsByRepresentedObject)
{
    // Like the attributes sheet's type pop-up: items carry their type's identifier.
    QComboBox popUp;
    popUp.addItem(u"Text"_s, u"text"_s);
    popUp.addItem(u"Number"_s, 5);
    popUp.addItem(u"No object"_s);
    // The separator takes an index of its own. The items after it therefore start at 4, which the
    // table below relies on.
    popUp.insertSeparator(3);
    popUp.addItem(u"Five as text"_s, u"5"_s);
    popUp.addItem(u"Text again"_s, u"text"_s);

    using PopUpButtonQLMSelectItem::itemWithRepresentedObject;
    // Each case gives the index of the first match. The double 5.0 finds the integer 5 at index 1,
    // while the text "5" passes it by and matches at 4: numbers compare by value across their
    // types, but text is not converted to a number.
    const struct
    {
        const char *name;
        QVariant object;
        std::optional<int> index;
    } cases[] = {
        {"first of two equal", u"text"_s, 0},
        {"number", 5, 1},
        {"number of another type", 5.0, 1},
        {"text is not the number", u"5"_s, 4},
        {"none", u"date"_s, std::nullopt},
        {"nil matches no item, not even one without object", QVariant(), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(itemWithRepresentedObject(&popUp, c.object), c.index) << c.name;
    }

    PopUpButtonQLMSelectItem::selectItemWithRepresentedObject(&popUp, u"5"_s);
    EXPECT_EQ(popUp.currentIndex(), 4);
    // Index 4 was set by the successful call before, so a search that fails must neither clear the
    // selection nor fall back to the first item.
    PopUpButtonQLMSelectItem::selectItemWithRepresentedObject(&popUp, u"date"_s);
    EXPECT_EQ(popUp.currentIndex(), 4) << "nothing found, nothing changed";
}

TEST(MenuCustom, UncheckAllMenuItems)
{
    QMenu menu;
    QAction *plain = menu.addAction(u"Plain"_s);
    plain->setCheckable(true);
    plain->setChecked(true);
    // An action group is exclusive by default, so a click cannot clear its checked action;
    // unchecking the menu has to clear it nevertheless. The group is a child of the menu but lives
    // on the stack, so it must be declared after the menu to be destroyed before it.
    QActionGroup group(&menu);
    QAction *first = group.addAction(u"First"_s);
    QAction *second = group.addAction(u"Second"_s);
    for (QAction *action : {first, second}) {
        action->setCheckable(true);
        // Creating an action in the group does not put it into the menu. Without this call,
        // menu.actions() would not list it and the loop at the end would not check it.
        menu.addAction(action);
    }
    second->setChecked(true);
    menu.addSeparator();
    QMenu *submenu = menu.addMenu(u"More"_s);
    QAction *nested = submenu->addAction(u"Nested"_s);
    nested->setCheckable(true);
    nested->setChecked(true);

    MenuCustom::uncheckAllMenuItems(&menu);
    // The list also holds the separator and the submenu's own action, which are not checkable and
    // so pass as unchecked.
    for (QAction *action : menu.actions()) {
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
    }
    EXPECT_TRUE(nested->isChecked()) << "items of submenus are not the menu's";
}

TEST(QLMNoClickPathControl, ShowsTheComponentsOfAFileUrl)
{
    QLMNoClickPathControl control;
    EXPECT_TRUE(control.pathComponentTitles().isEmpty());

    const QUrl url = QUrl::fromLocalFile(u"/home/ann/Documents/Report 2024.pdf"_s);
    control.setUrl(url);
    EXPECT_EQ(control.url(), url);
    // The root counts as a component with the title "/", so a path with four names gives five
    // titles.
    EXPECT_EQ(control.pathComponentTitles(),
              (QStringList{u"/"_s, u"home"_s, u"ann"_s, u"Documents"_s, u"Report 2024.pdf"_s}));
    EXPECT_EQ(control.toolTip(), u"/home/ann/Documents/Report 2024.pdf"_s);

    // The file-system inspector's placeholders.
    control.setUrl(QUrl::fromLocalFile(u"/No path"_s));
    EXPECT_EQ(control.pathComponentTitles(), (QStringList{u"/"_s, u"No path"_s}));
    // A URL that is not a local file has no components, and the titles of the URL before it must
    // not linger.
    control.setUrl(QUrl(u"https://example.org/a"_s));
    EXPECT_TRUE(control.pathComponentTitles().isEmpty());
}

TEST(QLMNoClickPathControl, ClicksEndAtTheControl)
{
    // Qt hands a mouse event that a widget ignores on to its parent. These counters would
    // therefore rise if the control let a click through.
    struct ClickCountingWindow : QWidget
    {
        void mousePressEvent(QMouseEvent *) override { ++presses; }
        void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }
        int presses = 0;
        int doubleClicks = 0;
    } window;
    window.resize(400, 100);
    // The window owns the control as its parent and deletes it.
    auto *control = new QLMNoClickPathControl(&window);
    control->setUrl(QUrl::fromLocalFile(u"/home/ann/Documents"_s));
    control->setGeometry(10, 10, 300, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The position is in the control's own coordinates and lies inside its 300 by 24 pixels.
    QTest::mouseClick(control, Qt::LeftButton, {}, {40, 12});
    QTest::mouseDClick(control, Qt::LeftButton, {}, {40, 12});
    QTest::mouseClick(control, Qt::RightButton, {}, {40, 12});
    EXPECT_EQ(window.presses, 0);
    EXPECT_EQ(window.doubleClicks, 0);
    EXPECT_EQ(control->url(), QUrl::fromLocalFile(u"/home/ann/Documents"_s));

    // The window itself does get clicks beside the control.
    QTest::mouseClick(&window, Qt::LeftButton, {}, {350, 60});
    // The point (350, 60) lies right of the control, which ends at x = 310, and below it. The
    // count of 1 shows that the window does record presses, so the zeros above mean something.
    EXPECT_EQ(window.presses, 1);
}

// Every title is shown whole while the control has its full width, whatever the font sizes
// its text in fractions; short of it, the first titles go, then the last one is elided.
TEST(QLMNoClickPathControl, ShowsTitlesWholeWhenTheyFit)
{
    QLMNoClickPathControl control;
    for (const QString &path :
         {u"/mnt/tmpfs/Moved.tqlib"_s, u"/home/ann/Documents/Report 2024.pdf"_s}) {
        control.setUrl(QUrl::fromLocalFile(path));
        const QStringList titles = control.pathComponentTitles();
        // Fractional sizes give text widths that are not whole pixels, where a width rounded down
        // would cut a title.
        for (const qreal size : {9.0, 10.5, 11.3, 12.0, 12.7, 13.0, 13.4, 14.6, 15.0, 16.2}) {
            SCOPED_TRACE(qPrintable(u"%1 at %2pt"_s.arg(path).arg(size)));
            QFont font = control.font();
            font.setPixelSize(1); // Resets a point size.
            font.setPointSizeF(size);
            // Without hinting, glyph advances can stay fractional instead of snapping to whole
            // pixels.
            font.setHintingPreference(QFont::PreferNoHinting);
            control.setFont(font);
            // The hint depends on both the URL and the font, so it is read anew after each font
            // change.
            const QSize full = control.sizeHint();
            control.resize(full);
            EXPECT_EQ(control.shownTitles(), titles);
            control.resize(full + QSize(200, 0));
            EXPECT_EQ(control.shownTitles(), titles);

            // One pixel short of the hint is enough to drop the first title. A dropped title stays
            // in the list as an empty string, so the positions still match those of the
            // components.
            control.resize(full.width() - 1, full.height());
            QStringList shown = control.shownTitles();
            EXPECT_EQ(shown.first(), QString()) << "the root's title goes first";
            EXPECT_EQ(shown.mid(1), titles.mid(1));

            // The widest width at which the last title is not whole: all others have gone.
            int width = full.width();
            // Narrows the control pixel by pixel until the last title changes. The check for a
            // width above 0 ends the loop even if the title never does.
            while (width > 0 && control.shownTitles().last() == titles.last()) {
                control.resize(--width, full.height());
            }
            shown = control.shownTitles();
            // With the four titles of the first path, three empty strings are expected here,
            // followed by the elided file name.
            EXPECT_EQ(shown.mid(0, shown.size() - 1), QStringList(titles.size() - 1, QString()));
            EXPECT_TRUE(shown.last().contains(u"\u2026"_s)) << shown.last().toStdString();
        }
    }
}

TEST(QLMNoClickPathControl, PaintsWhenNarrowAndDisabled)
{
    QLMNoClickPathControl control;
    control.setUrl(QUrl::fromLocalFile(u"/home/ann/a rather long folder name/Report.pdf"_s));
    const QSize full = control.sizeHint();
    // Makes sure that the widths 120, 40 and 1 below really are too narrow for the whole path.
    EXPECT_GT(full.width(), 200);
    control.setEnabled(false);
    for (int width : {full.width(), 120, 40, 1}) {
        control.resize(width, full.height());
        // Grabbing renders the widget without showing it, so the paint code runs at each width,
        // down to a single pixel.
        const QImage image = control.grab().toImage();
        EXPECT_EQ(image.width(), width);
    }
}

} // namespace
