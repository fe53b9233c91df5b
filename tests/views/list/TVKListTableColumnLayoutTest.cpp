/*
 * Tests the conversion between property-list values and the state of a table's columns: which are
 * shown, in what order and how wide, and which sort descriptors hold. The fixture builds a real
 * table view whose column set holds six known columns. Each test applies a stored value to that
 * set, or writes one out of it, and then reads the set back. Malformed input is part of the
 * contract here: a bad outer value has its own fallback, while bad entries inside a list of maps
 * are skipped one at a time.
 */
#include "views/list/TVKListTableColumnLayout.h"

#include "companion/TVKItemKeys.h"
#include "support/TestSupport.h"
#include "views/list/TVKListColumnsModel.h"
#include "views/list/TVKListTableColumnSet.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableView>

using namespace Qt::StringLiterals;
namespace Layout = TVKListTableColumnLayout;

namespace {

const QString kExistence = TVKItemKeys::lastResolvedExistenceStatus;

// The header takes its sections from the model's columns, so the column set needs a model even
// though these tests look at no cell.
class NoRowsModel final : public TVKListColumnsModel
{
public:
    using TVKListColumnsModel::TVKListColumnsModel;
    int rowCount(const QModelIndex & = {}) const override { return 0; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
};

// Hidden and width are variants, not a bool and a number, so that a case can pass a missing,
// textual or integer value where another type is usual.
QVariantMap entry(const QString &identifier, const QVariant &hidden, const QVariant &width)
{
    return {{u"identifier"_s, identifier}, {u"hidden"_s, hidden}, {u"width"_s, width}};
}

// The columns name, A, B, C, D (each sorting by its identifier) and the existence column, on a
// real header, put in `order` and all shown 100 wide.
struct Columns
{
    explicit Columns(const QStringList &order = {})
    {
        // The set comes first because the model is constructed over it, and the model is installed
        // before columns are appended so that the header follows each insertion. The view is the
        // parent of both, so the raw pointers stay valid as long as the fixture does.
        columns = new TVKListTableColumnSet(&view);
        view.setModel(new NoRowsModel(columns, &view));
        for (const QString &identifier :
             {TVKItemKeys::name, u"A"_s, u"B"_s, u"C"_s, u"D"_s, kExistence}) {
            std::optional<TVKSortDescriptor> prototype;
            // The existence column gets no prototype, which makes it the one column whose key a
            // stored sort order cannot use.
            if (identifier != kExistence) {
                prototype = TVKSortDescriptor{identifier, true, TVKSortComparison::Localized};
            }
            columns->appendColumn(
                {.identifier = identifier, .width = 100, .sortDescriptorPrototype = prototype});
        }
        if (!order.isEmpty()) {
            // The order is given by identifiers but the set wants logical indexes listed from left
            // to right. For C, B, A, D, name, existence that is 3, 2, 1, 4, 0, 5.
            QList<int> logical;
            for (const QString &identifier : order) {
                logical.append(columns->indexOfIdentifier(identifier));
            }
            columns->setTableOrder(logical);
        }
    }

    // Walks the table order, not the logical order, so the result reflects moves as well as
    // hiding.
    QStringList shown() const
    {
        QStringList identifiers;
        for (int column : columns->tableOrder()) {
            if (!columns->isHidden(column)) {
                identifiers.append(columns->identifier(column));
            }
        }
        return identifiers;
    }
    QStringList hiddenInOrder() const
    {
        QStringList identifiers;
        for (int column : columns->tableOrder()) {
            if (columns->isHidden(column)) {
                identifiers.append(columns->identifier(column));
            }
        }
        return identifiers;
    }
    int width(const QString &identifier) const
    {
        return columns->width(columns->indexOfIdentifier(identifier));
    }

