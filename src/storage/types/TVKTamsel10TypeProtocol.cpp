#include "storage/types/TVKTamsel10TypeProtocol.h"

#include <QDateTime>

// Out of line, so that the class's vtable and type information live in tamsel_storage alone and
// every plug-in shares them.
TVKTamsel10TypeProtocol::~TVKTamsel10TypeProtocol() = default;

TVKTamsel10TypeProtocol::ItemNumber
TVKTamsel10TypeProtocol::itemNumberFromSqliteDouble(double sqliteNumber) const
{
    (void)sqliteNumber;
    return {};
}

bool TVKTamsel10TypeProtocol::valueIsOfItemValueType(const QVariant &value, ItemValueType type)
{
    const int id = value.typeId();
    switch (type) {
    case ItemValueType::String:
        return id == QMetaType::QString;
    case ItemValueType::Number:
        switch (id) {
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Float:
        case QMetaType::Double:
            return true;
        default:
            return false;
        }
    case ItemValueType::Boolean:
        return id == QMetaType::Bool;
    case ItemValueType::Date:
        // Looked at in place: every date value of a library's load is checked here.
        return id == QMetaType::QDateTime
            && static_cast<const QDateTime *>(value.constData())->isValid();
    case ItemValueType::Data:
        return id == QMetaType::QByteArray;
    case ItemValueType::Array:
        return id == QMetaType::QVariantList;
    case ItemValueType::Dictionary:
        return id == QMetaType::QVariantMap;
    }
    return false;
}
