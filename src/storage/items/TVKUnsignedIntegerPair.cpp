/*
 * Folds both numbers into one value, which qHash then mixes with the seed.
 */
#include "storage/items/TVKUnsignedIntegerPair.h"

#include <bit>

quint64 TVKUnsignedIntegerPair::hash() const
{
    return std::rotl(m_first, 32) ^ m_second;
}

size_t qHash(const TVKUnsignedIntegerPair &pair, size_t seed) noexcept
{
    return qHash(pair.hash(), seed);
}
