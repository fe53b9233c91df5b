#pragma once

// The previous version's store as fuzz_old_store_data reads it and make_fuzz_seeds writes its
// seeds: the entities that the migration reads, with one custom attribute of each type. The
// model follows from the attributes, so the seeds and the target read with one model.

#include "support/OldDataWriter.h"

namespace oldstoreshape {

inline olddata::OldData emptyStore()
{
    olddata::OldData data;
    data.attributes
        = {{QStringLiteral("text-attribute"), QStringLiteral("Notes"), QStringLiteral("Text")},
           {QStringLiteral("number-attribute"), QStringLiteral("Rating"), QStringLiteral("Number")},
           {QStringLiteral("date-attribute"), QStringLiteral("Due"), QStringLiteral("Date")}};
    // Small pages keep the seeds small.
    data.extraSql = {QStringLiteral("pragma page_size = 512;"), QStringLiteral("vacuum;")};
    return data;
}

} // namespace oldstoreshape
