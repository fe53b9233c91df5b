#pragma once

#include <QString>
#include <QUrl>

// One preview that the Quick Look panel shows: the file to show, or none (the panel then shows
// the title alone), and the title the panel gives it. The library's panel data source makes one
// per previewed item: the file itself, a placeholder document for a file that is missing or out
// of reach, or no file and the title "Error" for an index out of range. Fixed at creation; a
// plain value, free of widgets, so that it may be made on any thread.
class TVKQuickLookPreviewItem final
{
public:
    // initWithUrl:title: — an empty `url` is no file.
    TVKQuickLookPreviewItem(const QUrl &url, const QString &title);

    QUrl previewItemURL() const { return m_url; }
    QString previewItemTitle() const { return m_title; }

private:
    QUrl m_url;
    QString m_title;
};
