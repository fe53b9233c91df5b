/*
 * Stores the URL and title exactly as given, without checking either.
 */
#include "views/list/TVKQuickLookPreviewItem.h"

TVKQuickLookPreviewItem::TVKQuickLookPreviewItem(const QUrl &url, const QString &title)
    : m_url(url), m_title(title)
{
}
