#pragma once

#include "platform/Error.h"
#include "platform/KeyedArchiveObjects.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// The base of the readers of the previous version's archived smart-list predicates, and their
// decoding. A predicate tree is a keyed archive (KeyedArchiveObjects.h) whose objects carry the
// stored class names of the class mapping handed to each decoding; each mapped reader decodes
// its object's keys, as an initWithCoder: would:
//
// | stored class name               | reader                                    | keys          |
// |---------------------------------|-------------------------------------------|---------------|
// | "CompoundSemiPredicate"         | TVKOldTamselCompoundSemiPredicate         | "subpredicates"
// (an array of mapped objects, order kept), "mode" (inline 32-bit integer) | |
// "TextComparisonSemiPredicate"   | TVKOldTamselTextComparisonSemiPredicate   | "keyPath" (a string
// or nil), "rightHandSide" (any value or nil), "operator" (inline 32-bit integer) | |
// "NumberComparisonSemiPredicate" | TVKOldTamselNumberComparisonSemiPredicate | as the text
// comparison | | "DateComparisonSemiPredicate"   | TVKOldTamselDateComparisonSemiPredicate   | as
// the text comparison | | "TypeComparisonSemiPredicate"   | TVKOldTamselTypeComparisonSemiPredicate
// | as the text comparison |
//
// The keys above must be there with values of those kinds (other keys are ignored); "mode" and
// "operator" are widened with their sign to 64 bits. The root must be a compound predicate.
class TVKOldTamselSemiPredicate
{
public:
    using Pointer = std::shared_ptr<const TVKOldTamselSemiPredicate>;
    struct Reader;
    // Stored class name -> reader.
    using ClassMapping = QHash<QString, Reader>;
    // Decodes one archived object into a predicate; null with `why` (what was expected) when its
    // keys are not what the class writes.
    struct Reader
    {
        std::function<Pointer(const platform::KeyedArchive::ArchivedObject &coder,
                              const ClassMapping &mapping, QString *why)>
            initWithCoder;
    };

    virtual ~TVKOldTamselSemiPredicate();

    // The stored class name this reader stands for.
    virtual QString className() const = 0;

    // The mapping of the five stored class names to their readers.
    static ClassMapping classMapping();

    // The predicate of an archived object (`value`) by `mapping`; null with `why` otherwise.
    static Pointer predicateFromValue(const QVariant &value, const ClassMapping &mapping,
                                      QString *why);

protected:
    TVKOldTamselSemiPredicate() = default;

    // The 32-bit integer under `key`, widened with its sign; nothing (with `why`) otherwise.
    static std::optional<quint64> int32ForKey(const platform::KeyedArchive::ArchivedObject &coder,
                                              const QString &key, QString *why);
};
