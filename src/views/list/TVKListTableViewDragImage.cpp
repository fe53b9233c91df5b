// The drag of TVKListTableView: the selected rows' data, and the image that goes with it, one
// document, or two with a badge counting the rows.

#include "views/list/TVKListTableView.h"

#include "controls/QLMCountBadge.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace {

// A sheet of paper with a folded corner, 32 by 32 points.
void drawDocument(QPainter &painter, const QRectF &sheet)
{
    // The fold is 30 percent of the sheet's width, so a sheet 20 wide loses a corner of 6 by 6.
    // The outline and the corner flap both use it and must agree.
    const double fold = sheet.width() * 0.3;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    painter.setBrush(QColor(225, 225, 225));
    painter.drawPath(corner);
    painter.setPen(QPen(QColor(190, 190, 190), 1));
    // The text lines begin 3 below the fold and stay 3 clear of the edges. For the single sheet
    // (top 1.5, fold 6.3, bottom 30.5) they run from 10.8 to 25.8, six in all.
    for (double y = sheet.top() + fold + 3; y < sheet.bottom() - 3; y += 3) {
        painter.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
    }
}

QImage documentImage(bool several, double devicePixelRatio)
{
    constexpr int kSide = 32;
    // Allocated in pixels, then given the ratio so that painting is in points: at a ratio of 2 the
    // image is 64 by 64 pixels, yet the sheets keep their coordinates within 32.
    QImage image(QSize(kSide, kSide) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (several) {
        // The rear sheet comes first so that the front one, 7 further left and 5 lower, covers
        // part of it. The half-point edges let a stroke 1 wide fill whole pixels at a ratio of 1.
        drawDocument(painter, QRectF(9.5, 1.5, 20, 24));
        drawDocument(painter, QRectF(2.5, 6.5, 20, 24));
    } else {
        drawDocument(painter, QRectF(5.5, 1.5, 21, 29));
    }
    return image;
}

// Where the count badge sits on the documents image (points from its centre, y up).
constexpr double kBadgeXOffset = 5;
constexpr double kBadgeYOffset = -20;

} // namespace

QMimeData *TVKListTableView::mimeDataForSelectedRows() const
{
    const auto *dataSource = qobject_cast<const TVKListDataSource *>(model());
    return dataSource ? dataSource->mimeDataForRows(selectedRows()) : nullptr;
}

QImage TVKListTableView::dragImageForRows(qsizetype rowCount, double devicePixelRatio)
{
    // Only a count of exactly one goes without a badge.
    if (rowCount == 1) {
        return documentImage(false, devicePixelRatio);
    }
    return QLMCountBadge()
        .wholeImageUsingImage(documentImage(true, devicePixelRatio), rowCount, kBadgeXOffset,
                              kBadgeYOffset, 0, 0)
        .toImage(devicePixelRatio);
}

void TVKListTableView::startDrag(Qt::DropActions supportedActions)
{
    // Held here until the drag takes it over, so the early return frees it.
    std::unique_ptr<QMimeData> mimeData(mimeDataForSelectedRows());
    if (!mimeData || !(supportedActions & Qt::CopyAction)) {
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData.release());
    const QImage image = dragImageForRows(numberOfSelectedRows(), devicePixelRatioF());
    drag->setPixmap(QPixmap::fromImage(image));
    // The hot spot is in points while the image's size is in pixels, hence the division by the
    // ratio. It is taken from the finished image because the badge may have enlarged it.
    drag->setHotSpot(QPoint(int(image.width() / image.devicePixelRatio() / 2),
                            int(image.height() / image.devicePixelRatio() / 2)));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
