#pragma once

#include <QString>

// Where an import run puts the files it imports: into `folderUrl`, one of the library's folders,
// copied (`shouldCopy`) or moved. A run that leaves its files where they are has none
// (std::optional<TVKFolderAndCopy> without a value). Immutable.
class TVKFolderAndCopy final
{
public:
    // initWithFolderUrl:shouldCopy: — an empty folder URL is a broken invariant ("folderUrl
    // expected").
    TVKFolderAndCopy(const QString &folderUrl, bool shouldCopy);

    const QString &folderUrl() const { return m_folderUrl; }
    bool shouldCopy() const { return m_shouldCopy; }

private:
    QString m_folderUrl;
    bool m_shouldCopy;
};