    QTableView view;
    TVKListTableColumnSet *columns;
};

} // namespace

TEST(TVKListTableColumnLayout, LayoutsApplyAsTheListsRulesSay)
{
    const QStringList standard{TVKItemKeys::name, u"A"_s, u"B"_s, u"C"_s, u"D"_s, kExistence};
    struct Case
    {
        const char *name;
        QStringList order;
        QVariant layout;
        QStringList shown;
        QStringList hidden;
    };
    // In each case shown and hidden together name all six columns. In the last case the first C
    // entry has an invalid width and D has none, so both are skipped; a skipped entry does not
    // count as C's first, and the later one, with the text "150" as its width, places C. An
    // integer 0 for hidden is accepted too, so name is shown after C.
    const Case cases[] = {
        {"not an array: the name column alone",
         standard,
         QVariantMap{{u"identifier"_s, u"A"_s}},
         {TVKItemKeys::name},
         {u"A"_s, u"B"_s, u"C"_s, u"D"_s, kExistence}},
        {"an array holding a string: the name column alone",
         standard,
         QVariantList{entry(u"A"_s, false, 80), u"B"_s},
         {TVKItemKeys::name},
         {u"A"_s, u"B"_s, u"C"_s, u"D"_s, kExistence}},
        {"an empty array hides everything", standard, QVariantList{}, {}, standard},
        {"hidden entries keep their previous place",
         {u"C"_s, u"B"_s, u"A"_s, u"D"_s, TVKItemKeys::name, kExistence},
         QVariantList{entry(u"A"_s, false, 120), entry(u"B"_s, true, 90),
                      entry(u"C"_s, false, 130)},
         {u"A"_s, u"C"_s},
         {u"B"_s, u"D"_s, TVKItemKeys::name, kExistence}},
        {"a duplicate counts at its first entry, even a hidden one",
         standard,
         QVariantList{entry(u"B"_s, true, 70), entry(u"A"_s, false, 120), entry(u"B"_s, false, 300),
                      entry(u"A"_s, false, 200)},
         {u"A"_s},
         {TVKItemKeys::name, u"B"_s, u"C"_s, u"D"_s, kExistence}},
        {"unknown identifiers and malformed entries are skipped",
         standard,
         QVariantList{entry(u"5F1C5A7E-0000-4000-8000-000000000001"_s, false, 80),
                      entry(u"  "_s, false, 80), entry(u"C"_s, false, QVariant()),
                      QVariantMap{{u"identifier"_s, u"D"_s}, {u"hidden"_s, false}},
                      entry(u"C"_s, false, u"150"_s), entry(TVKItemKeys::name, 0, 250)},
         {u"C"_s, TVKItemKeys::name},
         {u"A"_s, u"B"_s, u"D"_s, kExistence}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one layout's order and hiding from becoming the next
        // one's previous state.
        Columns columns(c.order);
        Layout::setTableColumnLayoutWithPropertyListRepresentation(*columns.columns, c.layout);
        // The two lists are compared separately, so a case fixes the order within the shown and
        // within the hidden columns, but not how the two are interleaved.
        EXPECT_EQ(columns.shown(), c.shown);
        EXPECT_EQ(columns.hiddenInOrder(), c.hidden);
        // No column ever leaves the table.
        EXPECT_EQ(columns.columns->count(), 6);
    }

    // Widths: the first entry's, hidden entries' too, integers and reals alike.
    Columns columns;
    Layout::setTableColumnLayoutWithPropertyListRepresentation(
        *columns.columns,
        QVariantList{entry(u"B"_s, true, 70), entry(u"A"_s, false, 120.6),
                     entry(u"A"_s, false, 200)});
    // 120.6 is rounded to 121, and the second entry for A, with 200, has no effect.
    EXPECT_EQ(columns.width(u"A"_s), 121);
    EXPECT_EQ(columns.width(u"B"_s), 70);
    // A null variant is not an array, so this takes the fallback to the name column alone, which
    // also widens that column from 100 to 250.
    Layout::setTableColumnLayoutWithPropertyListRepresentation(*columns.columns, QVariant());
    EXPECT_EQ(columns.width(TVKItemKeys::name), 250);
}

TEST(TVKListTableColumnLayout, AWrittenLayoutLeavesTheExistenceColumnOutAndReadsBack)
{
    // The existence column stands first so that leaving it out shifts the rest: B is written at 0,
    // and the hidden C at 3, after name and A.
    Columns columns({kExistence, u"B"_s, TVKItemKeys::name, u"A"_s, u"C"_s, u"D"_s});
    columns.columns->setHidden(columns.columns->indexOfIdentifier(u"C"_s), true);
    columns.columns->setWidth(columns.columns->indexOfIdentifier(u"B"_s), 140);
    const QVariantList written
        = Layout::propertyListRepresentationOfTableColumnLayout(*columns.columns);
    ASSERT_EQ(written.size(), 5);
    EXPECT_EQ(written.at(0), QVariant(entry(u"B"_s, false, 140.0)));
    EXPECT_EQ(written.at(3), QVariant(entry(u"C"_s, true, 100.0)));
    // Variants holding an integer and a real of equal value compare equal, so the comparisons
    // above would not notice a width written as an integer.
    EXPECT_EQ(written.at(0).toMap().value(u"width"_s).typeId(), QMetaType::Double);

    Columns other;
    Layout::setTableColumnLayoutWithPropertyListRepresentation(*other.columns, written);
    EXPECT_EQ(other.shown(), (QStringList{u"B"_s, TVKItemKeys::name, u"A"_s, u"D"_s}));
    // The existence column is shown in the source, but as the written layout does not name it,
    // reading back hides it.
    EXPECT_EQ(other.hiddenInOrder(), (QStringList{u"C"_s, kExistence}));
    EXPECT_EQ(other.width(u"B"_s), 140);
}

TEST(TVKListTableColumnLayout, SortOrdersKeepOnlyKeysThatAColumnSortsBy)
{
    Columns columns;
    // Only B and name survive: no column sorts by zzz, the existence column has no prototype, A
    // lacks its direction and one key is blank. The integer 1 counts as ascending.
    const QVariantList stored{
        QVariantMap{{u"key"_s, u"zzz"_s}, {u"ascending"_s, true}},
        QVariantMap{{u"key"_s, u"B"_s}, {u"ascending"_s, false}},
        QVariantMap{{u"key"_s, kExistence}, {u"ascending"_s, true}},
        QVariantMap{{u"key"_s, u"A"_s}},
        QVariantMap{{u"key"_s, u" "_s}, {u"ascending"_s, true}},
        QVariantMap{{u"key"_s, TVKItemKeys::name}, {u"ascending"_s, 1}},
    };
    const QList<TVKSortDescriptor> read
        = Layout::sortDescriptorsWithPropertyListRepresentation(*columns.columns, stored);
    // The stored maps carry no comparison, so Localized can only come from the columns'
    // prototypes. The order is that of the stored list, B before name, not that of the columns.
    EXPECT_EQ(read,
              (QList<TVKSortDescriptor>{{u"B"_s, false, TVKSortComparison::Localized},
                                        {TVKItemKeys::name, true, TVKSortComparison::Localized}}));
    EXPECT_TRUE(
        Layout::sortDescriptorsWithPropertyListRepresentation(*columns.columns, u"B"_s).isEmpty());
    EXPECT_TRUE(Layout::sortDescriptorsWithPropertyListRepresentation(*columns.columns,
                                                                      QVariantList{u"B"_s})
                    .isEmpty());

    // The capture has to exist before the call that logs the warning.
    testsupport::LogCapture log;
    const QVariantList written = Layout::propertyListRepresentationOfSortDescriptors(
        {{u"B"_s, false, TVKSortComparison::Plain}, {u""_s, true, TVKSortComparison::Plain}});
    EXPECT_EQ(written, (QVariantList{QVariantMap{{u"key"_s, u"B"_s}, {u"ascending"_s, false}}}));
    EXPECT_TRUE(log.contains(u"Warning: Skipping sort descriptor; invalid key: ''"_s));

    // A layout drops the sort keys of columns that no longer sort; the others stay.
    columns.columns->setSortDescriptors(read);
    columns.columns->removeColumn(columns.columns->indexOfIdentifier(u"B"_s));
    // The empty layout hides the name column as well, yet its sort key stays: what counts is that
    // a column sorts by the key, not that it is shown.
    Layout::setTableColumnLayoutWithPropertyListRepresentation(*columns.columns, QVariantList{});
    EXPECT_EQ(columns.columns->sortDescriptors(),
              (QList<TVKSortDescriptor>{{TVKItemKeys::name, true, TVKSortComparison::Localized}}));
}
