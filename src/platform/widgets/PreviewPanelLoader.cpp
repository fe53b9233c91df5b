#include "platform/widgets/PreviewPanelLoader.h"

#include "platform/BoundedRead.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::widgets::PreviewPanelLoader {

namespace {

using Content = PreviewPanelContent;

Content iconContent(const QString &name, Content::IconType type)
{
    Content content;
    content.kind = Content::Kind::Icon;
    content.name = name;
    content.iconType = type;
    return content;
}

// Opens a regular file for reading: O_NONBLOCK, so that a FIFO put at the path after the first
// look cannot block the open, and the type checked again on the descriptor itself.
std::shared_ptr<QFile> openRegularFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never block on O_NONBLOCK; clear it all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_shared<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

QImage readImage(QFile &file, const QSize &boundingSize)
{
    file.seek(0);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return {};
    }
    const QSize size = reader.size();
    if (size.isValid() && boundingSize.isValid()
        && (size.width() > boundingSize.width() || size.height() > boundingSize.height())) {
        reader.setScaledSize(size.scaled(boundingSize, Qt::KeepAspectRatio).expandedTo({1, 1}));
    }
    // Qt's allocation limit (QImageReader::allocationLimit) stays as it is: an image that would
    // need more is shown by its icon.
    return reader.read();
}

} // namespace

PreviewPanelContent contentForPath(const QString &path, const QSize &boundingSize)
{
    const QString name = FileSystem::lastPathComponent(path);
    const std::optional<FileFacts> facts
        = FileSystem::facts(path, FileSystem::Links::Follow, nullptr);
    if (!facts) {
        return iconContent(name, Content::IconType::Missing);
    }
    if (facts->isDirectory()) {
        return iconContent(name, Content::IconType::Folder);
    }
    if (!facts->isRegular()) {
        return iconContent(name, Content::IconType::Special);
    }
    std::shared_ptr<QFile> file = openRegularFile(path);
    if (!file) {
        // Unreadable, or no longer a regular file.
        return iconContent(name, Content::IconType::File);
    }

    Content content = iconContent(name, Content::IconType::File);
    const QMimeType mime = QMimeDatabase().mimeTypeForFileNameAndData(name, file.get());
    content.iconName = mime.iconName();
    content.genericIconName = mime.genericIconName();

    if (mime.inherits(QStringLiteral("application/pdf"))) {
        file->seek(0);
        // The document is read by QPdfDocument on the main thread.
        if (QCoreApplication *application = QCoreApplication::instance()) {
            file->moveToThread(application->thread());
        }
        content.kind = Content::Kind::Pdf;
        content.pdfFile = std::move(file);
        return content;
    }
    if (mime.name().startsWith(QLatin1String("image/"))
        || !QImageReader::imageFormat(file.get()).isEmpty()) {
        QImage image = readImage(*file, boundingSize);
        if (!image.isNull()) {
            content.kind = Content::Kind::Image;
            content.image = std::move(image);
            return content;
        }
    }
    if (mime.inherits(QStringLiteral("text/plain"))) {
        file->seek(0);
        QByteArray data = readAtMost(*file, kTextLimit);
        content.textTruncated = data.size() > kTextLimit;
        data.truncate(kTextLimit);
        QStringDecoder decoder(QStringDecoder::Utf8);
        content.text = decoder.decode(data);
        content.kind = Content::Kind::Text;
        return content;
    }
    return content;
}

} // namespace platform::widgets::PreviewPanelLoader
