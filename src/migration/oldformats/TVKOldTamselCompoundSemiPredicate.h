#pragma once

#include "migration/oldformats/TVKOldTamselSemiPredicate.h"

#include <vector>

// An old predicate's inner node: its mode number (kept as the new filters read it) and its
// subpredicates in order. See TVKOldTamselSemiPredicate.h for the archived layout.
class TVKOldTamselCompoundSemiPredicate final : public TVKOldTamselSemiPredicate
{
public:
    static inline const QString kStoredClassName = QStringLiteral("CompoundSemiPredicate");

    TVKOldTamselCompoundSemiPredicate(std::vector<Pointer> subpredicates, quint64 mode);

    const std::vector<Pointer> &subpredicates() const { return m_subpredicates; }
    quint64 mode() const { return m_mode; }
    QString className() const override { return kStoredClassName; }

    static Pointer initWithCoder(const platform::KeyedArchive::ArchivedObject &coder,
                                 const ClassMapping &mapping, QString *why);

    // The compound predicate archived in `data`, decoded with `mapping`; null, with the error,
    // when the data is refused, its root is no compound predicate, or an object is reached twice
    // in it (a tree shares no node; a shared one would be walked once per reference).
    static std::shared_ptr<const TVKOldTamselCompoundSemiPredicate>
    decodedFromData(const QByteArray &data, const ClassMapping &mapping,
                    platform::Error *error = nullptr);

private:
    std::vector<Pointer> m_subpredicates;
    quint64 m_mode;
};
