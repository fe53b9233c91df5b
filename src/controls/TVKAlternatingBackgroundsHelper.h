#pragma once

#include "controls/TVKSetBackgroundProtocol.h"

#include <QList>

#include <type_traits>

// Alternating row backgrounds for the row stacks of the editors and the folder-access pane.
class TVKAlternatingBackgroundsHelper final
{
public:
    TVKAlternatingBackgroundsHelper() = delete;

    // Sends setBackground() to each object: `startingBackground` at even positions (0, 2, ...),
    // `otherBackground` at odd ones.
    static void
    updateAlternatingBackgroundsForObjectsInArray(const QList<TVKSetBackgroundProtocol *> &objects,
                                                  quint64 startingBackground,
                                                  quint64 otherBackground);

    // The same for a list of row view controllers of one class.
    template<typename Controller>
    requires std::is_base_of_v<TVKSetBackgroundProtocol, Controller>
    static void updateAlternatingBackgroundsForObjectsInArray(const QList<Controller *> &objects,
                                                              quint64 startingBackground,
                                                              quint64 otherBackground)
    {
        updateAlternatingBackgroundsForObjectsInArray(
            QList<TVKSetBackgroundProtocol *>(objects.cbegin(), objects.cend()), startingBackground,
            otherBackground);
    }
};
