/*
 * Turns raw entries of the preferences file into typed view settings and back. A call first
 * obtains the facade from the library window controller, so this class keeps no settings and no
 * facade pointer of its own. The named getters fetch a QVariant through preference() and then
 * check its type: a failed fetch returns false and leaves the result untouched, while a missing or
 * damaged value returns true with an absent result. The named setters go through setPreference()
 * and leave checking to the next read.
 */
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"

using namespace Qt::StringLiterals;
using Facade = TVKLibraryPreferencesFileFacade;

namespace {

// Names only the key, not the stored value, so a log line points to the entry without copying its
// content.
QString damagedValueMessage(const QString &key)
{
    return u"Invalid value of " + key + u" in preferences file. Reading it as absent.";
}

} // namespace

TVKInnerLibraryPreferencesHelper::~TVKInnerLibraryPreferencesHelper() = default;

// Asks the window controller for its facade anew on each call instead of remembering it, so a
// controller that has gone away is noticed at the next call. Callers must test the result for
// null; here they do so with `facade && ...`, which turns a missing facade into false.
const TVKLibraryPreferencesFileFacade *
TVKInnerLibraryPreferencesHelper::preferencesFileFacade() const
{
    // A dynamic_cast of a null pointer gives null, so a missing controller and one that does not
    // implement the provider interface take the same path from here.
    const auto *provider
        = dynamic_cast<const TVKLibraryPreferencesFileFacadeProvider *>(libraryWindowController());
    const TVKLibraryPreferencesFileFacade *facade
        = provider ? provider->libraryPreferencesFileFacade() : nullptr;
    // The failure is logged but not put into an error object, because this method receives none.
    if (!facade) {
        QLM_ERROR(u"Unable to obtain library preferences file facade"_s);
    }
    return facade;
}

// Fetches the raw value under any key; the typed getters build on it. True with an invalid
// `*value` means that the key is absent, false means that nothing could be read, so callers have
// to test the return value before they look at the variant.
bool TVKInnerLibraryPreferencesHelper::preference(QVariant *value, const QString &key,
                                                  platform::Error *error) const
{
    QLM_ASSERT(value, u"value pointer expected"_s);
    // Resetting first keeps an error left by an earlier call from being taken for the outcome of
    // this one, above all when there is no facade to set a new one.
    platform::setError(error, {});
    const TVKLibraryPreferencesFileFacade *facade = preferencesFileFacade();
    return facade && facade->value(value, key, error);
}

// Const although it changes a setting: the change happens in the facade, and this object has no
// state that could differ afterwards.
bool TVKInnerLibraryPreferencesHelper::setPreference(const QVariant &value, const QString &key,
                                                     platform::Error *error) const
{
    platform::setError(error, {});
    const TVKLibraryPreferencesFileFacade *facade = preferencesFileFacade();
    return facade && facade->setValue(value, key, error);
}

// Also false when the facade cannot be reached, so false means "none known of" rather than a proof
// that everything was written.
bool TVKInnerLibraryPreferencesHelper::hasUnsavedPreferences() const
{
    const TVKLibraryPreferencesFileFacade *facade = preferencesFileFacade();
    return facade && facade->hasUnsavedValues();
}

// Unlike in hasUnsavedPreferences(), false means failure here, and that includes a missing facade.
bool TVKInnerLibraryPreferencesHelper::saveUnsavedPreferencesWithError(platform::Error *error) const
{
    platform::setError(error, {});
    const TVKLibraryPreferencesFileFacade *facade = preferencesFileFacade();
    return facade && facade->saveUnsavedValuesWithError(error);
}

// Leaves the range check to the facade's converter. A stored integer 250 gives 250.0; a stored -3
// gives an absent number with a warning, and the call still returns true because the reading
// itself worked.
bool TVKInnerLibraryPreferencesHelper::readRealPreference(std::optional<double> *number,
                                                          const QString &key,
                                                          platform::Error *error) const
{
    QLM_ASSERT(number, u"pointer expected"_s);
    QVariant stored;
    // The error has been filled in by preference() if there is one to report, so it is passed up
    // unchanged.
    if (!preference(&stored, key, error)) {
        return false;
    }
    *number = Facade::nonNegativeRealFromStoredValue(stored, key);
    return true;
}

