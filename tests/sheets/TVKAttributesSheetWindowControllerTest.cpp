#include "sheets/TVKAttributesSheetWindowController.h"

#include "views/rightpane/RightPaneFixture.h"

#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKBlockingAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "library/sidebar/TVKInnerLibrarySmartListItem.h"
#include "library/window/TVKLibraryBackupWeakHelper.h"
#include "sheets/TVKAttributesSheetAddNewAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetNotificationObserver.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace rightpanetest;
using Row = TVKAttributesSheetAttributeRowViewController;
using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;

namespace {

struct Stored
{
    QString uuid;
    QString type;
    QString name;
    bool operator==(const Stored &) const = default;
};

void PrintTo(const Stored &s, std::ostream *os)
{
    *os << qPrintable(s.name) << " (" << qPrintable(s.type) << ", " << qPrintable(s.uuid) << ")";
}

class AttributesSheetTest : public RightPaneTest
{
protected:
    void SetUp() override { TVKBlockingAnimation::setSteppedFramesForTesting(true); }
    void TearDown() override
    {
        TVKBlockingAnimation::setSteppedFramesForTesting(false);
        TVKAttributesSheetWindowController::setCommitStepFailureForTesting(std::nullopt);
        if (sheet && platform::widgets::Sheet::attachedSheet(window()) == sheet) {
            sheet->cancel(nullptr);
        }
        delete sheet;
    }

    QWidget *window() const { return opened.controller->window(); }

    // Shows the sheet on the library window, as the library's Attributes… command does.
    void begin()
    {
        sheet = new TVKAttributesSheetWindowController(inner, window());
        platform::widgets::Sheet::begin(window(), sheet, [this](int code) { returnCode = code; });
        ASSERT_TRUE(testsupport::waitUntil([this] { return sheet->isVisible(); }));
    }

    QList<Row *> rows() const { return sheet->attributeRowViewControllers(); }
    Row *rowNamed(const QString &name) const
    {
        for (Row *row : rows()) {
            if (row->name() == name) {
                return row;
            }
        }
        ADD_FAILURE() << "no row " << qPrintable(name);
        return nullptr;
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (Row *row : rows()) {
            names.append(row->name());
        }
        return names;
    }
    // Types in by the user, as the field's edits post their change.
    void type(Row *row, const QString &text)
    {
        row->textField()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(row->textField(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(row->textField(), text);
        }
    }

    std::vector<Stored> stored() const
    {
        std::vector<Stored> entries;
        const QVariant file
            = platform::PropertyList::readFile(opened.folder + u"/attributes.plist"_s);
        for (const QVariant &value : file.toList()) {
            const QVariantMap map = value.toMap();
            entries.push_back({map.value(u"uuid"_s).toString(), map.value(u"type"_s).toString(),
                               map.value(u"name"_s).toString()});
        }
        return entries;
    }
    QStringList columns() const
    {
        return ItemsFile(inner).columnNamesWithError(nullptr).value_or(QStringList());
    }
    QStringList backups() const
    {
        return QDir(opened.folder + u"/backups"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // The values of one attribute in items.sqlite3, read afresh, by item id.
    QMap<quint64, QVariant> storedValues(const QString &uuid, const QString &type) const
    {
        QMap<quint64, QVariant> values;
        ItemsFile file(inner);
        EXPECT_TRUE(file.openForGettingAllItemsUsingAttributeUuidStrings({uuid}, {type}, nullptr));
        bool available = true;
        while (true) {
            quint64 id = 0;
            QVariantMap attributeValues;
            EXPECT_TRUE(file.itemAvailable(&available, &id, nullptr, nullptr, nullptr, nullptr,
                                           &attributeValues));
            if (!available) {
                break;
            }
            values.insert(id, attributeValues.value(uuid));
        }
        file.closeAfterGettingAllItems();
        return values;
    }
    QMessageBox *alertSheet(const QString &message) const
    {
        return librarytest::waitForAlertSheet(sheet, message);
    }

    QPointer<TVKAttributesSheetWindowController> sheet;
    std::optional<int> returnCode;
};

TEST_F(AttributesSheetTest, StoredAttributesShowSortedAndAnUnknownTypeIsKeptByAnUnchangedOk)
{
    open(u"AttributesOpen"_s);
    const std::vector<Stored> before = stored();
    begin();
    EXPECT_EQ(rowNames(), QStringList({u"Due"_s, u"Missing"_s, u"Notes"_s, u"Rating"_s}));
    for (Row *row : rows()) {
        SCOPED_TRACE(qPrintable(row->name()));
        EXPECT_FALSE(row->popUpButton()->isEnabled()) << "a stored type cannot change";
        EXPECT_EQ(row->plusButton()->isVisible(), row == rows().constLast());
        EXPECT_TRUE(row->minusButton()->isVisible());
    }
    EXPECT_EQ(rowNamed(u"Missing"_s)->popUpButton()->currentText(), u"Unknown"_s);
    EXPECT_EQ(rowNamed(u"Missing"_s)->type(), u"com.example.type.missing"_s);
    // The types descending by display name.
    QComboBox *types = rowNamed(u"Rating"_s)->popUpButton();
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) {
        shown.append(types->itemText(i));
    }
    EXPECT_EQ(shown.mid(0, 3), QStringList({u"Text"_s, u"Number"_s, u"Date"_s}));
    EXPECT_EQ(types->currentData().toString(), kNumberType);
    EXPECT_EQ(sheet->focusWidget(), rows().constFirst()->textField());
    librarytest::render(sheet, u"attributes-sheet-unknown"_s);

    sheet->okButton()->click();
    EXPECT_EQ(returnCode, 0);
    EXPECT_TRUE(presenter.sheets.empty()) << "no question";
    ASSERT_EQ(backups().size(), 1);
    EXPECT_TRUE(backups().constFirst().endsWith(u"_GMT-beforeChangingAttributes"_s));
    // Rewritten in row order, the unknown type as it was stored.
    std::vector<Stored> sortedBefore = {before[3], before[2], before[1], before[0]};
    EXPECT_EQ(stored(), sortedBefore);
    EXPECT_TRUE(columns().contains(kNotes) && columns().contains(kRating));
}

} // namespace
