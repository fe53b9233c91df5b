// Writes the two placeholder documents that the preview panel shows for an item whose file is
// out of reach or missing: resources/InnerLibraryNoPermission-1.1.pdf and
// resources/InnerLibraryCannotLocate-1.1.pdf. Run once when their wording changes:
//   g++ -std=c++20 -fPIC scripts/make-placeholder-pdfs.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o /tmp/make-placeholder-pdfs && QT_QPA_PLATFORM=offscreen /tmp/make-placeholder-pdfs
//       resources

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

static bool write(const QString &path, const QString &heading, const QString &text)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(400, 300), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    writer.setTitle(heading);
    writer.setCreator(QStringLiteral("Tamsel"));
    QPainter painter(&writer);
    if (!painter.isActive()) {
        return false;
    }
    const QRect page(0, 0, 400, 300);
    painter.fillRect(page, QColor(0xf4, 0xf4, 0xf4));
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawText(page.adjusted(24, 70, -24, -150), Qt::AlignCenter | Qt::TextWordWrap, heading);
    font.setPixelSize(14);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(page.adjusted(32, 150, -32, -40),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    return painter.end();
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const bool ok
        = write(folder + QStringLiteral("/InnerLibraryNoPermission-1.1.pdf"),
                QStringLiteral("No Access"),
                QStringLiteral("Tamsel may not read this file. Add a folder that holds it under "
                               "Preferences → Folder Access to preview it."))
        && write(folder + QStringLiteral("/InnerLibraryCannotLocate-1.1.pdf"),
                 QStringLiteral("File Not Found"),
                 QStringLiteral("The file is no longer where the library last found it. It may "
                                "have been moved, renamed or deleted."));
    return ok ? 0 : 1;
}
