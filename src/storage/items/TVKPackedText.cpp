/*
 * Takes a QString's buffer apart into a bare pointer and a length, and builds QStrings or views
 * from the two again. The start of the characters is not stored but computed from the buffer, so
 * take() first copies a text that starts elsewhere. Each take() hands over one reference, which
 * one release() must give back.
 */
#include "storage/items/TVKPackedText.h"

#include "platform/Log.h"

#include <limits>
#include <utility>

namespace {

using TextData = QTypedArrayData<char16_t>;

char16_t *textStart(const QArrayData *data)
{
    return TextData::dataStart(const_cast<QArrayData *>(data), alignof(TextData::AlignmentDummy));
}

bool ownsItsStart(const QString &text)
{
    const QString::DataPointer &data = text.data_ptr();
    return data.d && data.ptr == textStart(data.d);
}

} // namespace

namespace TVKPackedText {

void take(QString &&text, QArrayData **data, quint32 *size)
{
    constexpr qsizetype kLongest = std::numeric_limits<quint32>::max();
    if (text.size() > kLongest) {
        QLM_UNLIKELY_CONTINUE(u"A text of " + QString::number(text.size())
                              + u" characters is cut to " + QString::number(kLongest) + u'.');
        text.truncate(kLongest);
    }
    // A literal or raw data has no buffer, and a text that grew at its front starts further on.
    if (!ownsItsStart(text)) {
        text = QString(text.constData(), text.size());
    }
    QString::DataPointer &pointer = text.data_ptr();
    *size = quint32(pointer.size);
    *data = std::exchange(pointer.d, nullptr);
    // With all three fields cleared, the QString's destructor leaves the reference now held by the
    // caller alone.
    pointer.ptr = nullptr;
    pointer.size = 0;
}

QString share(QArrayData *data, quint32 size)
{
    // The QString built below adopts a reference without adding one, so it is counted here first.
    data->ref();
    return QString(
        QString::DataPointer(static_cast<TextData *>(data), textStart(data), qsizetype(size)));
}

QStringView view(const QArrayData *data, quint32 size)
{
    return QStringView(textStart(data), qsizetype(size));
}

void release(QArrayData *data, quint32 size)
{
    // Takes the reference over and lets it go.
    QString::DataPointer(static_cast<TextData *>(data), textStart(data), qsizetype(size));
}

} // namespace TVKPackedText
