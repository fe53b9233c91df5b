/*
 * Holds an import's destination folder and its copy-or-move flag, asserting a non-empty folder.
 */
#include "actions/TVKFolderAndCopy.h"

#include "platform/Log.h"

using namespace Qt::StringLiterals;

TVKFolderAndCopy::TVKFolderAndCopy(const QString &folderUrl, bool shouldCopy)
    : m_folderUrl(folderUrl), m_shouldCopy(shouldCopy)
{
    QLM_ASSERT(!m_folderUrl.isEmpty(), u"folderUrl expected"_s);
}
