/*
 * Picks each object's background from its list position alone; an empty list sends nothing, and
 * null entries are not allowed.
 */
#include "controls/TVKAlternatingBackgroundsHelper.h"

void TVKAlternatingBackgroundsHelper::updateAlternatingBackgroundsForObjectsInArray(
    const QList<TVKSetBackgroundProtocol *> &objects, quint64 startingBackground,
    quint64 otherBackground)
{
    for (qsizetype i = 0; i < objects.size(); ++i) {
        objects.at(i)->setBackground(i % 2 == 0 ? startingBackground : otherBackground);
    }
}
