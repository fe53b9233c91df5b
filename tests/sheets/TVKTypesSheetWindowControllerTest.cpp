#include "sheets/TVKTypesSheetWindowController.h"

#include "companion/widgets/QLMTokenTextField.h"
#include "companion/widgets/QLMTokenTextView.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKBlockingAnimation.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowsContainer.h"
#include "platform/widgets/Sheet.h"
#include "sheets/TVKTypesSheetNotificationObserver.h"
#include "sheets/TVKTypesSheetRowViewController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using testsupport::waitUntil;

namespace {

const QUuid kImagesUuid = QUuid::fromString(u"{11111111-1111-4111-8111-111111111111}"_s);
const QUuid kDocumentsUuid = QUuid::fromString(u"{22222222-2222-4222-8222-222222222222}"_s);
const QUuid kAudioUuid = QUuid::fromString(u"{33333333-3333-4333-8333-333333333333}"_s);

// Stored in an order other than the sheet's, which sorts the groups by name.
TVKTypesSheetInfo threeGroups()
{
    TVKTypesSheetInfo info;
    info.extensionsMode = false;
    info.allowTheImportingOfFilesInSpecifiedGroupsOnly = true;
    info.groupUuids = {kImagesUuid, kDocumentsUuid, kAudioUuid};
    info.groupNames = {u"Images"_s, u"Documents"_s, u"Audio"_s};
    info.groupExtensionsArrays
        = {{u"jpg"_s, u"png"_s}, {u"pdf"_s, u"txt"_s}, {u"mp3"_s, u"flac"_s}};
    return info;
}

TVKTypesSheetInfo extensionsMode(const QStringList &allowed = {})
{
    TVKTypesSheetInfo info;
    info.extensionsMode = true;
    info.allowedImportExtensions = allowed;
    return info;
}

// Row animations run frame by frame without waiting.
struct SteppedAnimations
{
    SteppedAnimations() { TVKBlockingAnimation::setSteppedFramesForTesting(true); }
    ~SteppedAnimations() { TVKBlockingAnimation::setSteppedFramesForTesting(false); }
};

// A library-like window with the sheet begun on it; the sheet's end code is kept.
struct ShownSheet
{
    explicit ShownSheet(const TVKTypesSheetInfo &info,
                        const std::optional<QList<QUuid>> &inUse = std::nullopt,
                        bool otherInUse = false)
    {
        window.resize(900, 700);
        window.setCentralWidget(new QWidget);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        sheet = new TVKTypesSheetWindowController(info, inUse, otherInUse, &window);
        platform::widgets::Sheet::begin(&window, sheet, [this](int code) { returnCode = code; });
        exposed = exposed && QTest::qWaitForWindowExposed(sheet);
        sheet->activateWindow();
        active = waitUntil([this] { return sheet->isActiveWindow(); });
    }
    ~ShownSheet() { delete sheet.data(); }

    QList<TVKTypesSheetRowViewController *> rows() const
    {
        return sheet->typeGroupsModeRowViewControllers();
    }
    QStringList names() const
    {
        QStringList names;
        for (const TVKTypesSheetRowViewController *row : rows()) {
            names.append(row->groupName());
        }
        return names;
    }

    SteppedAnimations stepped;
    QMainWindow window;
    bool exposed = false;
    bool active = false;
    QPointer<TVKTypesSheetWindowController> sheet;
    std::optional<int> returnCode;
};

bool inGroupsMode(const TVKTypesSheetWindowController &sheet)
{
    return sheet.boxContentView() == sheet.typeGroupsModeView()
        && sheet.typeGroupsRadioButton()->isChecked()
        && !sheet.fileExtensionsRadioButton()->isChecked();
}

bool inExtensionsMode(const TVKTypesSheetWindowController &sheet)
{
    return sheet.boxContentView() == sheet.fileExtensionsModeView()
        && sheet.fileExtensionsRadioButton()->isChecked()
        && !sheet.typeGroupsRadioButton()->isChecked();
}

bool tokenListShown(const TVKTypesSheetWindowController &sheet)
{
    return !sheet.fileExtensionsModeTokenTextViewScrollView()->isHidden()
        && sheet.fileExtensionsModeAllowTheImportingOfFilesWithSpecifiedExtensionsOnlyCheckbox()
               ->isChecked();
}

} // namespace

