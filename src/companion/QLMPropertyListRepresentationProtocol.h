#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <memory>

// An object that the chef (QLMPropertyListRepresentationChef) can store in a property list.
//
// A conforming class gives
//   - rawPropertyListRepresentation(): its raw dictionary. Values are property-list values or
//     other conforming objects (wrapped with QLMPropertyListRepresentationChef::variantFromObject,
//     alone or inside arrays and dictionaries); the chef cooks those nested objects itself;
//   - static QString classNameInCookedPropertyListRepresentation(): the name under which the chef
//     records the class, returned for an object by cookedClassName();
//   - static std::shared_ptr<Class> initWithRawPropertyListRepresentation(const QVariantMap &raw):
//     the object rebuilt from a raw dictionary whose nested objects the chef has already rebuilt;
//     null when the dictionary cannot be used.
class QLMPropertyListRepresentationProtocol
{
public:
    virtual ~QLMPropertyListRepresentationProtocol();

    virtual QVariantMap rawPropertyListRepresentation() const = 0;

    // The class's classNameInCookedPropertyListRepresentation(), reached through an object (a
    // static member cannot be virtual).
    virtual QString cookedClassName() const = 0;
};

Q_DECLARE_METATYPE(std::shared_ptr<QLMPropertyListRepresentationProtocol>)
