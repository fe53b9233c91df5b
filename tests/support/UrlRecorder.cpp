/*
 * Registers itself as the handler of each given scheme and unregisters on destruction, so no
 * handler is left pointing at a dead object.
 */
#include "support/UrlRecorder.h"

#include <QDesktopServices>

namespace testsupport {

UrlRecorder::UrlRecorder(QStringList schemes) : m_schemes(std::move(schemes))
{
    for (const QString &scheme : std::as_const(m_schemes)) {
        // Qt calls the slot by this name.
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
}

UrlRecorder::~UrlRecorder()
{
    for (const QString &scheme : std::as_const(m_schemes)) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

void UrlRecorder::open(const QUrl &url)
{
    opened.append(url);
}

} // namespace testsupport