// Stored settings of either mode show in the controls and come back as they were: groups sorted
// by name, each with its UUID and extensions; the allowed extensions with exact repeats dropped.
TEST(TypesSheet, StoredSettingsComeBackThroughTheControls)
{
    {
        ShownSheet shown(extensionsMode());
        ASSERT_TRUE(shown.exposed);
        EXPECT_EQ(shown.sheet->objectName(), u"TypesSheetWindow"_s);
        EXPECT_TRUE(inExtensionsMode(*shown.sheet));
        EXPECT_FALSE(tokenListShown(*shown.sheet));
        EXPECT_TRUE(shown.sheet->okButton()->isEnabled());
        EXPECT_EQ(shown.sheet->typesSheetInfo(), extensionsMode());
        EXPECT_EQ(shown.sheet->modeViewBox()->size(), QSize(450, 24));
    }
    {
        ShownSheet shown(extensionsMode({u"pdf"_s, u"JPG"_s, u"pdf"_s}));
        EXPECT_TRUE(inExtensionsMode(*shown.sheet));
        EXPECT_TRUE(tokenListShown(*shown.sheet));
        EXPECT_EQ(shown.sheet->modeViewBox()->size(), QSize(450, 81));
        EXPECT_EQ(shown.sheet->typesSheetInfo(), extensionsMode({u"pdf"_s, u"JPG"_s}));
    }
    {
        ShownSheet shown(threeGroups());
        EXPECT_TRUE(inGroupsMode(*shown.sheet));
        EXPECT_EQ(shown.names(), (QStringList{u"Audio"_s, u"Documents"_s, u"Images"_s}));
        ASSERT_EQ(shown.rows().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const TVKTypesSheetRowViewController *row = shown.rows().at(i);
            EXPECT_EQ(row->view()->fullHeight(), 35.0);
            EXPECT_EQ(row->plusButton()->isHidden(), i != 2) << i;
            EXPECT_EQ(row->backgroundColor(), i % 2 == 0 ? row->firstColor() : row->secondColor());
        }
        EXPECT_EQ(shown.sheet->modeViewBox()->width(), 600);
        EXPECT_EQ(QApplication::focusWidget(), shown.rows().first()->groupNameTextField());

        TVKTypesSheetInfo sorted;
        sorted.allowTheImportingOfFilesInSpecifiedGroupsOnly = true;
        sorted.groupUuids = {kAudioUuid, kDocumentsUuid, kImagesUuid};
        sorted.groupNames = {u"Audio"_s, u"Documents"_s, u"Images"_s};
        sorted.groupExtensionsArrays
            = {{u"mp3"_s, u"flac"_s}, {u"pdf"_s, u"txt"_s}, {u"jpg"_s, u"png"_s}};
        EXPECT_EQ(shown.sheet->typesSheetInfo(), sorted);

        shown.sheet->ok(shown.sheet->okButton());
        EXPECT_EQ(shown.returnCode, 0);
    }
}

// The token list: the checkbox hides it (no restriction, tokens kept for this showing) and shows
// it again; OK lower-cases the tokens, drops blank ones and repeats (the first kept in place).
TEST(TypesSheet, AllowedExtensionsList)
{
    ShownSheet shown(extensionsMode({u"pdf"_s}));
    TVKTypesSheetWindowController &sheet = *shown.sheet;
    QCheckBox *checkbox
        = sheet.fileExtensionsModeAllowTheImportingOfFilesWithSpecifiedExtensionsOnlyCheckbox();
    sheet.fileExtensionsModeTokenTextView()->setString(u"Pdf, JPG,  , tiff,\njpg, pdf ,"_s);

    checkbox->click();
    EXPECT_FALSE(tokenListShown(sheet));
    EXPECT_EQ(sheet.modeViewBox()->height(), 24);
    EXPECT_EQ(sheet.typesSheetInfo(), extensionsMode());
    checkbox->click();
    EXPECT_TRUE(tokenListShown(sheet));
    EXPECT_EQ(QApplication::focusWidget(), sheet.fileExtensionsModeTokenTextView());

    sheet.ok(sheet.okButton());
    EXPECT_EQ(shown.returnCode, 0);
    EXPECT_EQ(sheet.typesSheetInfo(), extensionsMode({u"pdf"_s, u"jpg"_s, u"tiff"_s}));
}

