/*
 * Builds a library on disk and opens its right pane for the tests that derive from
 * `RightPaneTest`. `open` writes the attributes file and the item database, loads the items back,
 * fills the list and shows the pane with nothing selected; it must succeed before the other
 * helpers are used. `select` then changes the list's selection and brings both halves of the pane
 * up to date, and `valueOf` reads an attribute value from the loaded items.
 */
#pragma once

// Ready libraries whose right pane shows a few items with file facts and attribute values.

#include "InnerLibraryTestSupport.h"

#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "views/TVKInnerLibraryMainSplitView.h"
#include "views/rightpane/TVKAttributesPaneViewController.h"
#include "views/rightpane/TVKFileSystemPaneViewController.h"
#include "views/rightpane/TVKRightPaneViewController.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace rightpanetest {

// The three type names share the prefix by which `open` decides which attributes get a database
// column.
inline const QString kTextType = QStringLiteral("com.quillmarsh.Tamsel.type.builtin.text");
inline const QString kNumberType = QStringLiteral("com.quillmarsh.Tamsel.type.builtin.number");
inline const QString kDateType = QStringLiteral("com.quillmarsh.Tamsel.type.builtin.date");
// These uuids serve as the attributes' ids, as database column names and as keys in an item's
// values, so the spelling must be the same in all three.
inline const QString kNotes = QStringLiteral("7D0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F50");
inline const QString kRating = QStringLiteral("7D0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F51");
inline const QString kMissing = QStringLiteral("7D0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F52");
inline const QString kDue = QStringLiteral("7D0F4E3A-1B2D-4C6E-8F9A-0B1C2D3E4F53");

// Every item, in id order.
class LibraryRow final : public TVKGeneralSidebarItemProtocol
{
public:
    // Ignores the controller and returns every row, so filtering with it leaves no item out.
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *) override
    {
        return allItems.rows();
    }
};

// A moment of Berlin's day (the suite fixes TZ).
inline QDateTime berlin(int year, int month, int day, int hour)
{
    // Local time is Berlin's only once `SetUpTestSuite` has set TZ. On 9 March 2024 Berlin is one
    // hour ahead, so 08:00 becomes 07:00 UTC.
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime).toUTC();
}

struct ItemSpec
{
    quint64 itemId;
    // Left empty, it means that no file facts are recorded, and the path, size and dates are then
    // not used.
    QString fileName;
    QString filePath;
    std::optional<qint64> size;
    QDateTime created;
    QDateTime modified;
    // Keyed by attribute uuid.
    QVariantMap values;
};

// Rows 0 to 5 of the list:
//   1 report.pdf in /docs/a, 100 bytes, created 9 March 08:00, Notes "shared", Rating 7
//   2 report.pdf in /docs/b, 100 bytes, created 9 March 20:00, Notes "shared"
//   3 no file facts recorded, no values
//   4 memo.txt in /docs/a, 200 bytes, created 10 March, Notes "shared"
//   5 five.txt, Notes "five"
//   6 six.txt, Notes "six"
inline std::vector<ItemSpec> defaultItems()
{
    // Items 1 and 2 fall on the same Berlin day, 12 hours apart, so their days agree while their
    // times differ.
    const QDateTime march9Morning = berlin(2024, 3, 9, 8);
    const QDateTime march9Evening = berlin(2024, 3, 9, 20);
    const QDateTime march10 = berlin(2024, 3, 10, 9);
    return {
        {1,
         QStringLiteral("report.pdf"),
         QStringLiteral("/docs/a/report.pdf"),
         100,
         march9Morning,
         march9Morning,
         {{kNotes, QStringLiteral("shared")}, {kRating, 7.0}}},
        {2,
         QStringLiteral("report.pdf"),
         QStringLiteral("/docs/b/report.pdf"),
         100,
         march9Evening,
         march9Evening,
         {{kNotes, QStringLiteral("shared")}}},
        {3, QString(), QString(), std::nullopt, QDateTime(), QDateTime(), {}},
        {4,
         QStringLiteral("memo.txt"),
         QStringLiteral("/docs/a/memo.txt"),
         200,
         march10,
         march10,
         {{kNotes, QStringLiteral("shared")}}},
        {5,
         QStringLiteral("five.txt"),
         QStringLiteral("/docs/five.txt"),
         5,
         march10,
         march10,
         {{kNotes, QStringLiteral("five")}}},
        {6,
         QStringLiteral("six.txt"),
         QStringLiteral("/docs/six.txt"),
         6,
         march10,
         march10,
         {{kNotes, QStringLiteral("six")}}},
    };
}

// `open` reads the same "uuid" and "type" keys back from these maps.
inline QVariantMap attributeEntry(const QString &uuid, const QString &type, const QString &name)
{
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("type"), type},
            {QStringLiteral("name"), name}};
}

// The attributes in file order: names sorted give Due, Missing, Notes, Rating.
inline QVariantList defaultAttributes()
{
    return {attributeEntry(kRating, kNumberType, QStringLiteral("Rating")),
            attributeEntry(kNotes, kTextType, QStringLiteral("Notes")),
            attributeEntry(kMissing, QStringLiteral("com.example.type.missing"),
                           QStringLiteral("Missing")),
            attributeEntry(kDue, kDateType, QStringLiteral("Due"))};
}

class RightPaneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The C library picks up the changed variable through `tzset`. The setting stays for the
        // rest of the process.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    // Opens a library holding `items` with `attributes`, shown in the list in id order.
    void open(const QString &name, const std::vector<ItemSpec> &items = defaultItems(),
              const QVariantList &attributes = defaultAttributes())
    {
        // The ASSERTs here leave `open` but not the calling test, which goes on after a failure.
        // The default items are built anew at each call, by when the time zone is set.
        opened = librarytest::openReadyLibrary(name);
        inner = innerlibrarytest::innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
        // Written straight into the library's folder, before the items are stored and loaded.
        ASSERT_TRUE(platform::PropertyList::writeFile(
            opened.folder + QStringLiteral("/attributes.plist"), attributes));
        // Parallel lists: the type at an index belongs to the uuid at that index.
        QStringList uuids;
        QStringList types;
        for (const QVariant &entry : attributes) {
            const QVariantMap map = entry.toMap();
            // Attributes of other types get no column. With the default attributes Rating, Notes
            // and Due are stored and Missing is not.
            if (map.value(QStringLiteral("type"))
                    .toString()
                    .startsWith(QStringLiteral("com.quillmarsh"))) {
                uuids.append(map.value(QStringLiteral("uuid")).toString());
                types.append(map.value(QStringLiteral("type")).toString());
            }
        }
        using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;
        // The columns must exist before the file is opened for replacing items with these uuids.
        for (const QString &uuid : uuids) {
            ASSERT_TRUE(ItemsFile(inner).addNewBlobColumnWithName(uuid, nullptr));
        }
        ItemsFile file(inner);
        ASSERT_TRUE(file.openForReplacingItemsUsingAttributeUuidStrings(uuids, types, nullptr));
        std::vector<std::shared_ptr<TVKItem>> made;
        for (const ItemSpec &spec : items) {
            // The extension is the part after the last dot, "pdf" for "report.pdf". A name without
            // a dot would be taken whole. Item 3 has no name and so gets no facts.
            const std::optional<TVKFileSystemAttributes> facts = spec.fileName.isEmpty()
                ? std::nullopt
                : std::optional(TVKFileSystemAttributes(spec.modified, spec.created,
                                                        spec.fileName.section(QLatin1Char('.'), -1),
                                                        spec.fileName, spec.filePath, spec.size));
            // All items have the same date added and count as existing, item 3 included.
            made.push_back(std::make_shared<TVKItem>(
                spec.itemId, QStringLiteral("Item ") + QString::number(spec.itemId),
                QDateTime(QDate(2024, 1, 1), QTime(12, 0), QTimeZone::utc()), true, facts,
                spec.values));
        }
        ASSERT_TRUE(file.replaceItems(made, nullptr));
        // Closed before the load below reads the items back from disk.
        ASSERT_TRUE(file.closeAfterReplacingItems());
        platform::Error error;
        ASSERT_TRUE(inner->loadAllItemsFromDiskWithError(&error));
        // The empty second argument asks for no sorting. The list is reloaded afterwards, so that
        // it shows the filtered rows.
        inner->innerLibraryItemsHelper()->filterAndSortForItem(&row, {});
        inner->listViewController()->reloadTableView();
        // The right pane shown, as the user sees it once the tools button expanded it.
        auto *split = qobject_cast<TVKInnerLibraryMainSplitView *>(inner->view());
        ASSERT_NE(split, nullptr);
        opened.controller->window()->resize(1000, 640);
        split->setPaneWidths(180, 240, false);
        // Goes before `select`, which refreshes the values of text fields that are already there.
        rightPane()->refreshEntireAttributesPane();
        select({});
    }

    TVKRightPaneViewController *rightPane() const
    {
        // Gives null if the controller is of another type, and the helpers below use the result
        // unchecked.
        return dynamic_cast<TVKRightPaneViewController *>(inner->rightPaneViewController());
    }
    TVKAttributesPaneViewController *attributesPane() const
    {
        return rightPane()->attributesPaneViewController();
    }
    TVKFileSystemPaneViewController *fileSystemPane() const
    {
        return rightPane()->fileSystemPaneViewController();
    }

    // Selects the rows in the list and lets both panes show them.
    void select(const QList<quint64> &rows)
    {
        // These are row indexes, not ids: with the default items {0, 1} selects items 1 and 2. The
        // panes are updated by direct calls, so a test can check them right after this returns.
        inner->listViewController()->selectTableViewRowIndexes(rows);
        rightPane()->updateFileSystemPaneBasedOnCurrentlySelectedItems();
        rightPane()->refreshValuesOfExistingTextFields();
    }

    QVariant valueOf(quint64 itemId, const QString &uuid) const
    {
        // Looks in the loaded items, not in the database. An unknown id gives an invalid variant.
        const TVKItem *item = inner->innerLibraryItemsHelper()->allItemsSet().itemWithId(itemId);
        return item ? item->valueForKeyAssumingUuidStringKey(uuid) : QVariant();
    }

    // Declared before `opened`, so the presenter and the delays are in place before a library
    // opens and outlast it.
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    // Points to the view controller obtained from `opened.controller` and does not own it. Null
    // until `open` has run.
    TVKInnerLibraryViewController *inner = nullptr;
    LibraryRow row;
};

} // namespace rightpanetest
