#pragma once

#include <QVariant>
#include <QtGlobal>

#include <optional>

// A range of row indexes (location, length) of a row stack.
struct TVKRowRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool contains(qsizetype index) const { return index >= location && index < end(); }
    bool operator==(const TVKRowRange &other) const = default;

    // The form in the user info of the frame notification: a map with "location" and "length"
    // (qint64).
    QVariant toVariant() const;
    // Null for anything but that form.
    static std::optional<TVKRowRange> fromVariant(const QVariant &value);
};
