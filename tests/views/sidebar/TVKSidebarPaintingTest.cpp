// What the sidebar keeps from one paint to the next (laid-out titles, the images' looks) never
// shows through: a painter that painted before paints what a fresh one paints.

#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItem.h"
#include "views/sidebar/TVKSidebarRowPainter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One way to paint a row; the defaults are an unselected row, 200 wide, in the default font.
struct Row
{
    Row(const QString &title, int width = 200, bool selected = false, const QFont &font = QFont())
        : title(title), width(width), selected(selected), font(font)
    {
    }

    QString title;
    int width;
    bool selected;
    QFont font;
};

QImage painted(TVKSidebarRowPainter &painter, const Row &row, const void *identity)
{
    QImage image(240, 22, QImage::Format_ARGB32_Premultiplied);
    // QImage starts with undefined pixels; without the fill, equal paints could compare unequal.
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(10, 0, row.width, 22);
    option.palette = QApplication::palette();
    option.font = row.font;
    option.decorationSize = QSize(16, 16);
    option.textElideMode = Qt::ElideRight;
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (row.selected) {
        option.state |= QStyle::State_Selected;
    }
    TVKSidebarRowLook look;
    // The painter knows a row by this pointer, so two paints with the same identity may share what
    // it kept.
    look.row = identity;
    look.title = row.title;
    look.image = TVKInnerLibraryStoredSidebarItem::imageNamed(u"InnerLibraryRegularListItem"_s);
    look.font = row.font;
    QPainter on(&image);
    painter.paint(&on, option, look);
    return image;
}

} // namespace

TEST(TVKSidebarPainting, ARowPaintsWhatAFreshPainterPaints)
{
    QFont bold;
    bold.setBold(true);
    const Row first{u"Reading"_s};
    const struct
    {
        const char *name;
        Row row;
    } changes[] = {
        {"renamed", {u"Writing"_s}},
        {"narrower, so that the title is cut", {u"Reading"_s, 60}},
        {"selected", {u"Reading"_s, 200, true}},
        {"in another font", {u"Reading"_s, 200, false, bold}},
    };
    // Serves by its address alone, as the row's identity.
    const int identity = 0;
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        TVKSidebarRowPainter used;
        const QImage before = painted(used, first, &identity);
        // The second paint can use what the first one left, and must give the same picture.
        EXPECT_EQ(painted(used, first, &identity), before);
        // The same identity with a changed look is what would bring up a stale title or image.
        const QImage after = painted(used, change.row, &identity);
        TVKSidebarRowPainter fresh;
        EXPECT_EQ(after, painted(fresh, change.row, &identity));
        // Proves that the change is visible at all; otherwise the comparison with the fresh
        // painter would pass on stale contents too.
        EXPECT_NE(after, before);
    }

    // Rows that a reset removed are forgotten; the others keep their titles.
    TVKSidebarRowPainter used;
    const int other = 0;
    painted(used, first, &identity);
    painted(used, {u"Other"_s}, &other);
    // The predicate names the rows to keep: other stays, identity is dropped.
    used.forgetRowsOtherThan([&](const void *row) { return row == &other; });
    TVKSidebarRowPainter fresh;
    EXPECT_EQ(painted(used, {u"Other"_s}, &other), painted(fresh, {u"Other"_s}, &other));
    // A forgotten row can be painted again and is laid out anew.
    EXPECT_EQ(painted(used, first, &identity), painted(fresh, first, &identity));
}
