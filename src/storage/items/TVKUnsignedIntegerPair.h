#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <cstddef>
#include <functional>

// A pair of unsigned integers used as a dictionary key; the item list's cell cache keys its cells
// by (row, column index). Immutable and copyable.
class TVKUnsignedIntegerPair
{
public:
    TVKUnsignedIntegerPair(quint64 first, quint64 second) : m_first(first), m_second(second) { }

    quint64 first() const { return m_first; }
    quint64 second() const { return m_second; }

    bool operator==(const TVKUnsignedIntegerPair &other) const = default;

    // `first` rotated left by 32 bits (its halves swapped), XOR `second`: (1, 2) and (2, 1) differ.
    quint64 hash() const;

private:
    quint64 m_first;
    quint64 m_second;
};

// QHash picks buckets by the low bits of the hash, and hash()'s low bits come from `second`
// alone (the column), so every row of one column would share a bucket. The value is mixed first.
size_t qHash(const TVKUnsignedIntegerPair &pair, size_t seed = 0) noexcept;

template<>
struct std::hash<TVKUnsignedIntegerPair>
{
    // std::unordered_map reduces the hash modulo a prime bucket count, which uses all its bits.
    size_t operator()(const TVKUnsignedIntegerPair &pair) const noexcept
    {
        return static_cast<size_t>(pair.hash());
    }
};
