#include "storage/filesystem/StringFilename.h"

#include "companion/StringIllegalCharacters.h"

#include <QTextBoundaryFinder>

namespace StringFilename {

namespace {

// The end of the last whole character that fits in `maximum` UTF-16 units: a grapheme (a letter
// with its combining marks, an emoji with its modifiers) is kept or dropped as a whole, and a
// surrogate pair is never split.
qsizetype cutPosition(const QString &string, qsizetype maximum)
{
    if (string.size() <= maximum) {
        return string.size();
    }
    if (maximum <= 0) {
        return 0;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, string);
    graphemes.setPosition(maximum);
    if (!graphemes.isAtBoundary()) {
        graphemes.toPreviousBoundary();
    }
    if (graphemes.position() > 0) {
        return graphemes.position();
    }
    // One grapheme longer than the whole allowance (a letter under a pile of combining marks):
    // cut it between code points rather than give nothing.
    qsizetype position = maximum;
    if (QChar::isLowSurrogate(string.at(position).unicode())
        && QChar::isHighSurrogate(string.at(position - 1).unicode())) {
        --position;
    }
    return position;
}

QString cutToBytes(QString string, qsizetype maximumBytes)
{
    while (string.toUtf8().size() > maximumBytes) {
        string.truncate(cutPosition(string, string.size() - 1));
    }
    return string;
}

} // namespace

const QString &unsafeFilenameCharacters()
{
    static const QString characters = QStringLiteral("/\\?%*:|\"<>");
    return characters;
}

qsizetype safeMaximumFilenameLength()
{
    return 100;
}

qsizetype safeMaximumFilenameByteLength()
{
    return 220;
}

QString stringByMakingFilenameSafe(const QString &string)
{
    QString safe;
    safe.reserve(string.size());
    for (const QChar c : string) {
        if (!unsafeFilenameCharacters().contains(c)) {
            safe.append(c);
        }
    }
    safe = StringIllegalCharacters::stringByRemovingIllegalAndNewlineCharacters(safe);
    safe.truncate(cutPosition(safe, safeMaximumFilenameLength()));
    safe = cutToBytes(safe, safeMaximumFilenameByteLength());
    // Nothing, "." and ".." name no item of their own: a file moved or a folder made under one of
    // them would be the folder itself or its parent.
    if (safe.isEmpty() || safe == u"." || safe == u"..") {
        return QStringLiteral("Untitled");
    }
    return safe;
}

QString stringByCuttingToUtf8Length(const QString &string, qsizetype maximumBytes)
{
    return maximumBytes <= 0 ? QString() : cutToBytes(string, maximumBytes);
}

QString stringByRemovingLeadingDots(const QString &string)
{
    qsizetype dots = 0;
    while (dots < string.size() && string.at(dots) == u'.') {
        ++dots;
    }
    return string.mid(dots);
}

} // namespace StringFilename
