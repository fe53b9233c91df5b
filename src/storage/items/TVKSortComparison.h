#pragma once

// How two values of an attribute column are compared when the item list sorts by that column.
// A type plug-in names one (TVKTamsel10TypeProtocol::tableColumnSortingSelector) and the item
// list's sort descriptors carry it with the attribute's UUID string as key.
//
// Both localized comparisons are the program's one collation (platform::Collation), which also
// orders library and attribute names: a column lists "alpha" before "Beta" and "Item 9" before
// "Item 10" whichever of the two its type names, as the menus and sheets list those names.
enum class TVKSortComparison {
    // The values' own order (compare:): numbers by value, dates by moment, texts by character
    // codes.
    Plain,
    // Texts in the user's language (localizedCompare:).
    Localized,
    // Texts as the file manager orders names (localizedStandardCompare:): in the user's language,
    // without regard to letter case, and with runs of digits compared by their numeric value, so
    // that "Item 9" comes before "Item 10".
    LocalizedStandard,
};
