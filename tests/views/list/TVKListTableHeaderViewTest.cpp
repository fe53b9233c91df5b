/*
 * Grabs a shown list's header as an image and compares colours and positions within it, so that
 * the drawing is checked without stored pictures. ShownList builds the table, shows it and waits
 * for activation, and each test starts from one. The tests sort through the columns object, then
 * read the top pixel row, the first pixel column of a title, the count of Qt's warnings, or the
 * pressed and dragged state. Activation has to come before a highlight is read, because an
 * inactive window shows none.
 */
#include "views/list/TVKListTableHeaderView.h"

#include "ListTestSupport.h"
#include "support/TestSupport.h"
#include "views/list/TVKListTableHeaderCell.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeaderV2>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A shown, active list of Name, Type and Size.
struct ShownList
{
    ShownList()
        : list(5,
               {{TVKItemKeys::name, u"Name"_s},
                {TVKItemKeys::lastResolvedFileExtension, u"Type"_s},
                {TVKItemKeys::lastResolvedFileSize, u"Size"_s}})
    {
        list.view.resize(320, 160);
        list.view.show();
        list.view.activateWindow();
        // Activation arrives asynchronously from the window system, so the constructor waits for
        // it. EXPECT is used because a fatal ASSERT returns a void value, which a constructor does
        // not permit.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&list.view));
    }

    TVKListTableHeaderView *header() const { return list.view.listHeaderView(); }
    // Sets a list of one descriptor, so that the column sorted before does not remain beside the
    // new one.
    void sortBy(const QString &identifier)
    {
        list.columns->setSortDescriptors(
            {TVKSortDescriptor{identifier, true, TVKSortComparison::Plain}});
    }
    // The colour of the top line in the middle of a section.
    QColor topLine(const QImage &rendering, const QString &identifier) const
    {
        // The section is found by its logical index, which stays with the column wherever it is
        // shown. The middle keeps clear of the lines between sections: one that starts at 100 and
        // is 60 wide is read at (130, 0).
        const int logical = list.column(identifier);
        return rendering.pixelColor(
            header()->sectionViewportPosition(logical) + header()->sectionSize(logical) / 2, 0);
    }
    // grab() paints the widget at once, so a change of sorting needs no wait for a repaint.
    QImage rendering() const { return header()->viewport()->grab().toImage(); }

    listtest::ListTable list;
};

// Counts Qt's warnings of pixels read outside an image while it lives.
struct OutOfRangeReads
{
    // The handler is a plain function pointer without an object, hence the static members, and the
    // count starts anew with each instance. Only one may live at a time: a second would store
    // handle itself as s_previous, and a message would then call it without end.
    OutOfRangeReads()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(&handle);
    }
    ~OutOfRangeReads() { qInstallMessageHandler(s_previous); }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && message.contains(u"out of range"_s)) {
            ++s_count;
        }
        // Messages are passed on whether counted or not, so they still reach the test's output.
        if (s_previous) {
            s_previous(type, context, message);
        }
    }
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

// Reduces a colour to a lightness from 0 to 1, so that tests can ask which of two is lighter
// without fixing palette values.
double lightness(const QColor &color)
{
    return color.lightnessF();
}

TEST(TVKListTableHeaderView, IsTheListsHeaderAndTheHighlightFollowsSortAndActivation)
{
    ShownList shown;
    // The readings below come from header(), so it has to be the very header the table shows.
    ASSERT_EQ(shown.list.view.horizontalHeader(), shown.header());

    shown.sortBy(TVKItemKeys::name);
    QImage image = shown.rendering();
    EXPECT_GT(lightness(shown.topLine(image, TVKItemKeys::name)),
              lightness(shown.topLine(image, TVKItemKeys::lastResolvedFileExtension)));
    // The two unsorted sections must match exactly, which confines the highlight to the sorted
    // one.
    EXPECT_EQ(shown.topLine(image, TVKItemKeys::lastResolvedFileExtension),
              shown.topLine(image, TVKItemKeys::lastResolvedFileSize));
    // The pictures are written for a person to look at; the test does not read them back.
    image.save(testsupport::outputFolder() + u"/list-header.png"_s);
    shown.list.view.grab().save(testsupport::outputFolder() + u"/list-header-and-rows.png"_s);

    // Sorting by another column must move the highlight, not add one: Name falls back to the
    // colour of Size.
    shown.sortBy(TVKItemKeys::lastResolvedFileExtension);
    image = shown.rendering();
    EXPECT_GT(lightness(shown.topLine(image, TVKItemKeys::lastResolvedFileExtension)),
              lightness(shown.topLine(image, TVKItemKeys::name)));
    EXPECT_EQ(shown.topLine(image, TVKItemKeys::name),
              shown.topLine(image, TVKItemKeys::lastResolvedFileSize));

    // A window that is not main highlights nothing.
    QWidget other;
    // The sorting by Type stays as it was, so the loss of the highlight can only come from the
    // other window taking activation.
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    image = shown.rendering();
    EXPECT_EQ(shown.topLine(image, TVKItemKeys::lastResolvedFileExtension),
              shown.topLine(image, TVKItemKeys::name));
}

