#pragma once

// A ready library (the right pane's fixture: items with file facts and the attributes Rating
// (number), Notes (text), Missing (a type no plug-in provides) and Due (date)) with its
// smart-list sheet begun on the library window.

#include "views/rightpane/RightPaneFixture.h"

#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "controls/TVKBlockingAnimation.h"
#include "platform/widgets/Modifiers.h"
#include "platform/widgets/Sheet.h"
#include "sheets/smartlist/TVKSmartListSheetComparisonViewController.h"
#include "sheets/smartlist/TVKSmartListSheetRowViewController.h"
#include "sheets/smartlist/TVKSmartListSheetWindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>

namespace smartlisttest {

using Filter = std::shared_ptr<TVKItemFilter>;

inline std::shared_ptr<TVKCompoundItemFilter> group(std::vector<Filter> children = {},
                                                    quint64 mode = 0)
{
    auto node = std::make_shared<TVKCompoundItemFilter>();
    node->setMode(mode);
    node->subfilters() = std::move(children);
    return node;
}

inline Filter nameContains(const QString &text)
{
    auto filter = std::make_shared<TVKStringItemFilter>(QStringLiteral("name"));
    filter->setRightHandSide(text);
    return filter;
}

inline Filter numberAbove(const QString &uuid, double value)
{
    auto filter = std::make_shared<TVKNumberItemFilter>(uuid);
    filter->setOperator(quint64(TVKItemFilterConstants::OrderedOperator::IsGreaterThan));
    filter->setRightHandSide(value);
    return filter;
}

class SmartListSheetTest : public rightpanetest::RightPaneTest
{
protected:
    void SetUp() override { TVKBlockingAnimation::setSteppedFramesForTesting(true); }
    void TearDown() override
    {
        platform::widgets::Modifiers::setForTesting(std::nullopt);
        TVKBlockingAnimation::setSteppedFramesForTesting(false);
        QLocale::setDefault(m_locale);
        if (sheet && platform::widgets::Sheet::attachedSheet(window()) == sheet.data()) {
            sheet->cancel();
        }
        delete sheet;
    }

    QWidget *window() const { return opened.controller->window(); }

    // Begins the sheet on `filter` as the library's Edit Smart List does.
    void begin(const std::shared_ptr<TVKCompoundItemFilter> &filter, int listFolders = 0)
    {
        returnCode.reset();
        sheet = new TVKSmartListSheetWindowController(filter, inner, listFolders, window());
        platform::widgets::Sheet::begin(window(), sheet, [this](int code) {
            returnCode = code;
            if (code == 0 && sheet) {
                result = sheet->compoundItemFilter();
            }
        });
        ASSERT_TRUE(testsupport::waitUntil([this] { return sheet->isVisible(); }));
    }

    TVKSmartListSheetRowViewController *row(qsizetype index) const
    {
        return sheet->rowViewControllers().at(index);
    }
    TVKSmartListSheetComparisonViewController *comparison(qsizetype index) const
    {
        return row(index)->comparisonViewController();
    }
    // Chooses the field titled `title` in the row's pop-up, as the user does.
    void chooseField(qsizetype index, const QString &title) const
    {
        QComboBox *popUp = comparison(index)->popUpButton();
        const int item = popUp->findText(title);
        ASSERT_GE(item, 0) << qPrintable(title);
        popUp->setCurrentIndex(item);
    }

    // Clicks OK and expects the refusal `message`, answers it and waits for the focus to reach
    // `focus`; the sheet stays open.
    void expectRefusal(const QString &message, QWidget *focus)
    {
        sheet->okButton()->click();
        QMessageBox *alert = librarytest::waitForAlertSheet(sheet, message);
        ASSERT_NE(alert, nullptr) << "no alert " << qPrintable(message);
        librarytest::clickButton(alert, QStringLiteral("OK"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !librarytest::shownAlertSheet(sheet); }));
        // The sheet's own focus: which window the platform activates last is its own affair.
        EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->focusWidget() == focus; }))
            << "focus on "
            << (sheet->focusWidget() ? qPrintable(sheet->focusWidget()->objectName()) : "nothing");
        EXPECT_FALSE(returnCode.has_value());
        EXPECT_TRUE(sheet->isVisible());
    }

    void inLocale(const QString &name) { QLocale::setDefault(QLocale(name)); }

    QPointer<TVKSmartListSheetWindowController> sheet;
    std::optional<int> returnCode;
    std::shared_ptr<TVKCompoundItemFilter> result;

private:
    QLocale m_locale;
};

} // namespace smartlisttest
