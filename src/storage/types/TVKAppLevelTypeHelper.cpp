#include "storage/types/TVKAppLevelTypeHelper.h"

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

using namespace Qt::StringLiterals;

namespace {

const QString kBundleNameFilter = u"*.tqtype"_s;
const QString kInfoPlistName = u"Info.plist"_s;
const QString kIdentifierKey = u"CFBundleIdentifier"_s;
const QString kPrincipalClassKey = u"NSPrincipalClass"_s;
const QString kExecutableKey = u"CFBundleExecutable"_s;
const QString kProtocolName = u"TVKTamsel10TypeProtocol"_s;

// The module that a bundle's CFBundleExecutable names: a plain file name inside the bundle
// folder. A path, or a link that could lead out of the folder, would let an Info.plist load code
// from somewhere other than the application's own plug-ins folder, so neither is taken.
QString modulePath(const QString &bundlePath, const QVariantMap &info)
{
    const QVariant executable = info.value(kExecutableKey);
    if (executable.typeId() != QMetaType::QString) {
        return {};
    }
    const QString name = executable.toString();
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/')) {
        return {};
    }
    const QString path = bundlePath + u'/' + name;
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile()) {
        return {};
    }
    return path;
}

// What setSharedInstanceForTesting() put in place of the registry of the run; null in the
// program itself.
std::atomic<TVKAppLevelTypeHelper *> &registryForTesting()
{
    static std::atomic<TVKAppLevelTypeHelper *> registry = nullptr;
    return registry;
}

} // namespace

TVKAppLevelTypeHelper *TVKAppLevelTypeHelper::sharedInstance()
{
    if (TVKAppLevelTypeHelper *registry = registryForTesting().load(std::memory_order_acquire)) {
        return registry;
    }
    // Kept for the whole run and never destroyed: the plug-in instances are used until the very
    // end, and a null result stays null, so that start-up ends with its alert.
    static std::once_flag flag;
    static TVKAppLevelTypeHelper *instance = nullptr;
    platform::Dispatch::once(flag, [] {
        instance = initWithTypePlugInsFolder(platform::Bundle::mainBundle()->builtInPlugInsPath())
                       .release();
    });
    return instance;
}

std::unique_ptr<TVKAppLevelTypeHelper>
TVKAppLevelTypeHelper::initWithTypePlugInsFolder(const QString &typePlugInsFolder)
{
    std::unique_ptr<TVKAppLevelTypeHelper> helper(new (std::nothrow) TVKAppLevelTypeHelper);
    if (!helper) {
        QLM_ERROR(u"Unable to allocate singleton object"_s);
        return nullptr;
    }
    if (!helper->loadTypeBundles(typePlugInsFolder)) {
        return nullptr;
    }
    return helper;
}

std::unique_ptr<TVKAppLevelTypeHelper>
TVKAppLevelTypeHelper::initWithTypesForTesting(const QHash<QString, QObject *> &types)
{
    std::unique_ptr<TVKAppLevelTypeHelper> helper(new TVKAppLevelTypeHelper);
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        const auto *type = qobject_cast<TVKTamsel10TypeProtocol *>(it.value());
        if (!type) {
            return nullptr;
        }
        helper->m_typeDictionary.insert(it.key(), it.value());
        helper->m_types.insert(it.key(), type);
    }
    return helper;
}

void TVKAppLevelTypeHelper::setSharedInstanceForTesting(TVKAppLevelTypeHelper *registry)
{
    registryForTesting().store(registry, std::memory_order_release);
}

TVKAppLevelTypeHelper::TVKAppLevelTypeHelper() = default;

// The loaders go, the modules and their instances stay: nothing is ever unloaded, because
// QLibrary deletes a plug-in's instance when it unloads and other registries (in tests) or
// values made by the plug-in may still refer to its code.
TVKAppLevelTypeHelper::~TVKAppLevelTypeHelper() = default;

bool TVKAppLevelTypeHelper::loadTypeBundles(const QString &typePlugInsFolder)
{
    // A missing or unreadable folder is a broken installation (the built-in types live there),
    // not a registry without types: the result is nil and start-up ends. An existing empty
    // folder is accepted.
    const QFileInfo folder(typePlugInsFolder);
    if (typePlugInsFolder.isEmpty() || !folder.isDir() || !folder.isReadable()) {
        QLM_ERROR(u"Unable to obtain type bundle URLs"_s);
        return false;
    }
    const QDir dir(folder.absoluteFilePath());
    // Files and hidden entries are listed too, so that nothing named like a bundle escapes the
    // checks below; sorted by name, so that the same folder always loads in the same order.
    QStringList names = dir.entryList({kBundleNameFilter},
                                      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                          | QDir::System | QDir::CaseSensitive,
                                      QDir::Unsorted);
    std::sort(names.begin(), names.end());
    for (const QString &name : std::as_const(names)) {
        if (!loadTypeBundle(dir.filePath(name))) {
            return false;
        }
    }
    return true;
}

