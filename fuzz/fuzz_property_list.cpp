// Feeds arbitrary bytes to the property-list readers. Whatever parses must write back as XML and
// read again to the same document: a value read from XML must always be writable (the reader
// refuses what the writer would), and the written form must be stable.

#include "platform/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

[[noreturn]] void failRoundTrip(const char *what, const QByteArray &written, const Error &error)
{
    std::fprintf(stderr, "%s\n%s\n--- written:\n%s\n", what,
                 error.description().toUtf8().constData(), written.constData());
    std::abort();
}

void checkRoundTrip(const QVariant &value, PropertyList::Format format)
{
    Error error;
    const QByteArray written = PropertyList::writeXml(value, &error);
    if (written.isEmpty()) {
        // Binary property lists may hold strings that XML cannot carry (control characters);
        // refusing to write those is right. Anything read from XML must be writable.
        if (format == PropertyList::Format::Xml || PropertyList::isPropertyList(value)) {
            failRoundTrip("a value that was read could not be written", written, error);
        }
        return;
    }
    if (!PropertyList::isPropertyList(value)) {
        failRoundTrip("isPropertyList refused a value that writeXml wrote", written, error);
    }
    const QVariant reread = PropertyList::readXml(written, &error);
    if (!reread.isValid()) {
        failRoundTrip("the written document could not be read", written, error);
    }
    const QByteArray rewritten = PropertyList::writeXml(reread, &error);
    if (rewritten != written) {
        failRoundTrip("writing what was read back gave another document", rewritten, error);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Error error;
    const QVariant xml = PropertyList::readXml(input, &error);
    if (xml.isValid()) {
        checkRoundTrip(xml, PropertyList::Format::Xml);
    } else if (error.isNull()) {
        std::fprintf(stderr, "readXml failed without an error\n");
        std::abort();
    }

    PropertyList::Format format = PropertyList::Format::Xml;
    const QVariant any = PropertyList::read(input, &error, &format);
    if (any.isValid()) {
        checkRoundTrip(any, format);
    }
    return 0;
}