// The group checks, first failure first: a warning on the sheet, the sheet left open and the
// focus on the field named. Names are trimmed and tokens normalised before the checks, so blank
// tokens never reach the settings and JPG meets jpg; extensions compare in the form the program
// compares them everywhere, so é typed precomposed and decomposed is one extension. A shared
// extension is named with the first two groups that hold it.
TEST(TypesSheet, GroupChecks)
{
    const QString precomposed = u"caf\u00e9"_s;
    const QString decomposed = u"cafe\u0301"_s;
    struct Case
    {
        const char *name;
        QStringList names;
        QStringList extensions; // one token field's text per row
        QString message; // empty: passes
        int focusRow;
        bool focusOnName;
        QList<QStringList> expected; // the extensions after a pass
    };
    const QString unique = u"Group names should be unique."_s;
    const QString reserved = u"Group names cannot be “%1”."_s;
    const QString empty = u"Groups must contain at least one extension."_s;
    const QString overlap = u"You cannot use the same extension in more than one group."_s;
    const QList<Case> cases{
        {"names equal ignoring case",
         {u"Images"_s, u"Other"_s, u"images "_s},
         {u"jpg"_s, u"x"_s, u"png"_s},
         unique,
         0,
         true,
         {}},
        {"Other in lower case",
         {u"Docs"_s, u" other"_s},
         {u"pdf"_s, u"txt"_s},
         reserved.arg(u"Other"_s),
         1,
         true,
         {}},
        {"None", {u"NONE"_s}, {u"pdf"_s}, reserved.arg(u"None"_s), 0, true, {}},
        {"Other before None",
         {u"none"_s, u"other"_s},
         {u"a"_s, u"b"_s},
         reserved.arg(u"Other"_s),
         1,
         true,
         {}},
        {"empty group", {u"Docs"_s, u"Images"_s}, {u"pdf"_s, u""_s}, empty, 1, false, {}},
        {"blank tokens only", {u"Docs"_s, u"Images"_s}, {u" , ,"_s, u"png"_s}, empty, 0, false, {}},
        {"JPG and jpg",
         {u"A"_s, u"B"_s, u"C"_s},
         {u"pdf"_s, u"JPG, png"_s, u"tiff, jpg"_s},
         overlap + u" “jpg” is in both “B” and “C”."_s,
         1,
         false,
         {}},
        {"both forms of é, named as the first group has it",
         {u"A"_s, u"Bee "_s, u"C"_s},
         {u"x"_s, u"%1, %2"_s.arg(u"y"_s, precomposed), u"z, %1"_s.arg(decomposed)},
         overlap + u" “%1” is in both “Bee” and “C”."_s.arg(precomposed),
         1,
         false,
         {}},
        {"passes, normalised",
         {u"A"_s, u"B"_s},
         {u"JPG, jpg, , png,"_s, u"%1, %2, PDF"_s.arg(precomposed, decomposed)},
         {},
         0,
         true,
         {{u"jpg"_s, u"png"_s}, {precomposed, u"pdf"_s}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingAlertPresenter alerts;
        TVKTypesSheetInfo info;
        ShownSheet shown(info);
        ASSERT_TRUE(shown.active);
        TVKTypesSheetWindowController &sheet = *shown.sheet;
        while (shown.rows().size() < c.names.size()) {
            shown.rows().last()->plusButton()->click();
        }
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            shown.rows().at(i)->groupNameTextField()->setText(c.names.at(i));
            shown.rows().at(i)->tokenTextField()->setText(c.extensions.at(i));
        }
        shown.rows().last()->minusButton()->setFocus();

        sheet.ok(sheet.okButton());
        // Names stay trimmed whatever the outcome.
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(shown.rows().at(i)->groupName(), c.names.at(i).trimmed());
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(alerts.alerts.empty());
            EXPECT_EQ(shown.returnCode, 0);
            EXPECT_EQ(sheet.typesSheetInfo().groupExtensionsArrays, c.expected);
            continue;
        }
        ASSERT_EQ(alerts.alerts.size(), 1u);
        const platform::Alert &alert = alerts.alerts.front();
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_EQ(alert.informativeText, u"Please fix this problem and try again."_s);
        EXPECT_EQ(alert.buttonTitles, QStringList{u"OK"_s});
        EXPECT_EQ(alert.style, platform::Alert::Style::Warning);
        EXPECT_TRUE(alerts.shownAsSheet.front());
        EXPECT_FALSE(shown.returnCode.has_value());
        const TVKTypesSheetRowViewController *row = shown.rows().at(c.focusRow);
        EXPECT_EQ(QApplication::focusWidget(),
                  c.focusOnName ? static_cast<QWidget *>(row->groupNameTextField())
                                : static_cast<QWidget *>(row->tokenTextField()));
    }
}

