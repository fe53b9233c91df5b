/*
 * Checks the typed accessors for preferences that a library keeps separately for this
 * installation, in a dictionary under kThisInstallation in preferences.plist. Values pass from the
 * helper through the controllers to the preferences facade and on to the file, so the tests look
 * both at what is read back and at the plist. A missing or unusable value is no failure: the call
 * returns true with an empty optional or a null string. It returns false when the facade cannot be
 * reached. Setters may return before the file is written, so waitForWrites comes before a look at
 * the disk.
 */
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"

#include "SettingsFixture.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"

#include <gtest/gtest.h>

using settingsfixture::kThisInstallation;
using Facade = TVKLibraryPreferencesFileFacade;

namespace {

const QString kPreferences = QStringLiteral("preferences.plist");
// One UUID is in capitals and the other in small letters; both forms are accepted and come back
// exactly as they were stored.
const QString kUuidA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString kUuidB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");

class InnerLibraryPreferencesHelperTest : public settingsfixture::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The base SetUp has to run first, because it provides the controller passed here. The
        // fixture keeps ownership, and one test destroys the controller while the helper lives on.
        helper = std::make_unique<TVKInnerLibraryPreferencesHelper>(m_innerController.get());
    }

    // Reads the plist from disk, past the facade. A missing file or key gives an empty map, since
    // toMap() returns one for whatever is not a map.
    QVariantMap thisInstallation() const
    {
        return readPlist(kPreferences).toMap().value(kThisInstallation).toMap();
    }

    std::unique_ptr<TVKInnerLibraryPreferencesHelper> helper;
};

// Every key reads as absent in a new library, so that each reader applies its own default.
TEST_F(InnerLibraryPreferencesHelperTest, EveryKeyIsAbsentInANewLibrary)
{
    std::optional<QRectF> frame;
    std::optional<quint64> mode;
    std::optional<bool> hidden, small, rightCollapsed, bottomCollapsed;
    std::optional<double> left, right;
    std::optional<QStringList> expanded;
    std::optional<QVariantMap> layouts, sorts;
    // The strings start filled so that the null checks below show that the calls reset them.
    QString relocate = QStringLiteral("x"), relocateByName = QStringLiteral("x");

    const Facade &facade = preferences();
    ASSERT_TRUE(facade.mainWindowFrame(&frame, nullptr));
    ASSERT_TRUE(facade.mainToolbarDisplayMode(&mode, nullptr));
    ASSERT_TRUE(facade.mainToolbarIsHidden(&hidden, nullptr));
    ASSERT_TRUE(facade.mainToolbarUsesSmallSize(&small, nullptr));
    ASSERT_TRUE(facade.rightPaneBottomViewIsCollapsed(&bottomCollapsed, nullptr));
    ASSERT_TRUE(helper->mainSplitViewLeftViewWidth(&left, nullptr));
    ASSERT_TRUE(helper->mainSplitViewRightViewWidth(&right, nullptr));
    ASSERT_TRUE(helper->mainSplitViewRightViewIsCollapsed(&rightCollapsed, nullptr));
    ASSERT_TRUE(helper->sidebarExpandedItems(&expanded, nullptr));
    ASSERT_TRUE(helper->mainTableViewLayouts(&layouts, nullptr));
    ASSERT_TRUE(helper->mainTableViewSortDescriptorRepresentations(&sorts, nullptr));
    ASSERT_TRUE(helper->relocateFileOpenPanelDirectoryPath(&relocate, nullptr));
    ASSERT_TRUE(
        helper->relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(&relocateByName, nullptr));
    // This asks whether each optional holds something, not what it holds: a stored false or 0
    // would count as present and fail the check.
    EXPECT_FALSE(frame || mode || hidden || small || bottomCollapsed || left || right
                 || rightCollapsed || expanded || layouts || sorts);
    // A null string stands for "absent", which is why isNull is checked and not isEmpty.
    EXPECT_TRUE(relocate.isNull());
    EXPECT_TRUE(relocateByName.isNull());
    EXPECT_EQ(readPlist(kPreferences), QVariant(QVariantMap()));
    // An absent key is the normal state of a new library and must not be logged, unlike a damaged
    // value.
    EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join(u'\n').toStdString();
}

