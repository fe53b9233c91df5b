#pragma once

#include <QString>
#include <QStringView>

// A text kept as its character buffer and its length, 12 bytes instead of a QString's 24: what
// a library's items keep a million times over. The buffer is shared with the QStrings made from
// it, as between QStrings.
//
// Only a text with a buffer of its own whose characters start where its allocation puts them can
// be kept so (take() copies any other into one); a null or empty text keeps no buffer, and the
// owner tells the two apart.
namespace TVKPackedText {

// Moves the buffer of `text` (not null, not empty) into `data` and `size`. A text longer than
// 2^32 - 1 characters, which no stored library holds, is cut to that length.
void take(QString &&text, QArrayData **data, quint32 *size);
// A QString that shares the buffer `data` (not null) of `size` characters.
QString share(QArrayData *data, quint32 size);
QStringView view(const QArrayData *data, quint32 size);
// Gives up the buffer's reference.
void release(QArrayData *data, quint32 size);

} // namespace TVKPackedText