// Switching modes keeps the group rows for the showing; the first switch to groups makes one
// "New Type Group" with the focus in its name; plus appends numbered names; a blank name disables
// OK; minus on the only group goes back to extensions and drops the rows. A row of another
// library's sheet changes nothing here.
TEST(TypesSheet, RowsAcrossModeSwitches)
{
    ShownSheet shown(extensionsMode({u"pdf"_s}));
    ShownSheet other(threeGroups());
    TVKTypesSheetWindowController &sheet = *shown.sheet;
    sheet.activateWindow();
    ASSERT_TRUE(waitUntil([&sheet] { return sheet.isActiveWindow(); }));

    sheet.typeGroupsRadioButton()->click();
    EXPECT_TRUE(inGroupsMode(sheet));
    EXPECT_EQ(shown.names(), QStringList{u"New Type Group"_s});
    EXPECT_EQ(QApplication::focusWidget(), shown.rows().first()->groupNameTextField());
    shown.rows().last()->plusButton()->click();
    shown.rows().at(0)->groupNameTextField()->setText(u"New Type Group 3"_s);
    shown.rows().last()->plusButton()->click();
    shown.rows().last()->plusButton()->click();
    EXPECT_EQ(shown.names(),
              (QStringList{u"New Type Group 3"_s, u"New Type Group 2"_s, u"New Type Group"_s,
                           u"New Type Group 4"_s}));
    EXPECT_EQ(sheet.typeGroupsModeRowsContainer()->intrinsicHeight(), 4 * 35.0);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(shown.rows().at(i)->plusButton()->isHidden(), i != 3) << i;
    }
    EXPECT_EQ(sheet.height(),
              int(sheet.selfWindowFullHeightCorrespondingToRowsContainerHeight(140)));
    EXPECT_EQ(other.rows().size(), 3);

    // Editing a name to blank disables OK (the edit notification), and a name again enables it.
    QTest::keyClick(shown.rows().at(1)->groupNameTextField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(shown.rows().at(1)->groupNameTextField(), Qt::Key_Space);
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    EXPECT_TRUE(other.sheet->okButton()->isEnabled());
    QTest::keyClicks(shown.rows().at(1)->groupNameTextField(), u"Images"_s);
    EXPECT_TRUE(sheet.okButton()->isEnabled());

    const QList<QUuid> uuids{shown.rows().at(0)->uuid(), shown.rows().at(1)->uuid(),
                             shown.rows().at(2)->uuid(), shown.rows().at(3)->uuid()};
    sheet.fileExtensionsRadioButton()->click();
    EXPECT_TRUE(inExtensionsMode(sheet));
    EXPECT_TRUE(tokenListShown(sheet));
    EXPECT_EQ(sheet.typesSheetInfo(), extensionsMode({u"pdf"_s}));
    sheet.typeGroupsRadioButton()->click();
    EXPECT_TRUE(inGroupsMode(sheet));
    ASSERT_EQ(shown.rows().size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_EQ(shown.rows().at(i)->uuid(), uuids.at(i));
    }

    // Removing the last row gives its plus to the row before, and removing the only row without a
    // name enables OK; removing a row that holds the focus puts it into the first row's name.
    shown.rows().last()->groupNameTextField()->clear();
    sheet.updateEnabledStateOfOkButton();
    EXPECT_FALSE(sheet.okButton()->isEnabled());
    shown.rows().last()->minusButton()->click();
    EXPECT_TRUE(sheet.okButton()->isEnabled());
    EXPECT_FALSE(shown.rows().last()->plusButton()->isHidden());
    shown.rows().at(1)->tokenTextField()->setFocus();
    shown.rows().at(1)->minusButton()->click();
    EXPECT_EQ(shown.names(), (QStringList{u"New Type Group 3"_s, u"New Type Group"_s}));
    EXPECT_EQ(QApplication::focusWidget(), shown.rows().first()->groupNameTextField());
    EXPECT_EQ(shown.rows().at(1)->backgroundColor(), shown.rows().at(1)->secondColor());

    shown.rows().first()->minusButton()->click();
    shown.rows().first()->minusButton()->click();
    EXPECT_TRUE(inExtensionsMode(sheet));
    EXPECT_TRUE(shown.rows().isEmpty());
    sheet.typeGroupsRadioButton()->click();
    EXPECT_EQ(shown.names(), QStringList{u"New Type Group"_s});
}