TEST_F(InnerLibraryPreferencesHelperTest, EachAccessorStoresItsKeyWithItsType)
{
    // Both maps have the same form: the key names a sidebar item, by a word or a UUID, and the
    // value is a list of dictionaries. They must come back with this nesting unchanged.
    const QVariantMap layouts{
        {QStringLiteral("librarySidebarItem"),
         QVariantList{QVariantMap{{QStringLiteral("identifier"), QStringLiteral("name")},
                                  {QStringLiteral("hidden"), false},
                                  {QStringLiteral("width"), 120.0}}}}};
    const QVariantMap sorts{
        {kUuidA,
         QVariantList{QVariantMap{{QStringLiteral("key"), QStringLiteral("name")},
                                  {QStringLiteral("ascending"), true}}}}};
    ASSERT_TRUE(helper->setMainSplitViewLeftViewWidth(200.5, nullptr));
    // Zero here and false in the next line are real settings. They must be stored and read back as
    // present, not mixed up with a missing value.
    ASSERT_TRUE(helper->setMainSplitViewRightViewWidth(0, nullptr));
    ASSERT_TRUE(helper->setMainSplitViewRightViewIsCollapsed(false, nullptr));
    ASSERT_TRUE(helper->setSidebarExpandedItems({kUuidA, kUuidB}, nullptr));
    ASSERT_TRUE(helper->setMainTableViewLayouts(layouts, nullptr));
    ASSERT_TRUE(helper->setMainTableViewSortDescriptorRepresentations(sorts, nullptr));
    ASSERT_TRUE(helper->setRelocateFileOpenPanelDirectoryPath(QStringLiteral("/a"), nullptr));
    ASSERT_TRUE(helper->setRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(
        QStringLiteral("/b"), nullptr));
    // Without this wait the plist could still hold an earlier state when it is compared below.
    ASSERT_TRUE(preferences().waitForWrites());

    // The whole dictionary is compared, so a setter that used a wrong key or left an extra one
    // behind would fail here.
    EXPECT_EQ(thisInstallation(),
              (QVariantMap{{Facade::kMainSplitViewLeftViewWidth, 200.5},
                           {Facade::kMainSplitViewRightViewWidth, 0.0},
                           {Facade::kMainSplitViewRightViewIsCollapsed, false},
                           {Facade::kSidebarExpandedItems, QVariantList{kUuidA, kUuidB}},
                           {Facade::kMainTableViewLayouts, layouts},
                           {Facade::kMainTableViewSortDescriptorRepresentations, sorts},
                           {Facade::kRelocateFileOpenPanelDirectoryPath, QStringLiteral("/a")},
                           {Facade::kRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath,
                            QStringLiteral("/b")}}));

    std::optional<double> left, right;
    std::optional<bool> collapsed;
    std::optional<QStringList> expanded;
    std::optional<QVariantMap> readLayouts, readSorts;
    QString relocate, relocateByName;
    ASSERT_TRUE(helper->mainSplitViewLeftViewWidth(&left, nullptr));
    ASSERT_TRUE(helper->mainSplitViewRightViewWidth(&right, nullptr));
    ASSERT_TRUE(helper->mainSplitViewRightViewIsCollapsed(&collapsed, nullptr));
    ASSERT_TRUE(helper->sidebarExpandedItems(&expanded, nullptr));
    ASSERT_TRUE(helper->mainTableViewLayouts(&readLayouts, nullptr));
    ASSERT_TRUE(helper->mainTableViewSortDescriptorRepresentations(&readSorts, nullptr));
    ASSERT_TRUE(helper->relocateFileOpenPanelDirectoryPath(&relocate, nullptr));
    ASSERT_TRUE(
        helper->relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(&relocateByName, nullptr));
    // An empty optional is never equal to a plain value, so these comparisons check presence and
    // value at once.
    EXPECT_EQ(left, 200.5);
    EXPECT_EQ(right, 0.0);
    EXPECT_EQ(collapsed, false);
    EXPECT_EQ(expanded, (QStringList{kUuidA, kUuidB}));
    EXPECT_EQ(readLayouts, layouts);
    EXPECT_EQ(readSorts, sorts);
    EXPECT_EQ(relocate, QStringLiteral("/a"));
    EXPECT_EQ(relocateByName, QStringLiteral("/b"));
}

