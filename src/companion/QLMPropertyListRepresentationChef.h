#pragma once

#include "companion/QLMPropertyListRepresentationProtocol.h"
#include "platform/PropertyList.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

// Turns graphs of QLMPropertyListRepresentationProtocol objects into plain property lists
// ("cooking") and back, for the files that store the sidebar's lists and smart-list filters.
//
// Cooked layout. Every dictionary of a cooked property list has exactly one of two shapes, so a
// plain dictionary inside a raw form is never taken for an object:
//
//   object            { "class": <class name, non-empty string>,
//                       "raw":   { <key>: <cooked value>, ... } }
//   plain dictionary  { "dictionary": { <key>: <cooked value>, ... } }
//   array             [ <cooked value>, ... ]
//   string, integer, real, boolean, date, data: the value itself
//
// A smart list holding an "all" filter with one string comparison cooks to (P standing for
// "com.quillmarsh.Tamsel.itemfilter.builtin.")
//
//   [ { "class": "SmartList",
//       "raw": { "title": "Reports", "identifier": "0A1B...",
//                "filter": {
//                  "class": "P CompoundItemFilter",
//                  "raw": { "mode": "all",
//                           "subfilters": [
//                             { "class": "P StringItemFilter",
//                               "raw": { "leftHandSideRepresentedObject": "name",
//                                        "operator": "contains",
//                                        "rightHandSide": "report" } } ] } } } } ]
//
// Reading trusts nothing: a cooked property list comes from a file in the library package, which
// another writer may have made in a layout of its own. Every value is checked for its kind at
// every position. What cannot be read, a dictionary of neither shape, an object of a class not
// given or one that its class refuses, and what lies deeper than MaximumDepth levels, is kept as
// it stood, as an UnreadValue in its place, with one logged warning; cooking writes it back
// unchanged, so a file is never written smaller for what could not be read. The classes decide
// what they do with such values inside their raw dictionaries. A value of a kind that no property
// list holds is dropped with a warning. Only an invalid top-level value gives an invalid QVariant.
class QLMPropertyListRepresentationChef final
{
public:
    using Object = std::shared_ptr<QLMPropertyListRepresentationProtocol>;
    // Rebuilds an object from its raw dictionary; null when the dictionary cannot be used.
    using Factory = std::function<Object(const QVariantMap &raw)>;
    // Class name in the cooked representation -> factory.
    using Classes = QHash<QString, Factory>;

    // A part of a cooked property list that could not be read, as it was read.
    struct UnreadValue
    {
        QVariant cooked;
    };

    // Deepest nesting of arrays and dictionaries read or written, the top-level value being the
    // first level: that of the property-list files themselves, so that whatever a file holds is
    // read whole, and whatever is cooked can be written and read again. Each object takes two
    // levels (the object and its raw dictionary) and an array one: a list folder's children lie
    // three levels below it.
    static constexpr int MaximumDepth = platform::PropertyList::MaximumDepth;

    static inline const QString kClassKey = QStringLiteral("class");
    static inline const QString kRawKey = QStringLiteral("raw");
    static inline const QString kDictionaryKey = QStringLiteral("dictionary");

    // The cooked form of `object`: usually a QVariantList of wrapped objects, but any value tree
    // of property-list values, wrapped objects and unread values is taken; a key of a dictionary
    // whose value is nil is left out. An invalid QVariant, with an error logged, when some value
    // cannot be represented (a null object, an object without class name, a value that is no
    // property-list type, a graph deeper than MaximumDepth, as a cycle is).
    static QVariant cookedPropertyListRepresentationFromObject(const QVariant &object);

    // The graph rebuilt from a cooked form, objects made through `classes`; see above for what
    // is kept unread. Objects come back wrapped (objectFromVariant unwraps them).
    static QVariant objectFromCookedPropertyListRepresentation(const QVariant &cooked,
                                                               const Classes &classes);

    // The levels of arrays and dictionaries of `object`'s cooked form (0 for a scalar); more than
    // MaximumDepth when it cannot be cooked, for its depth or for any other reason.
    static int cookedHeight(const QVariant &object);

    static bool holdsUnreadValue(const QVariant &value);
    static QVariant variantFromUnreadValue(const QVariant &cooked);

    // Wraps an object for a raw dictionary or a list to cook. A null pointer gives an invalid
    // QVariant.
    template<typename T>
    static QVariant variantFromObject(const std::shared_ptr<T> &object)
    {
        if (!object) {
            return QVariant();
        }
        return QVariant::fromValue(Object(object));
    }

    template<typename Range>
    static QVariantList variantListFromObjects(const Range &objects)
    {
        QVariantList list;
        for (const auto &object : objects) {
            list.append(variantFromObject(object));
        }
        return list;
    }

    // The object wrapped in `value`; null when it holds none (or, for the template, none of
    // class T).
    static Object objectFromVariant(const QVariant &value);
    template<typename T>
    static std::shared_ptr<T> objectFromVariant(const QVariant &value)
    {
        return std::dynamic_pointer_cast<T>(objectFromVariant(value));
    }

    static bool holdsObject(const QVariant &value);

    // Adds class T under T::classNameInCookedPropertyListRepresentation(), made by
    // T::initWithRawPropertyListRepresentation.
    template<typename T>
    static void addClass(Classes &classes)
    {
        classes.insert(T::classNameInCookedPropertyListRepresentation(),
                       [](const QVariantMap &raw) -> Object {
                           return T::initWithRawPropertyListRepresentation(raw);
                       });
    }
};

Q_DECLARE_METATYPE(QLMPropertyListRepresentationChef::UnreadValue)