// Returns an engaged but empty map for a stored empty dictionary and std::nullopt for an absent or
// damaged one, so that callers can tell "nothing in it" from "never set".
bool TVKInnerLibraryPreferencesHelper::readDictionaryPreference(
    std::optional<QVariantMap> *dictionary, const QString &key, platform::Error *error) const
{
    QLM_ASSERT(dictionary, u"pointer expected"_s);
    QVariant stored;
    if (!preference(&stored, key, error)) {
        return false;
    }
    *dictionary = std::nullopt;
    // The type is compared exactly because toMap() on another type, such as a list, would quietly
    // give an empty map and hide the damage.
    if (stored.typeId() == QMetaType::QVariantMap) {
        *dictionary = stored.toMap();
    } else if (stored.isValid()) {
        // Reached only by a value that exists with the wrong type; an absent key is normal and
        // stays silent.
        QLM_WARNING(damagedValueMessage(key));
    }
    return true;
}

// Uses a null QString instead of an optional for "absent". The path is returned as stored; whether
// the folder still exists is not checked here.
bool TVKInnerLibraryPreferencesHelper::readPathPreference(QString *path, const QString &key,
                                                          platform::Error *error) const
{
    QLM_ASSERT(path, u"pointer expected"_s);
    QVariant stored;
    if (!preference(&stored, key, error)) {
        return false;
    }
    *path = QString();
    // Without the exact type check a stored number 5 would be converted by toString() and returned
    // as the path "5".
    if (stored.typeId() == QMetaType::QString) {
        *path = stored.toString();
    } else if (stored.isValid()) {
        QLM_WARNING(damagedValueMessage(key));
    }
    return true;
}

bool TVKInnerLibraryPreferencesHelper::mainSplitViewLeftViewWidth(std::optional<double> *width,
                                                                  platform::Error *error) const
{
    return readRealPreference(width, Facade::kMainSplitViewLeftViewWidth, error);
}

// The range is checked on reading, not here: a width of -1 handed in would be answered as absent
// by the getter.
bool TVKInnerLibraryPreferencesHelper::setMainSplitViewLeftViewWidth(double width,
                                                                     platform::Error *error) const
{
    return setPreference(width, Facade::kMainSplitViewLeftViewWidth, error);
}

bool TVKInnerLibraryPreferencesHelper::mainSplitViewRightViewWidth(std::optional<double> *width,
                                                                   platform::Error *error) const
{
    return readRealPreference(width, Facade::kMainSplitViewRightViewWidth, error);
}

bool TVKInnerLibraryPreferencesHelper::setMainSplitViewRightViewWidth(double width,
                                                                      platform::Error *error) const
{
    return setPreference(width, Facade::kMainSplitViewRightViewWidth, error);
}

// The facade's converter accepts numbers as well as booleans, so a stored 0 reads as false and a
// stored 1 as true.
bool TVKInnerLibraryPreferencesHelper::mainSplitViewRightViewIsCollapsed(
    std::optional<bool> *isCollapsed, platform::Error *error) const
{
    QLM_ASSERT(isCollapsed, u"pointer expected"_s);
    QVariant stored;
    if (!preference(&stored, Facade::kMainSplitViewRightViewIsCollapsed, error)) {
        return false;
    }
    *isCollapsed = Facade::flagFromStoredValue(stored, Facade::kMainSplitViewRightViewIsCollapsed);
    return true;
}

// Stored as a real boolean, unlike the toolbar flags of the facade, which are stored as the
// integers 0 and 1.
bool TVKInnerLibraryPreferencesHelper::setMainSplitViewRightViewIsCollapsed(
    bool isCollapsed, platform::Error *error) const
{
    return setPreference(isCollapsed, Facade::kMainSplitViewRightViewIsCollapsed, error);
}