TEST_F(InnerLibraryPreferencesHelperTest, DamagedValuesReadAsAbsent)
{
    struct Case
    {
        // A reference to the facade's own constant, which outlives the table; a temporary string
        // must not be put here.
        const QString &key;
        QVariant stored;
    };
    // Most cases have the wrong type, even where a conversion would be easy: the text "180" is not
    // taken as a width, nor "YES" as a flag. The width of -1.0 and the infinite one have the right
    // type and are refused for their value.
    const Case cases[] = {
        {Facade::kMainSplitViewLeftViewWidth, QStringLiteral("180")},
        {Facade::kMainSplitViewLeftViewWidth, -1.0},
        {Facade::kMainSplitViewRightViewWidth, std::numeric_limits<double>::infinity()},
        {Facade::kMainSplitViewRightViewIsCollapsed, QStringLiteral("YES")},
        {Facade::kSidebarExpandedItems, kUuidA},
        {Facade::kMainTableViewLayouts, QVariantList()},
        {Facade::kMainTableViewSortDescriptorRepresentations, QStringLiteral("name")},
        {Facade::kRelocateFileOpenPanelDirectoryPath, QByteArray("/a")},
        {Facade::kRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath, qint64(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Each round stores one damaged key and nothing else. All eight accessors must then report
        // absence, one because its value is refused and the others because their key is missing.
        writePlist(kPreferences, QVariantMap{{kThisInstallation, QVariantMap{{c.key, c.stored}}}});
        m_log.clear();
        std::optional<double> number;
        std::optional<bool> flag;
        std::optional<QStringList> uuids;
        std::optional<QVariantMap> map;
        QString path = QStringLiteral("x");
        ASSERT_TRUE(helper->mainSplitViewLeftViewWidth(&number, nullptr));
        EXPECT_FALSE(number);
        ASSERT_TRUE(helper->mainSplitViewRightViewWidth(&number, nullptr));
        EXPECT_FALSE(number);
        ASSERT_TRUE(helper->mainSplitViewRightViewIsCollapsed(&flag, nullptr));
        EXPECT_FALSE(flag);
        ASSERT_TRUE(helper->sidebarExpandedItems(&uuids, nullptr));
        EXPECT_FALSE(uuids);
        ASSERT_TRUE(helper->mainTableViewLayouts(&map, nullptr));
        EXPECT_FALSE(map);
        ASSERT_TRUE(helper->mainTableViewSortDescriptorRepresentations(&map, nullptr));
        EXPECT_FALSE(map);
        ASSERT_TRUE(helper->relocateFileOpenPanelDirectoryPath(&path, nullptr));
        EXPECT_TRUE(path.isNull());
        ASSERT_TRUE(helper->relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(&path, nullptr));
        EXPECT_TRUE(path.isNull());
        // The warning names the key, which shows that the value was found and refused, not
        // overlooked.
        EXPECT_TRUE(m_log.contains(u"Warning: Invalid value of " + c.key));
    }
}

TEST_F(InnerLibraryPreferencesHelperTest, ExpandedItemsKeepOnlyUuidStrings)
{
    // Of the five entries two survive, in their stored order: B, then A. The number and the empty
    // string are dropped, and so is A in braces, a form that QUuid itself would parse. Unlike a
    // value of the wrong type, a list with some bad entries is still used.
    writePlist(
        kPreferences,
        QVariantMap{{kThisInstallation,
                     QVariantMap{{Facade::kSidebarExpandedItems,
                                  QVariantList{kUuidB, qint64(3), QString(u'{' + kUuidA + u'}'),
                                               kUuidA, QString()}}}}});
    std::optional<QStringList> expanded;
    ASSERT_TRUE(helper->sidebarExpandedItems(&expanded, nullptr));
    EXPECT_EQ(expanded, (QStringList{kUuidB, kUuidA}));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Warning: Entries of sidebarExpandedItems")));
}

TEST_F(InnerLibraryPreferencesHelperTest, FailsWithoutItsControllers)
{
    // Breaks the way to the facade in two places, one after the other: first the window controller
    // loses its preferences, then the inner controller itself goes.
    m_windowController->preferences.reset();
    QVariant value;
    EXPECT_FALSE(helper->preference(&value, Facade::kMainTableViewLayouts, nullptr));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Unable to obtain library preferences file facade")));

    m_log.clear();
    // The helper is now used after its controller's end. It has to notice this and fail with the
    // same message, not reach for the destroyed object.
    m_innerController.reset();
    EXPECT_FALSE(helper->setMainSplitViewLeftViewWidth(100, nullptr));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Unable to obtain library preferences file facade")));
    // The refused setter has not left a preferences file behind.
    EXPECT_FALSE(QFile::exists(filePath(kPreferences)));
}

} // namespace