// OK asks before smart-list entries lose their groups: leaving groups mode while a group or
// "Other" is in use, and removing a group in use. Cancel keeps the sheet open as it is; Yes ends
// it with 0. Renaming a group in use, or leaving groups mode with nothing in use, asks nothing.
TEST(TypesSheet, Confirmations)
{
    const QString goBack = u"Go back to managing types using file extensions?"_s;
    const QString goBackInfo = u"Existing smart list entries that refer to type groups will be "
                               u"removed. This action cannot be undone."_s;
    const QString deleteGroups = u"Delete type groups?"_s;
    const QString deleteInfo
        = u"You are about to delete type groups that are currently being used in your smart "
          u"lists. The corresponding smart list entries will be removed. This action cannot be "
          u"undone."_s;
    enum class Change { LeaveGroups, RemoveImages, RenameImages };
    struct Case
    {
        const char *name;
        std::optional<QList<QUuid>> inUse;
        bool otherInUse;
        Change change;
        QString question; // empty: none
        QString informative;
    };
    const QList<Case> cases{
        {"leaving groups, a group in use", QList<QUuid>{kImagesUuid}, false, Change::LeaveGroups,
         goBack, goBackInfo},
        {"leaving groups, Other in use", std::nullopt, true, Change::LeaveGroups, goBack,
         goBackInfo},
        {"leaving groups, nothing in use", QList<QUuid>{}, false, Change::LeaveGroups, {}, {}},
        {"removing a group in use", QList<QUuid>{kImagesUuid}, true, Change::RemoveImages,
         deleteGroups, deleteInfo},
        {"removing a group not in use",
         QList<QUuid>{kAudioUuid},
         false,
         Change::RemoveImages,
         {},
         {}},
        {"renaming a group in use", QList<QUuid>{kImagesUuid}, true, Change::RenameImages, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const int answer : {1000, 1001}) {
            testsupport::RecordingAlertPresenter alerts;
            alerts.answers = {answer};
            ShownSheet shown(threeGroups(), c.inUse, c.otherInUse);
            TVKTypesSheetWindowController &sheet = *shown.sheet;
            TVKTypesSheetRowViewController *images = shown.rows().at(2);
            switch (c.change) {
            case Change::LeaveGroups:
                sheet.fileExtensionsRadioButton()->click();
                break;
            case Change::RemoveImages:
                images->minusButton()->click();
                break;
            case Change::RenameImages:
                images->groupNameTextField()->setText(u"Pictures"_s);
                break;
            }
            sheet.ok(sheet.okButton());
            if (c.question.isEmpty()) {
                EXPECT_TRUE(alerts.alerts.empty());
                EXPECT_EQ(shown.returnCode, 0);
                break;
            }
            ASSERT_EQ(alerts.alerts.size(), 1u);
            EXPECT_EQ(alerts.alerts.front().messageText, c.question);
            EXPECT_EQ(alerts.alerts.front().informativeText, c.informative);
            EXPECT_EQ(alerts.alerts.front().buttonTitles, (QStringList{u"Cancel"_s, u"Yes"_s}));
            EXPECT_EQ(alerts.alerts.front().style, platform::Alert::Style::Warning);
            if (answer == 1000) {
                EXPECT_FALSE(shown.returnCode.has_value());
                EXPECT_EQ(shown.rows().size(), c.change == Change::RemoveImages ? 2 : 3);
            } else {
                EXPECT_EQ(shown.returnCode, 0);
            }
        }
    }
    {
        // Renamed and kept: the group keeps its UUID.
        ShownSheet shown(threeGroups(), QList<QUuid>{kImagesUuid});
        shown.rows().at(2)->groupNameTextField()->setText(u"Pictures"_s);
        shown.sheet->ok(nullptr);
        EXPECT_EQ(shown.sheet->typesSheetInfo().groupUuids.at(2), kImagesUuid);
        EXPECT_EQ(shown.sheet->typesSheetInfo().groupNames.at(2), u"Pictures"_s);
    }
}