// Has three successful outcomes: std::nullopt for an absent key or a value that is not a list, a
// full list, and a list without its damaged elements. A damaged element therefore costs only
// itself, whereas a wrong outer type costs the whole setting.
bool TVKInnerLibraryPreferencesHelper::sidebarExpandedItems(std::optional<QStringList> *uuids,
                                                            platform::Error *error) const
{
    QLM_ASSERT(uuids, u"pointer expected"_s);
    QVariant stored;
    if (!preference(&stored, Facade::kSidebarExpandedItems, error)) {
        return false;
    }
    *uuids = std::nullopt;
    // Tested before the type, since an invalid variant is not a list either and would otherwise
    // cause a warning for a key that was simply never written.
    if (!stored.isValid()) {
        return true;
    }
    if (stored.typeId() != QMetaType::QVariantList) {
        QLM_WARNING(damagedValueMessage(Facade::kSidebarExpandedItems));
        return true;
    }
    // Stays empty when the stored list is empty or holds no usable element; the result is then an
    // engaged empty list, which differs from an absent one.
    QStringList kept;
    // Collects the damage in one flag so that a list with many bad elements gives one warning per
    // read.
    bool droppedSome = false;
    for (const QVariant &element : stored.toList()) {
        // The type comes first because toString() would also convert numbers. From a list of one
        // UUID string, the number 7 and the text "abc", only the first is kept. Duplicates are not
        // removed.
        if (element.typeId() == QMetaType::QString && QLMUuid::isUuidString(element.toString())) {
            kept.append(element.toString());
        } else {
            droppedSome = true;
        }
    }
    if (droppedSome) {
        QLM_WARNING(u"Entries of " + Facade::kSidebarExpandedItems
                    + u" that are not UUID strings. Skipping them.");
    }
    *uuids = kept;
    return true;
}

bool TVKInnerLibraryPreferencesHelper::setSidebarExpandedItems(const QStringList &uuids,
                                                               platform::Error *error) const
{
    // The strings are wrapped one by one into a QVariantList because the getter accepts only that
    // type; a QStringList put directly into a QVariant has another type id and would be refused
    // there.
    return setPreference(QVariantList(uuids.begin(), uuids.end()), Facade::kSidebarExpandedItems,
                         error);
}

bool TVKInnerLibraryPreferencesHelper::mainTableViewLayouts(std::optional<QVariantMap> *layouts,
                                                            platform::Error *error) const
{
    return readDictionaryPreference(layouts, Facade::kMainTableViewLayouts, error);
}

// Replaces the whole dictionary under the key. To change the layout of one item, a caller has to
// read the map, alter it and pass all of it back.
bool TVKInnerLibraryPreferencesHelper::setMainTableViewLayouts(const QVariantMap &layouts,
                                                               platform::Error *error) const
{
    return setPreference(layouts, Facade::kMainTableViewLayouts, error);
}

bool TVKInnerLibraryPreferencesHelper::mainTableViewSortDescriptorRepresentations(
    std::optional<QVariantMap> *representations, platform::Error *error) const
{
    return readDictionaryPreference(representations,
                                    Facade::kMainTableViewSortDescriptorRepresentations, error);
}

// The map is passed on whole, as with the layouts, so entries left out of it are not merged in
// from the old value here.
bool TVKInnerLibraryPreferencesHelper::setMainTableViewSortDescriptorRepresentations(
    const QVariantMap &representations, platform::Error *error) const
{
    return setPreference(representations, Facade::kMainTableViewSortDescriptorRepresentations,
                         error);
}

bool TVKInnerLibraryPreferencesHelper::relocateFileOpenPanelDirectoryPath(
    QString *path, platform::Error *error) const
{
    return readPathPreference(path, Facade::kRelocateFileOpenPanelDirectoryPath, error);
}

bool TVKInnerLibraryPreferencesHelper::setRelocateFileOpenPanelDirectoryPath(
    const QString &path, platform::Error *error) const
{
    return setPreference(path, Facade::kRelocateFileOpenPanelDirectoryPath, error);
}

// Has a key of its own, so this panel's folder is remembered independently of the one from
// relocateFileOpenPanelDirectoryPath().
bool TVKInnerLibraryPreferencesHelper::relocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(
    QString *path, platform::Error *error) const
{
    return readPathPreference(path, Facade::kRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath,
                              error);
}

bool TVKInnerLibraryPreferencesHelper::setRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath(
    const QString &path, platform::Error *error) const
{
    return setPreference(path, Facade::kRelocateBasedOnLastKnownFileNameOpenPanelDirectoryPath,
                         error);
}
