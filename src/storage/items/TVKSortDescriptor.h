#pragma once

#include "storage/items/TVKSortComparison.h"

#include <QMetaType>
#include <QString>

// One criterion of a sort order: the item key whose values are compared (a built-in key of
// TVKItemKeys or an attribute's UUID string), the direction, and how two values are compared.
// A table column that sorts carries one as its prototype; the table's sort order is a list of
// them, the first one deciding first.
struct TVKSortDescriptor
{
    QString key;
    bool ascending = true;
    TVKSortComparison comparison = TVKSortComparison::Plain;

    friend bool operator==(const TVKSortDescriptor &, const TVKSortDescriptor &) = default;
};

Q_DECLARE_METATYPE(TVKSortDescriptor)
