#pragma once

#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKSortComparison.h"
#include "storage/types/TVKTamsel10TypeProtocol.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QObject;
class QPluginLoader;
class TVKAbstractComparisonItemFilter;

// The app-wide registry of type plug-ins. It loads every plug-in of the application's own
// TypePlugIns folder once, keeps the one instance of each plug-in's principal class under the
// plug-in's bundle identifier (the type identifier written into attributes.plist) and forwards
// the operations of TVKTamsel10TypeProtocol for a type identifier.
//
// Plug-in layout, inside platform::Bundle::mainBundle()->builtInPlugInsPath():
//   <name>.tqtype/Info.plist   CFBundleIdentifier, NSPrincipalClass, CFBundleExecutable
//   <name>.tqtype/<module>     the QPluginLoader module that CFBundleExecutable names
// Loading is all or nothing: one bundle that cannot be read, loaded or registered leaves the
// application without a registry (sharedInstance() is null), and start-up ends with an alert.
// Modules that were loaded stay loaded; plug-ins are never unloaded.
//
// Threads: sharedInstance() may be called from any thread. The type dictionary does not change
// after loading, so the forwarders may be called from any thread too. The attribute-type cache
// belongs to the main thread.
class TVKAppLevelTypeHelper final
{
public:
    // The registry of the run, loaded on the first call; null for the rest of the run when
    // loading failed. Plug-ins come only from the application's own folder, never from a
    // library or a user's folder.
    static TVKAppLevelTypeHelper *sharedInstance();

    // A registry loaded from `typePlugInsFolder`, null on failure, with the same checks and log
    // lines as sharedInstance(). For tests, which load plug-ins built in the test tree; the
    // program itself only ever uses sharedInstance().
    static std::unique_ptr<TVKAppLevelTypeHelper>
    initWithTypePlugInsFolder(const QString &typePlugInsFolder);
    // For tests of the code that asks sharedInstance() for its types: a registry of `types` (type
    // identifier -> an object of a class that implements TVKTamsel10TypeProtocol, kept alive by
    // the caller for as long as the registry), made without loading plug-ins; null when one of
    // them does not implement the protocol.
    static std::unique_ptr<TVKAppLevelTypeHelper>
    initWithTypesForTesting(const QHash<QString, QObject *> &types);
    // For tests: `registry` answers sharedInstance() until this is called again with null, which
    // gives the registry of the run back. The caller keeps `registry` alive until then.
    static void setSharedInstanceForTesting(TVKAppLevelTypeHelper *registry);

    ~TVKAppLevelTypeHelper();
    Q_DISABLE_COPY_MOVE(TVKAppLevelTypeHelper)

    // Type identifier -> the instance of the plug-in's principal class. The views cast an
    // instance to TVKTamsel10TypeWidgetProtocol for the widget facet.
    const QHash<QString, QObject *> &typeDictionary() const { return m_typeDictionary; }

    // Attribute UUID string -> type identifier, as the item list has looked them up. Main
    // thread only; never cleared.
    const QHash<QString, QString> &cachedTypeIdentifiersDictionary() const
    {
        return m_cachedTypeIdentifiersDictionary;
    }

    // The identifiers of all loaded plug-ins, sorted.
    QStringList allAvailableTypes() const;
    // True when a plug-in is registered under `type`; false for an empty or null string.
    bool typeIsAvailable(const QString &type) const;

    // Forwarders to the plug-in registered under `type`. Asking for a type that is not
    // available is a broken invariant that ends the program ("type expected"): callers test
    // typeIsAvailable() first and fall back on their own.
    QString displayNameForType(const QString &type) const;
    TVKSortComparison tableColumnSortingSelectorForType(const QString &type) const;
    TVKTamsel10TypeProtocol::ItemValueType itemValueTypeForType(const QString &type) const;
    TVKSQLiteFile::ColumnType sqliteValueTypeForType(const QString &type) const;
    QVariant sqliteObjectFromItemObject(const QVariant &itemObject, const QString &type) const;
    QVariant itemObjectFromSqliteObject(const QVariant &sqliteObject, const QString &type) const;
    QString comparisonItemFilterClassForType(const QString &type) const;
    std::shared_ptr<TVKAbstractComparisonItemFilter>
    newComparisonItemFilter(const QString &leftHandSideRepresentedObject,
                            const QString &type) const;

    // The attribute-type cache (main thread only). A null QString when nothing is remembered.
    QString cachedTypeIdentifierForAttributeUuid(const QString &attributeUuid) const;
    void setCachedTypeIdentifier(const QString &type, const QString &attributeUuid);

private:
    TVKAppLevelTypeHelper();

    // Loads the bundles of `typePlugInsFolder`; false (logged) at the first failure.
    bool loadTypeBundles(const QString &typePlugInsFolder);
    bool loadTypeBundle(const QString &bundlePath);
    // The plug-in registered under `type`; ends the program ("type expected") when there is
    // none, logged under the forwarder's `signature` and `line`.
    const TVKTamsel10TypeProtocol &typeOrAssert(const QString &type, const char *signature,
                                                int line) const;

    QHash<QString, QObject *> m_typeDictionary;
    // The same instances, already cast to the core facet.
    QHash<QString, const TVKTamsel10TypeProtocol *> m_types;
    QHash<QString, QString> m_cachedTypeIdentifiersDictionary;
    // One per loaded module, including those of a failed load's earlier bundles. Destroying a
    // loader does not unload its module, and nothing here ever unloads one.
    std::vector<std::unique_ptr<QPluginLoader>> m_loaders;
};
