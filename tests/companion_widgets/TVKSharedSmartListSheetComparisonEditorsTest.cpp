#include "companion/widgets/QLMDateTextField.h"
#include "companion/widgets/QLMObjectValueTextField.h"
#include "companion/widgets/TVKSharedSmartListSheetFileSizeComparisonRightViewController.h"
#include "companion/widgets/TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController.h"
#include "companion/widgets/TVKSharedSmartListSheetStringComparisonRightViewController.h"

#include "companion/SharedNotificationNames.h"
#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QDateTime day(int year, int month, int dayOfMonth)
{
    return TVKPureGMTDateItemFilter::pureGmtDateFromDay(QDate(year, month, dayOfMonth));
}

// Runs the rest of the scope in `name`'s locale.
[[nodiscard]] auto inLocale(const QString &name)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(name));
    return qScopeGuard([previous] { QLocale::setDefault(previous); });
}

} // namespace

// What OK reads from a value field: the text shown now in the user's locale, nil when empty,
// and a refusal that names the text when it gives no value (never the last value).
TEST(TVKSharedSmartListSheetComparisonEditors, ValueFieldsReadTheShownTextInTheUsersLocale)
{
    enum Kind { Size, Date };
    const struct
    {
        const char *name;
        QString locale;
        Kind kind;
        QString text;
        std::optional<QVariant> value; // nothing: refused
    } cases[] = {
        {"comma in en_US", u"en_US"_s, Size, u"1,5"_s, std::nullopt},
        {"comma in de_DE", u"de_DE"_s, Size, u"1,5"_s, 1.5},
        {"point in de_DE", u"de_DE"_s, Size, u"1.5"_s, std::nullopt},
        {"narrow no-break space in fr_FR", u"fr_FR"_s, Size, u"1\u202f234,5"_s, 1234.5},
        {"negative size", u"en_US"_s, Size, u"-3"_s, std::nullopt},
        {"blank", u"en_US"_s, Size, u"  "_s, QVariant()},
        {"no such day", u"de_DE"_s, Date, u"31.02.2024"_s, std::nullopt},
        {"short form with full year", u"de_DE"_s, Date, u"29.02.2024"_s, day(2024, 2, 29)},
        {"ISO form", u"en_US"_s, Date, u"2024-03-09"_s, day(2024, 3, 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto locale = inLocale(c.locale);
        std::unique_ptr<TVKSharedSmartListSheetOrderedComparisonRightViewController> editor;
        if (c.kind == Size) {
            editor = std::make_unique<TVKSharedSmartListSheetFileSizeComparisonRightViewController>(
                0, 7, 0);
        } else {
            editor = std::make_unique<
                TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController>(0,
                                                                                  day(2020, 1, 1));
        }
        editor->valueField()->setText(c.text);
        QWidget *field = nullptr;
        platform::Error error;
        EXPECT_EQ(editor->readValuesWithError(&field, &error), c.value.has_value());
        const auto filter = std::dynamic_pointer_cast<TVKAbstractComparisonItemFilter>(
            editor->comparisonItemFilterUsingLeftHandSideRepresentedObject(u"key"_s));
        if (c.value) {
            EXPECT_EQ(field, nullptr);
            EXPECT_EQ(filter->rightHandSide().toDouble(), c.value->toDouble());
            EXPECT_EQ(filter->rightHandSide().toDateTime(), c.value->toDateTime());
            EXPECT_EQ(filter->rightHandSide().isValid(), c.value->isValid());
        } else {
            EXPECT_EQ(field, editor->valueField());
            EXPECT_TRUE(error.message.contains(c.text.trimmed())) << qPrintable(error.message);
            // Neither the value shown at first nor anything else.
            EXPECT_FALSE(filter->rightHandSide().isValid());
        }
    }
}

// Each kind builds a new filter of its own class with the operator, value and unit shown, and
// keeps nothing in a text that sidebar-items.plist could not hold.
TEST(TVKSharedSmartListSheetComparisonEditors, EditorsBuildFiltersOfTheirKind)
{
    const auto locale = inLocale(u"en_US"_s);

    TVKSharedSmartListSheetStringComparisonRightViewController text(6, u"report"_s);
    EXPECT_EQ(text.keyView(), text.textField());
    EXPECT_EQ(text.textField()->text(), u"report"_s);
    text.textField()->setText(u"re\u0001port\u0007 1\uffff"_s);
    auto string = std::dynamic_pointer_cast<TVKStringItemFilter>(
        text.comparisonItemFilterUsingLeftHandSideRepresentedObject(u"name"_s));
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->filterOperator(), 6u);
    EXPECT_EQ(string->rightHandSide(), QVariant(u"report 1"_s));
    EXPECT_TRUE(platform::PropertyList::isPropertyList(string->rightHandSide()));
    text.textField()->clear();
    EXPECT_FALSE(text.comparisonItemFilterUsingLeftHandSideRepresentedObject(u"name"_s)
                     ->rightHandSide()
                     .isValid());

    TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController date(2, day(2024, 3, 9));
    EXPECT_EQ(date.valueField()->text(), u"3/9/2024"_s);
    auto ordinary = std::dynamic_pointer_cast<TVKOrdinaryDateItemFilter>(
        date.comparisonItemFilterUsingLeftHandSideRepresentedObject(u"dateAdded"_s));
    ASSERT_NE(ordinary, nullptr);
    EXPECT_EQ(ordinary->filterOperator(), 2u);
    EXPECT_EQ(ordinary->rightHandSide().toDateTime(), day(2024, 3, 9));

    TVKSharedSmartListSheetFileSizeComparisonRightViewController size(3, 1.5, 2);
    auto sizeFilter = std::dynamic_pointer_cast<TVKFileSizeItemFilter>(
        size.comparisonItemFilterUsingLeftHandSideRepresentedObject(u"lastResolvedFileSize"_s));
    ASSERT_NE(sizeFilter, nullptr);
    EXPECT_EQ(sizeFilter->filterOperator(), 3u);
    EXPECT_EQ(sizeFilter->sizeUnit(), 2u);
    EXPECT_EQ(sizeFilter->rightHandSide(), QVariant(1.5));
    // A whole amount compares exactly as an integer.
    size.valueField()->setText(u"1,000,000"_s);
    size.sizeUnitPopUpButton()->setCurrentIndex(0);
    sizeFilter = std::dynamic_pointer_cast<TVKFileSizeItemFilter>(
        size.comparisonItemFilterUsingLeftHandSideRepresentedObject(u"lastResolvedFileSize"_s));
    EXPECT_EQ(sizeFilter->rightHandSide(), QVariant(qint64(1000000)));
    EXPECT_EQ(sizeFilter->sizeUnit(), 0u);

    // An operator of no table shows and yields the first.
    TVKSharedSmartListSheetStringComparisonRightViewController odd(99, 5);
    EXPECT_EQ(odd.operatorPopUpButton()->currentIndex(), 0);
    EXPECT_TRUE(odd.textField()->text().isEmpty());
}

// The calendar opens below its field in a popup window, follows the field when the program says
// that views moved, and a chosen day becomes the field's value.
TEST(TVKSharedSmartListSheetComparisonEditors, DateFieldCalendarFollowsItsField)
{
    const auto locale = inLocale(u"en_US"_s);
    QWidget window;
    window.resize(300, 200);
    QLMDateTextField field(&window);
    field.setGeometry(10, 10, 160, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    field.showCalendar();
    ASSERT_TRUE(field.isCalendarShown());
    QFrame *popup = field.attachedWindow();
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
    // Below the field (the platform may add its frame to the window's position).
    const QPoint below = field.mapToGlobal(QPoint(0, field.height()));
    EXPECT_LE((popup->pos() - below).manhattanLength(), 4);

    field.move(40, 60);
    const QPoint moved = popup->pos();
    platform::NotificationCenter::defaultCenter()->post(
        kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification, &window);
    // Moved along with the field, give or take the platform's frame.
    EXPECT_LE((popup->pos() - moved - QPoint(30, 50)).manhattanLength(), 4);
    EXPECT_LE((popup->pos() - field.mapToGlobal(QPoint(0, field.height()))).manhattanLength(), 4);

    auto *calendar = popup->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    emit calendar->clicked(QDate(2024, 12, 24));
    EXPECT_FALSE(field.isCalendarShown());
    EXPECT_EQ(field.text(), u"12/24/2024"_s);
    QVariant value;
    EXPECT_TRUE(field.objectValue(&value, nullptr));
    EXPECT_EQ(value.toDateTime(), day(2024, 12, 24));
}
