#include "actions/TVKInnerLibraryImportLeftOutFiles.h"

#include "storage/AlertCustom.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// "3 symbolic links", "1 pipe".
QString countedNoun(quint64 count, TVKInnerLibraryImportLeftOutFiles::Reason reason)
{
    using Reason = TVKInnerLibraryImportLeftOutFiles::Reason;
    const bool one = count == 1;
    QString noun;
    switch (reason) {
    case Reason::NameNotUtf8:
        noun = one ? u"item whose name is not valid UTF-8"_s
                   : u"items whose names are not valid UTF-8"_s;
        break;
    case Reason::SymbolicLink:
        noun = one ? u"symbolic link"_s : u"symbolic links"_s;
        break;
    case Reason::BrokenSymbolicLink:
        noun = one ? u"symbolic link whose file no longer exists"_s
                   : u"symbolic links whose files no longer exist"_s;
        break;
    case Reason::Pipe:
        noun = one ? u"pipe"_s : u"pipes"_s;
        break;
    case Reason::Socket:
        noun = one ? u"socket"_s : u"sockets"_s;
        break;
    case Reason::Device:
        noun = one ? u"device"_s : u"devices"_s;
        break;
    }
    return QString::number(count) + u' ' + noun;
}

} // namespace

void TVKInnerLibraryImportLeftOutFiles::add(const QString &displayPath, Reason reason)
{
    if (m_paths.contains(displayPath)) {
        return;
    }
    m_paths.insert(displayPath);
    ++m_count;
    ++m_counts[std::size_t(reason)];
    if (m_named.size() < kNamedItems) {
        m_named.append({displayPath, reason});
    }
}

QString TVKInnerLibraryImportLeftOutFiles::reasonText(Reason reason)
{
    switch (reason) {
    case Reason::NameNotUtf8:
        return u"its name is not valid UTF-8"_s;
    case Reason::SymbolicLink:
        return u"it is a symbolic link; import the file that it points to instead"_s;
    case Reason::BrokenSymbolicLink:
        return u"it is a symbolic link whose file no longer exists"_s;
    case Reason::Pipe:
        return u"it is a pipe, not a file"_s;
    case Reason::Socket:
        return u"it is a socket, not a file"_s;
    case Reason::Device:
        return u"it is a device, not a file"_s;
    }
    return {};
}

QString TVKInnerLibraryImportLeftOutFiles::text() const
{
    if (m_count == 0) {
        return {};
    }
    QStringList lines;
    lines.append(m_count == 1 ? u"One item was not imported:"_s
                              : u"%1 items were not imported:"_s.arg(m_count));
    std::array<quint64, kReasonCount> unnamed = m_counts;
    for (const auto &[path, reason] : m_named) {
        lines.append(AlertCustom::quoted(path) + u": "_s + reasonText(reason) + u'.');
        --unnamed[std::size_t(reason)];
    }
    const quint64 others = m_count - quint64(m_named.size());
    if (others > 0) {
        QStringList parts;
        for (std::size_t i = 0; i < kReasonCount; ++i) {
            if (unnamed.at(i) > 0) {
                parts.append(countedNoun(unnamed.at(i), Reason(i)));
            }
        }
        lines.append(u"And %1 more: %2."_s.arg(others).arg(AlertCustom::inWords(parts)));
    }
    if (count(Reason::NameNotUtf8) > 0) {
        lines.append(
            u"An item whose name is not valid UTF-8 can be imported once it is renamed."_s);
    }
    return lines.join(u'\n');
}