bool TVKAppLevelTypeHelper::loadTypeBundle(const QString &bundlePath)
{
    const QFileInfo bundle(bundlePath);
    platform::Error error;
    const QVariant info = bundle.isSymLink() || !bundle.isDir()
        ? QVariant()
        : platform::PropertyList::readFile(bundlePath + u'/' + kInfoPlistName, &error, nullptr,
                                           platform::PropertyList::Links::Follow);
    if (info.typeId() != QMetaType::QVariantMap) {
        QLM_ERROR(u"Unable to read type bundle: "_s + bundlePath);
        return false;
    }
    const QVariantMap infoDictionary = info.toMap();

    const QString module = modulePath(bundlePath, infoDictionary);
    if (module.isEmpty()) {
        QLM_ERROR(u"Unable to load type bundle: "_s + bundlePath);
        return false;
    }
    auto loader = std::make_unique<QPluginLoader>(module);
    // Keeps the module mapped even past Qt's clean-up at exit, so that a plug-in's code is never
    // taken away from under a value or a log line that still needs it.
    loader->setLoadHints(QLibrary::PreventUnloadHint);
    if (!loader->load()) {
        // The loader's own reason (a missing library, an unresolved symbol) on a line of its own.
        qlm_log(loader->errorString());
        QLM_ERROR(u"Unable to load type bundle: "_s + bundlePath);
        return false;
    }
    QPluginLoader *loaded = loader.get();
    m_loaders.push_back(std::move(loader));

    const QVariant identifierValue = infoDictionary.value(kIdentifierKey);
    const QString identifier
        = identifierValue.typeId() == QMetaType::QString ? identifierValue.toString() : QString();
    if (identifier.size() <= 1) {
        QLM_ERROR(u"Invalid bundle identifier in type bundle. Bundle identifier: '"_s
                  + (identifier.isNull() ? u"(null)"_s : identifier) + u"'\nBundle URL: "_s
                  + bundlePath);
        return false;
    }

    const QVariant principalClassValue = infoDictionary.value(kPrincipalClassKey);
    const QString principalClass = principalClassValue.typeId() == QMetaType::QString
        ? principalClassValue.toString()
        : QString();
    QObject *instance = principalClass.isEmpty() ? nullptr : loaded->instance();
    if (!instance || QString::fromUtf8(instance->metaObject()->className()) != principalClass) {
        QLM_ERROR(u"Unable to obtain principal class of type bundle: "_s + bundlePath);
        return false;
    }

    const auto *type = qobject_cast<TVKTamsel10TypeProtocol *>(instance);
    if (!type) {
        QLM_ERROR(u"Principal class of bundle\n"_s + bundlePath
                  + u"\ndoes not conform to protocol "_s + kProtocolName);
        return false;
    }

    if (m_typeDictionary.contains(identifier)) {
        QLM_ERROR(u"Attempting to insert the bundle identifier '"_s + identifier
                  + u"' more than once."_s);
        return false;
    }

    // The instance was made on the loading thread; it belongs with the widgets of its widget
    // facet, on the main thread.
    if (QCoreApplication *application = QCoreApplication::instance();
        application && instance->thread() == QThread::currentThread()) {
        instance->moveToThread(application->thread());
    }
    m_typeDictionary.insert(identifier, instance);
    m_types.insert(identifier, type);
    return true;
}

QStringList TVKAppLevelTypeHelper::allAvailableTypes() const
{
    QStringList types = m_typeDictionary.keys();
    std::sort(types.begin(), types.end());
    return types;
}

bool TVKAppLevelTypeHelper::typeIsAvailable(const QString &type) const
{
    return !type.isEmpty() && m_types.contains(type);
}

const TVKTamsel10TypeProtocol &
TVKAppLevelTypeHelper::typeOrAssert(const QString &type, const char *signature, int line) const
{
    const TVKTamsel10TypeProtocol *found = type.isEmpty() ? nullptr : m_types.value(type);
    if (!found) {
        platform::Log::assertFailed(signature, line, u"type expected"_s);
    }
    return *found;
}

QString TVKAppLevelTypeHelper::displayNameForType(const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__).displayName();
}

TVKSortComparison
TVKAppLevelTypeHelper::tableColumnSortingSelectorForType(const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__).tableColumnSortingSelector();
}

TVKTamsel10TypeProtocol::ItemValueType
TVKAppLevelTypeHelper::itemValueTypeForType(const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__).itemValueType();
}

TVKSQLiteFile::ColumnType TVKAppLevelTypeHelper::sqliteValueTypeForType(const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__).sqliteValueType();
}

QVariant TVKAppLevelTypeHelper::sqliteObjectFromItemObject(const QVariant &itemObject,
                                                           const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__).sqliteObjectFromItemObject(itemObject);
}

QVariant TVKAppLevelTypeHelper::itemObjectFromSqliteObject(const QVariant &sqliteObject,
                                                           const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__).itemObjectFromSqliteObject(sqliteObject);
}

QString TVKAppLevelTypeHelper::comparisonItemFilterClassForType(const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__).comparisonItemFilterClass();
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKAppLevelTypeHelper::newComparisonItemFilter(const QString &leftHandSideRepresentedObject,
                                               const QString &type) const
{
    return typeOrAssert(type, Q_FUNC_INFO, __LINE__)
        .newComparisonItemFilter(leftHandSideRepresentedObject);
}

QString
TVKAppLevelTypeHelper::cachedTypeIdentifierForAttributeUuid(const QString &attributeUuid) const
{
    return m_cachedTypeIdentifiersDictionary.value(attributeUuid);
}

void TVKAppLevelTypeHelper::setCachedTypeIdentifier(const QString &type,
                                                    const QString &attributeUuid)
{
    m_cachedTypeIdentifiersDictionary.insert(attributeUuid, type);
}
