#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QFile;

namespace platform::widgets {

// What the preview panel shows for one file, worked out away from the main thread: the kind of
// preview and its data (an image already scaled to the panel, the start of a text file, an open
// PDF file), or else what the panel needs for the file's icon.
//
// Only regular files are opened (symbolic links followed): a FIFO, socket or device node can
// block a reader for ever or reach hardware, so it is shown by its icon and name, and so is a
// folder or a missing file. The file is opened without blocking and checked again on the open
// descriptor, so that something swapped in after the first look is not read either.
struct PreviewPanelContent
{
    enum class Kind { Image, Pdf, Text, Icon };
    enum class IconType { File, Folder, Special, Missing };

    Kind kind = Kind::Icon;
    QString name; // the file's name, for the icon view
    IconType iconType = IconType::File;
    QString iconName; // the freedesktop icon name of the file's type, or empty
    QString genericIconName;

    QImage image;
    QString text;
    bool textTruncated = false;
    // The PDF file, open for reading; it belongs to the thread that asked for the content once
    // handed over (takePdfFile moves it there).
    std::shared_ptr<QFile> pdfFile;
};

namespace PreviewPanelLoader {

// At most this much of a text file is shown (the rest is cut and the cut is marked).
inline constexpr qint64 kTextLimit = qint64(256) * 1024;

// The content for the file at `path` (absolute), an image scaled to fit `boundingSize` (device
// pixels; not enlarged). Any thread; reads the file.
PreviewPanelContent contentForPath(const QString &path, const QSize &boundingSize);

} // namespace PreviewPanelLoader

} // namespace platform::widgets
