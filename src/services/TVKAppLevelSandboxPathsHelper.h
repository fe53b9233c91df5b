#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

// The folders the user granted in this run through other open panels than the folder-access
// pane's (the library folders an import started access to, a common parent folder that the name
// synchronisation asked for), kept in memory only and lost on quit, with the same containment
// question as the folder-access store.
//
// Widget-free and callable from any thread: one recursive lock guards the set for the whole of
// each operation.
class TVKAppLevelSandboxPathsHelper final
{
public:
    // The one instance, made on first use with an empty set.
    static TVKAppLevelSandboxPathsHelper *sharedInstance();

    // Adds `path`, standardized.
    void addSandboxPath(const QString &path);
    // YES when `path`, standardized, is one of the set's paths or lies inside one (by whole
    // components), and also when the file system lets the user reach it while the sandbox is not
    // enforced (platform::Sandbox::accessWithoutGrant).
    bool weHaveSandboxAccessToPath(const QString &path);

    // Forgets every path (tests; a new run starts empty).
    void removeAllPathsForTesting();

    // Whether the standardized `path` is one of `folders` (standardized paths) or lies inside
    // one, by whole components: "/a/b" lies inside "/a" and "/", "/ab" does not lie inside "/a".
    static bool pathLiesAtOrBelowOneOf(const QString &path, const QSet<QString> &folders);

private:
    TVKAppLevelSandboxPathsHelper() = default;

    QRecursiveMutex m_lock;
    QSet<QString> m_sandboxPaths;
};