TEST(TVKListTableHeaderView, TitlesStartTwoPointsRightOfTheStylesPlace)
{
    ShownList shown;
    TVKListTableHeaderView *header = shown.header();
    const int logical = shown.list.column(TVKItemKeys::name);
    const QRect frame(0, 0, header->sectionSize(logical), header->height());
    QStyleOptionHeaderV2 option;
    header->styleOptionForSection(&option, logical);
    // The section is drawn at the image's origin, so an x in the image is an x in the section. The
    // option asks for no sort arrow, which could otherwise be taken for part of a title.
    option.rect = frame;
    option.sortIndicator = QStyleOptionHeader::None;

    // The first column of pixels that differs from an empty section.
    const auto firstTitleColumn = [&](const std::function<void(QPainter &)> &drawTitle) {
        QImage empty(frame.size(), QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        // Both images get the same section background, so the pixels in which they differ belong
        // to the title.
        QImage titled = empty;
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&empty);
            header->style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, header);
        }
        {
            QPainter painter(&titled);
            header->style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, header);
            drawTitle(painter);
        }
        // Columns are the outer loop, so the first difference found is the leftmost one, whatever
        // its row.
        for (int x = 0; x < frame.width(); ++x) {
            for (int y = 0; y < frame.height(); ++y) {
                if (titled.pixel(x, y) != empty.pixel(x, y)) {
                    return x;
                }
            }
        }
        // Nothing was drawn over the section.
        return -1;
    };
    const int styles = firstTitleColumn([&](QPainter &painter) {
        QStyleOptionHeaderV2 label = option;
        // The style's own place for the title, which the cell's place is measured against.
        label.rect = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        header->style()->drawControl(QStyle::CE_HeaderLabel, &label, &painter, header);
    });
    const int ours = firstTitleColumn([&](QPainter &painter) {
        // The cell gets the option with the whole frame and finds the title's place itself.
        TVKListTableHeaderCell(header, logical).drawInteriorWithFrame(painter, option);
    });
    // Without this check a style that drew nothing would give -1 and shift the comparison. If the
    // style starts at 5, the cell has to start at 5 + kTitleOffset; a cell that drew nothing would
    // give -1 - 5 = -6.
    ASSERT_GE(styles, 0);
    EXPECT_EQ(ours - styles, TVKListTableHeaderCell::kTitleOffset);
}

TEST(TVKListTableHeaderView, PatchesWithoutASamplePixelAreSkipped)
{
    ShownList shown;
    shown.sortBy(TVKItemKeys::name);
    TVKListTableHeaderView *header = shown.header();

    // A header lower than the top line's sample row; sections one, two and no points wide.
    OutOfRangeReads reads;
    header->setFixedHeight(4);
    // Must precede the resizing, since resizeSection() raises a smaller positive width to the
    // minimum.
    header->setMinimumSectionSize(0);
    header->resizeSection(shown.list.column(TVKItemKeys::name), 1);
    header->resizeSection(shown.list.column(TVKItemKeys::lastResolvedFileExtension), 2);
    header->resizeSection(shown.list.column(TVKItemKeys::lastResolvedFileSize), 0);
    // The first grab draws the one point wide section both sorted and pressed; the second has the
    // two points wide one sorted and none pressed.
    header->setStateOfSection(shown.list.column(TVKItemKeys::name), true);
    EXPECT_FALSE(header->viewport()->grab().isNull());
    header->setStateOfSection(shown.list.column(TVKItemKeys::name), false);
    shown.sortBy(TVKItemKeys::lastResolvedFileExtension);
    EXPECT_FALSE(header->viewport()->grab().isNull());
    EXPECT_EQ(OutOfRangeReads::s_count, 0);

    // Every column hidden: the top line runs across the whole header in one colour.
    header->setFixedHeight(24);
    for (int column = 0; column < shown.list.columns->count(); ++column) {
        shown.list.columns->setHidden(column, true);
    }
    const QImage image = shown.rendering();
    // Makes sure that the two pixels compared lie apart: with a width of 11 they are at 1 and 9.
    ASSERT_GT(image.width(), 10);
    EXPECT_EQ(image.pixelColor(1, 0), image.pixelColor(image.width() - 2, 0));
}

TEST(TVKListTableHeaderView, APressTurnsTheSectionOnAndADragTellsTheTable)
{
    ShownList shown;
    TVKListTableHeaderView *header = shown.header();
    QWidget *viewport = header->viewport();
    const int type = shown.list.column(TVKItemKeys::lastResolvedFileExtension);
    const QPoint start = shown.list.headerPoint(TVKItemKeys::lastResolvedFileExtension);

    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    EXPECT_TRUE(header->stateOfSection(type));
    // A press alone lights the section but is not a drag yet.
    EXPECT_FALSE(shown.list.view.someTableColumnIsBeingDragged());
    // Built by hand so that the event reports the left button as held during the move. The 40
    // points are far more than the jitter of a click.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 0)),
                     viewport->mapToGlobal(QPointF(start + QPoint(40, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(shown.list.view.someTableColumnIsBeingDragged());
    // The release has to end both states, the header's and the table's.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(40, 0));
    EXPECT_FALSE(header->stateOfSection(type));
    EXPECT_FALSE(shown.list.view.someTableColumnIsBeingDragged());
}

} // namespace
