#pragma once

#include <QString>
#include <QStringList>

// Splitting a list of file paths into files and folders, by what is at each path now (links
// followed). Order is kept; paths at which nothing exists are dropped.
namespace ArrayNSURL {

// `files` true: the paths at which something exists that is not a folder; false: the paths at
// which a folder exists (a package counts as a folder).
QStringList fileUrls(const QStringList &urls, bool files);
QStringList fileUrls(const QStringList &urls);
QStringList folderUrls(const QStringList &urls);
bool containsFolderUrl(const QStringList &urls);

} // namespace ArrayNSURL
