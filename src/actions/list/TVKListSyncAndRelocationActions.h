#pragma once

#include "platform/Alert.h"
#include "platform/Error.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWidget;
class TVKGeneralProgressSheetViewController;
class TVKInnerLibraryOpenPanelDelegate;
class TVKItem;
class TVKInnerLibrarySyncOpenPanelDelegate;
class TVKListActionContext;
namespace platform::widgets {
class OpenPanel;
}

// The list's requests that rename files after item names and names after files, and that point
// missing items at their files again: one item by a chosen file, or many by the last known file
// names found in a chosen folder. They run on the main thread, within the library that
// `context` stands for; the renaming of many files and the relocation by name work on a
// background thread behind a progress sheet and change the items only on the main thread.
class TVKListSyncAndRelocationActions final
{
public:
    // The two relocation panels, each with its start folder kept in the library's preferences.
    enum class Panel { RelocateFile, RelocateBasedOnLastKnownFileName };

    // What the actions need of their library besides the list: the window the sheets go on, the
    // controller through which storage's helpers find the library's files, the undoable setter of
    // item names and the panels' start folders. Made from the context's inner library controller
    // unless a test gives its own.
    class Library
    {
    public:
        virtual ~Library() = default;
        virtual QWidget *window() const = 0;
        virtual QObject *innerLibraryController() const = 0;
        // The items helper's many-values setter under the key "name": one undo step.
        virtual void setNamesUndoably(const QVariantList &names, const QList<quint64> &itemIds) = 0;
        virtual bool openPanelDirectoryPath(Panel panel, QString *path,
                                            platform::Error *error) const = 0;
        virtual bool setOpenPanelDirectoryPath(Panel panel, const QString &path,
                                               platform::Error *error) const = 0;
    };

    explicit TVKListSyncAndRelocationActions(TVKListActionContext &context,
                                             std::unique_ptr<Library> library = {});
    ~TVKListSyncAndRelocationActions();

    TVKListSyncAndRelocationActions(const TVKListSyncAndRelocationActions &) = delete;
    TVKListSyncAndRelocationActions &operator=(const TVKListSyncAndRelocationActions &) = delete;

    void syncNameToFileName();
    void syncFileNameToName();
    void relocateFile();
    void relocateBasedOnLastKnownFileName();

    // While a panel is up: the panel and its delegate.
    platform::widgets::OpenPanel *openPanel() const;
    TVKInnerLibrarySyncOpenPanelDelegate *innerLibrarySyncOpenPanelDelegate() const
    {
        return m_innerLibrarySyncOpenPanelDelegate.get();
    }
    TVKInnerLibraryOpenPanelDelegate *innerLibraryOpenPanelDelegate() const
    {
        return m_innerLibraryOpenPanelDelegate.get();
    }
    // While a relocation by name runs: its sheet.
    TVKGeneralProgressSheetViewController *progressSheet() const;

    // What the informational alert after a relocation by name adds for the items it left alone
    // because their names were ambiguous.
    static QString ambiguousNamesMessage(quint64 count);
    // The informational alert after a relocation by name in `folder` that ran to its end: how many
    // of the `total` items were relocated, how many were found by their last known file names and
    // how many were not, and why found ones were left alone.
    static platform::Alert relocationByNameResultAlert(quint64 total, quint64 relocated,
                                                       quint64 ambiguous, const QString &folder);
    // The text of "Please restart Tamsel" in place of a relocation panel, where the file chooser
    // has selection limits.
    static QString restartMessage();

    // Tests: `hook` runs on the thread of each relocation by name, before its worker; null ends
    // that.
    static void setRelocationWorkerStartHookForTesting(std::function<void()> hook);

private:
    void askPermissionAndSync(const std::vector<std::shared_ptr<TVKItem>> &items, bool several);
    void runSync(std::vector<std::shared_ptr<TVKItem>> items);
    void beginRelocation(Panel panel);
    void relocationPanelEnded(Panel panel, int result, const QStringList &paths,
                              const QString &shownFolder);
    void relocateToFile(const QString &file);
    void relocateByNameInFolder(const QString &folder);
    void dropOpenPanel();
    // The library's name as its window shows it, for alerts.
    QString libraryName() const;

    TVKListActionContext &m_context;
    std::unique_ptr<Library> m_library;
    QPointer<platform::widgets::OpenPanel> m_openPanel;
    // Shared with the panel's hooks, which the panel may still call until it is gone.
    std::shared_ptr<TVKInnerLibrarySyncOpenPanelDelegate> m_innerLibrarySyncOpenPanelDelegate;
    std::shared_ptr<TVKInnerLibraryOpenPanelDelegate> m_innerLibraryOpenPanelDelegate;
    QPointer<TVKGeneralProgressSheetViewController> m_progressSheet;
    // Guards the hops back to the main thread and the completions of sheets and panels.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
