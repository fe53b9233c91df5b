#include "platform/BoundedRead.h"

#include <QIODevice>

#include <algorithm>

namespace platform {

QByteArray readAtMost(QIODevice &device, qint64 limit)
{
    // 64 KiB steps: settings files are a few kilobytes, and a large file grows the buffer by
    // doubling inside QByteArray rather than by the step.
    constexpr qint64 Step = qint64(64) * 1024;
    QByteArray data;
    const qint64 wanted = limit + 1;
    while (data.size() < wanted) {
        const qint64 chunk = std::min(Step, wanted - data.size());
        const QByteArray part = device.read(chunk);
        if (part.isEmpty()) {
            break;
        }
        data.append(part);
    }
    return data;
}

} // namespace platform
