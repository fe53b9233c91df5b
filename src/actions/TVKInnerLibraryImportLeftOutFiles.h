#pragma once

#include "storage/filesystem/FileManagerTVKEnumerate.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <utility>

// What an import run left out of what the user chose, and why: symbolic links, pipes, sockets,
// device nodes, and names that are not valid UTF-8. Skipping them is right, but a user who chose
// a folder of 500 files and finds 480 in the library must learn where the other 20 went, so the
// run counts every one and the result alert names the first few with the reason.
//
// Each path counts once (a folder chosen together with one inside it is walked twice). Only the
// first kNamedItems paths are kept for the text; a walk that meets a million links keeps counts.
// A value type: filled on the run's thread, read on the main thread after the run.
class TVKInnerLibraryImportLeftOutFiles
{
public:
    using Reason = FileManagerTVKEnumerate::LeftOutReason;
    static constexpr int kNamedItems = 10;

    void add(const QString &displayPath, Reason reason);
    quint64 count() const { return m_count; }
    quint64 count(Reason reason) const { return m_counts.at(std::size_t(reason)); }
    bool isEmpty() const { return m_count == 0; }

    // The paragraph of the result alert: how many items were not imported, the first few by
    // path with why, the count of the others by reason, and what a user can do about a name that
    // is not UTF-8. Empty when nothing was left out.
    QString text() const;

    // The reason as the alert says it after a path ("its name is not valid UTF-8").
    static QString reasonText(Reason reason);

private:
    static constexpr std::size_t kReasonCount = std::size_t(Reason::Device) + 1;

    QSet<QString> m_paths;
    QList<std::pair<QString, Reason>> m_named;
    std::array<quint64, kReasonCount> m_counts{};
    quint64 m_count = 0;
};
