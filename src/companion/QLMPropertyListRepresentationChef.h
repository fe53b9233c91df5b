#pragma once

#include "companion/QLMPropertyListRepresentationProtocol.h"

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
// Reading trusts nothing: a cooked property list comes from a file in the library package.
// Every value is checked for its kind at every position; nesting deeper than MaximumDepth levels
// of arrays and dictionaries is cut off. What cannot be read is dropped with a logged warning:
// an element of an array is left out, a value of a dictionary loses its key, and the object
// that held it repairs itself when it is rebuilt (each class's
// initWithRawPropertyListRepresentation decides, with its own warnings). Only a top-level value
// that cannot be read at all gives an invalid QVariant.
class QLMPropertyListRepresentationChef final
{
public:
    using Object = std::shared_ptr<QLMPropertyListRepresentationProtocol>;
    // Rebuilds an object from its raw dictionary; null when the dictionary cannot be used.
    using Factory = std::function<Object(const QVariantMap &raw)>;
    // Class name in the cooked representation -> factory.
    using Classes = QHash<QString, Factory>;

    // Deepest nesting of arrays and dictionaries read or written. An item filter takes three
    // levels (object, raw dictionary, subfilters array) and a list folder as many, so this leaves
    // room for 40 levels of folders and filters; the smart-list editor makes at most 5.
    static constexpr int MaximumDepth = 128;
    // Writing allows twice as much, so that a tree that was read, and repaired by classes that put
    // a default (an empty subfilters array) where the cut-off part was, can always be written
    // back; a cyclic graph still ends there.
    static constexpr int MaximumCookingDepth = 2 * MaximumDepth;

    static inline const QString kClassKey = QStringLiteral("class");
    static inline const QString kRawKey = QStringLiteral("raw");
    static inline const QString kDictionaryKey = QStringLiteral("dictionary");

    // The cooked form of `object`: usually a QVariantList of wrapped objects, but any value tree
    // of property-list values and wrapped objects is taken; a key of a dictionary whose value is
    // nil is left out. An invalid QVariant, with an error
    // logged, when some value cannot be represented (a null object, an object without class name,
    // a value that is no property-list type, a graph deeper than MaximumCookingDepth, as a cycle
    // is).
    static QVariant cookedPropertyListRepresentationFromObject(const QVariant &object);

    // The graph rebuilt from a cooked form, objects made through `classes`; see above for what
    // is dropped. Objects come back wrapped (objectFromVariant unwraps them).
    static QVariant objectFromCookedPropertyListRepresentation(const QVariant &cooked,
                                                               const Classes &classes);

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