// Cancel, Escape and the window's close button end the sheet with 1; a sheet without a sheet
// parent ends nothing when its buttons are pressed.
TEST(TypesSheet, CancelAndSheetWithoutParent)
{
    for (const int how : {0, 1, 2}) {
        ShownSheet shown(threeGroups());
        ASSERT_TRUE(shown.active);
        if (how == 0) {
            shown.sheet->cancelButton()->click();
        } else if (how == 1) {
            QTest::keyClick(shown.sheet, Qt::Key_Escape);
        } else {
            shown.sheet->close();
        }
        EXPECT_EQ(shown.returnCode, 1) << how;
    }
    TVKTypesSheetWindowController alone(threeGroups(), std::nullopt, false);
    alone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alone));
    QSignalSpy finished(&alone, &QDialog::finished);
    alone.okButton()->click();
    alone.cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(alone.isVisible());
    EXPECT_EQ(finished.count(), 0);
    // The groups as the rows show them, sorted by name.
    const TVKTypesSheetInfo result = alone.typesSheetInfo();
    EXPECT_FALSE(result.extensionsMode);
    EXPECT_EQ(result.groupNames, (QStringList{u"Audio"_s, u"Documents"_s, u"Images"_s}));
    EXPECT_EQ(result.groupUuids, (QList<QUuid>{kAudioUuid, kDocumentsUuid, kImagesUuid}));
}

// Many groups: the sheet is no taller than its parent's screen leaves it, and the rows scroll.
TEST(TypesSheet, ManyGroupsFitTheScreen)
{
    TVKTypesSheetInfo info;
    for (int i = 0; i < 40; ++i) {
        info.groupUuids.append(QUuid::createUuid());
        info.groupNames.append(u"Group %1"_s.arg(i));
        info.groupExtensionsArrays.append({u"ext%1"_s.arg(i)});
    }
    ShownSheet shown(info);
    ASSERT_TRUE(shown.exposed);
    const QRect available = shown.sheet->screen()->availableGeometry();
    EXPECT_LT(shown.sheet->height(), 40 * 35);
    EXPECT_LE(shown.sheet->height(), available.height());
    EXPECT_TRUE(shown.sheet->typeGroupsModeScrollView()->verticalScrollBar()->isVisible());
}

TEST(TypesSheet, NewGroupNames)
{
    using Observer = TVKTypesSheetNotificationObserver;
    EXPECT_EQ(Observer::newTypeGroupNameBasedOnCurrentTypeGroupNames({}), u"New Type Group"_s);
    EXPECT_EQ(Observer::newTypeGroupNameBasedOnCurrentTypeGroupNames({u"new type group"_s}),
              u"New Type Group"_s);
    EXPECT_EQ(Observer::newTypeGroupNameBasedOnCurrentTypeGroupNames(
                  {u"New Type Group"_s, u"New Type Group 3"_s}),
              u"New Type Group 2"_s);
    EXPECT_EQ(Observer::newTypeGroupNameBasedOnCurrentTypeGroupNames(
                  {u"New Type Group 2"_s, u"New Type Group"_s}),
              u"New Type Group 3"_s);
}

// For a person to look at: extensions mode with the list shown, groups mode with three groups.
TEST(TypesSheet, Renderings)
{
    {
        ShownSheet shown(extensionsMode({u"pdf"_s, u"epub"_s, u"jpg"_s, u"png"_s}));
        QApplication::processEvents();
        EXPECT_TRUE(shown.sheet->grab().save(testsupport::outputFolder()
                                             + u"/types-sheet-extensions.png"_s));
    }
    {
        ShownSheet shown(threeGroups());
        QApplication::processEvents();
        EXPECT_TRUE(
            shown.sheet->grab().save(testsupport::outputFolder() + u"/types-sheet-groups.png"_s));
    }
}
