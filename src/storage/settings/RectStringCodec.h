#pragma once

#include <QRectF>
#include <QString>
#include <QStringView>

#include <optional>

// The text form of a rectangle that the program stores (the library window's frame in
// preferences.plist): "{{x, y}, {width, height}}", origin first, numbers in their shortest form
// that reads back exactly ("{{0, 0}, {801, 482}}", "{{10.5, -3}, {1e+21, 2}}").
//
// Reading is strict, since the text comes from a file a person can edit: exactly that shape, with
// optional white space (space, tab, line breaks) around the tokens and nothing else before or
// after; every number is a plain decimal (optional sign, digits with an optional fraction, an
// optional exponent) that is finite as a double. "nan", "inf", hexadecimal, thousands separators,
// missing or extra numbers and trailing text are refused. The reader does not judge the values: a
// zero or negative size reads back as it was written, and the callers decide what they accept.
namespace RectStringCodec {

QString stringFromRect(const QRectF &rect);

// The rectangle of `text`, or nothing when `text` is not in the form above.
std::optional<QRectF> rectFromString(QStringView text);

} // namespace RectStringCodec
