#pragma once

#include <QByteArray>

class QIODevice;

namespace platform {

// Reads from the device's current position until its end or until more than `limit` bytes were
// read, whichever comes first: at most limit + 1 bytes, so that a caller tells a file that is too
// large by the result's size. The buffer grows with what was really read; reading the limit in
// one call would allocate (and with the sanitizers, clear) the whole limit for every small file.
// A read error leaves what was read so far; the device's error() tells it.
QByteArray readAtMost(QIODevice &device, qint64 limit);

} // namespace platform
