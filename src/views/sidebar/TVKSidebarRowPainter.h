#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QString>

#include <functional>

class QPainter;
class QStyleOptionViewItem;

// What one sidebar row shows, as its painter needs it.
struct TVKSidebarRowLook
{
    // The row's identity (its item), under which its laid-out title is kept.
    const void *row = nullptr;
    QString title;
    QPixmap image;
    QFont font;
    // Points by which a caption's text sits lower than the middle of its row.
    double textShift = 0;
    // Group rows: grey text without image, selection or elision.
    bool isCaption = false;
};

// Paints the sidebar's rows as the style's item views paint an image and a text: the style's item
// panel (selection), the image in the look of the row's state, the title elided to the row's
// width in the state's colour, and the style's focus frame. What a row needs on every paint is
// made once and kept: each title laid out for its width and font (a QStaticText), each image's
// selected and disabled looks, the style's margin. A sidebar is painted whenever anything in the
// window changes, and laying out every visible title each time cost more than the rest of the
// row. A title laid out for a row is used again only for the same title, font and width, so an
// entry never shows stale text, and it is kept across the model's resets (which refill every
// row's cell but mostly leave its title as it was) until its row is gone. Main thread only.
class TVKSidebarRowPainter
{
public:
    TVKSidebarRowPainter();
    ~TVKSidebarRowPainter();
    TVKSidebarRowPainter(const TVKSidebarRowPainter &) = delete;
    TVKSidebarRowPainter &operator=(const TVKSidebarRowPainter &) = delete;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const TVKSidebarRowLook &look);
    // Forgets the titles of the rows for which `isShown` answers false.
    void forgetRowsOtherThan(const std::function<bool(const void *row)> &isShown);

private:
    struct LaidOutTitle
    {
        QString title;
        QFont font;
        int width = -1;
        QStaticText text;
    };

    const QStaticText &laidOutTitle(const TVKSidebarRowLook &look, int width, bool elide,
                                    Qt::TextElideMode mode);
    QPixmap imageInMode(const QPixmap &image, int mode, const QStyleOptionViewItem &option);

    QHash<const void *, LaidOutTitle> m_titles;
    // Keyed by the image's cache key and the icon mode, for one highlight colour and style.
    QHash<QPair<qint64, int>, QPixmap> m_images;
    QRgb m_imagesHighlight = 0;
    const void *m_imagesStyle = nullptr;
};
