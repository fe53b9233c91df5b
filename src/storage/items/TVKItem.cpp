/*
 * Holds one library item's values and serves them through typed accessors, by key text or by
 * resolved key. Keys that are UUID strings lead to attribute cells sorted by key text; the
 * built-in keys lead to properties, whose writes end in the typed setters. Setters compare before
 * they store, so that only a real change marks the item. Values that could not be decoded keep a
 * cell or a bit, and read as nil. A file name that equals name, dot and extension is composed on
 * reading instead of stored, so a setter of either part first writes the old file name out.
 */
#include "storage/items/TVKItem.h"

#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "platform/Log.h"
#include "platform/ValueEquality.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

using Property = TVKItem::Property;

// Folder paths and extensions repeat across items: an import of a folder gives hundreds of items
// the same folder, and a library has a few dozen extensions. Equal texts share one block through
// this table, which saves about a hundred bytes per item. Unlike the attribute keys these are not
// bounded, so the table drops the texts that no item uses any longer (that only the table holds)
// whenever it has doubled since the last sweep.
class SharedTextTable
{
public:
    // Returns the one stored copy of these characters, adding it at the first request.
    TVKItemText share(QStringView text)
    {
        // The empty text takes no entry. Whether it stands for null or for "" is kept in the
        // item's own marks, not here.
        if (text.isEmpty()) {
            return {};
        }
        // Held over lookup, sweep and insertion together, so that two threads asking for the same
        // new text cannot both add it.
        QMutexLocker locker(&m_mutex);
        if (const auto found = m_texts.constFind(text); found != m_texts.cend()) {
            return *found;
        }
        // Swept before the new text is added, so the entry about to be returned is not among those
        // looked at. The next limit is twice what survives: 3000 texts left give 6000, while 100
        // left give the minimum of 1024. So the cost of a sweep is spread over many insertions.
        if (m_texts.size() >= m_sweepAt) {
            m_texts.removeIf([](const auto &entry) { return !entry.value().isShared(); });
            m_sweepAt = std::max<qsizetype>(kMinimumSweepSize, 2 * m_texts.size());
        }
        TVKItemText shared(text);
        // Keyed by the characters of the text it holds, which stay while the entry does.
        m_texts.insert(shared.view(), shared);
        return shared;
    }

private:
    static constexpr qsizetype kMinimumSweepSize = 1024;
    QMutex m_mutex;
    QHash<QStringView, TVKItemText> m_texts;
    qsizetype m_sweepAt = kMinimumSweepSize;
};

TVKItemText sharedItemText(QStringView text)
{
    static SharedTextTable *table = new SharedTextTable; // never destroyed: items outlive it
    return table->share(text);
}

// Turns builtInKeys() round: the index of a key in that list becomes its Property. The table is
// built at the first call, which C++ guards against several threads arriving at once.
const QHash<QString, Property> &propertiesByKey()
{
    static const QHash<QString, Property> properties = [] {
        QHash<QString, Property> table;
        const QStringList &keys = TVKItem::builtInKeys();
        for (int i = 0; i < keys.size(); ++i) {
            table.insert(keys[i], static_cast<Property>(i));
        }
        return table;
    }();
    return properties;
}

std::optional<Property> propertyForKey(const QString &key)
{
    const auto &table = propertiesByKey();
    const auto it = table.constFind(key);
    if (it == table.cend()) {
        return std::nullopt;
    }
    return *it;
}

// Gives nil a single form: an invalid date becomes the null QDateTime, and a valid one is kept in
// UTC.
QDateTime utcOrNull(const QDateTime &date)
{
    return date.isValid() ? date.toUTC() : QDateTime();
}

// nil and the empty string are different values: "" replacing nil is a change.
bool sameString(const QString &stored, const QString &value)
{
    return stored.isNull() == value.isNull() && stored == value;
}

// Returns whether the stored date changed. Two invalid dates count as equal, and so does the same
// instant from another zone: 12:00 at UTC+2 over a stored 10:00 UTC returns false.
bool replaceDate(QDateTime &stored, const QDateTime &value)
{
    const QDateTime date = utcOrNull(value);
    if (stored.isValid() == date.isValid() && (!date.isValid() || stored == date)) {
        return false;
    }
    stored = date;
    return true;
}

// Only a null string becomes nil; an empty one stays a valid QVariant holding "", so the
// difference survives a read and a write back.
QVariant variantFromString(const QString &string)
{
    return string.isNull() ? QVariant() : QVariant(string);
}

QVariant variantFromDate(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

QString kindName(const QVariant &value)
{
    return value.isValid() ? QString::fromUtf8(value.metaType().name()) : QStringLiteral("nil");
}

// The size of a value as the size property takes it: nil, or a whole number.
std::optional<std::optional<qint64>> sizeFromVariant(const QVariant &value)
{
    // The outer optional tells whether the value is acceptable at all, the inner one whether there
    // is a size. Nil gives a filled outer and an empty inner optional; a text gives an empty outer
    // one.
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return std::optional<qint64>();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return std::optional<qint64>(value.toLongLong());
    case QMetaType::ULongLong:
        // A larger number would turn negative in the cast to qint64, so it is refused instead.
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max())) {
            return std::optional<qint64>(qint64(value.toULongLong()));
        }
        return std::nullopt;
    case QMetaType::Double: {
        const double real = value.toDouble();
        // 2^63 is the first double outside qint64.
        if (real == double(qint64(real)) && real < 9223372036854775808.0) {
            return std::optional<qint64>(qint64(real));
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// An empty text holds nothing, not even an empty pattern.
bool holds(const QStringMatcher &matcher, QStringView text)
{
    return !text.isEmpty() && matcher.indexIn(text) >= 0;
}

// Gives code that takes a QLMKeyResolver access to the static resolveKey(). It has no state, so
// the single instance from keyResolver() can serve all callers.
class ItemKeyResolver final : public QLMKeyResolver
{
public:
    QLMResolvedKey resolveKey(const QString &key) const override
    {
        return TVKItem::resolveKey(key);
    }
};

} // namespace

// Builds an item from plain values, normalizing dates to UTC and sorting the undecoded keys in
// among the decoded attributes. Composing the file name comes last, since it compares the file
// name with the name and the extension, which must both be in place by then.
TVKItem::TVKItem(quint64 itemId, const QString &name, const QDateTime &dateAdded,
                 bool lastResolvedExistenceStatus,
                 const std::optional<TVKFileSystemAttributes> &fileSystemAttributes,
                 const QVariantMap &attributeValues, const UndecodedValues &undecodedValues)
    : m_itemId(itemId)
    , m_dateAdded(utcOrNull(dateAdded))
    , m_lastResolvedExistenceStatus(lastResolvedExistenceStatus)
{
    if (fileSystemAttributes) {
        m_lastResolvedFileContentModificationDate
            = utcOrNull(fileSystemAttributes->fileContentModificationDate());
        m_lastResolvedFileCreationDate = utcOrNull(fileSystemAttributes->fileCreationDate());
        setSharedText(Text::Extension, fileSystemAttributes->fileExtension());
        setOwnFileName(fileSystemAttributes->fileName());
        setSharedText(Text::Path, fileSystemAttributes->filePath());
        // The size is split into a flag and a number. A number of 0 is a real size only while the
        // flag is set; without the flag it stands for nil.
        m_hasLastResolvedFileSize = fileSystemAttributes->fileSize().has_value();
        m_lastResolvedFileSize = fileSystemAttributes->fileSize().value_or(0);
    }
    setText(Text::Name, name);
    // A QVariantMap iterates in key order, so the entries come out sorted.
    std::vector<AttributeValue> attributes;
    attributes.reserve(size_t(attributeValues.size() + undecodedValues.attributeKeys.size()));
    for (auto it = attributeValues.cbegin(); it != attributeValues.cend(); ++it) {
        // Nil attributes get no cell, because a cell with an invalid value is how an undecoded
        // attribute is entered below.
        if (it.value().isValid()) {
            attributes.push_back({internedAttributeKey(it.key()), it.value()});
        }
    }
    // The caller decides the property bits only. The attribute bit is masked out here and set
    // again below when an undecoded cell is really added.
    m_undecoded = undecodedValues.properties & quint16(~kUndecodedAttributeBit);
    for (const QString &key : undecodedValues.attributeKeys) {
        // The search needs the vector sorted by key text, and inserting at its result keeps it so:
        // with keys A and C present, an undecoded B goes between them. setAttributeValue() later
        // searches the cells in the same way.
        const auto it = std::lower_bound(attributes.begin(), attributes.end(), key,
                                         [](const AttributeValue &attribute, const QString &text) {
                                             return *attribute.key < text;
                                         });
        // A key that already has a decoded value keeps it, and a key listed twice gets one cell,
        // since the second search finds the first entry.
        if (it == attributes.end() || *it->key != key) {
            attributes.insert(it, {internedAttributeKey(key), QVariant()});
            m_undecoded |= kUndecodedAttributeBit;
        }
    }
    m_attributes = TVKItemAttributeValues(attributes);
    composeFileNameWhenItMatches();
}

TVKItem::TVKItem(quint64 itemId, const QString &name, const QDateTime &dateAdded,
                 bool lastResolvedExistenceStatus,
                 const std::optional<TVKFileSystemAttributes> &fileSystemAttributes,
                 const QVariantMap &attributeValues)
    : TVKItem(itemId, name, dateAdded, lastResolvedExistenceStatus, fileSystemAttributes,
              attributeValues, UndecodedValues())
{
}

// Takes the values over by moving them. The dates are stored as given, without the utcOrNull()
// step of the other constructor, so they must already be in UTC. The attribute cells are taken as
// they come too, and must be in the order of their key texts for setAttributeValue() to find them.
TVKItem::TVKItem(StoredValues &&values)
    : m_itemId(values.itemId)
    , m_dateAdded(std::move(values.dateAdded))
    , m_lastResolvedFileContentModificationDate(
          std::move(values.lastResolvedFileContentModificationDate))
    , m_lastResolvedFileCreationDate(std::move(values.lastResolvedFileCreationDate))
    , m_lastResolvedFileSize(values.lastResolvedFileSize.value_or(0))
    , m_undecoded(values.undecodedProperties & quint16(~kUndecodedAttributeBit))
    , m_lastResolvedExistenceStatus(values.lastResolvedExistenceStatus)
    , m_fileNameIsComposed(values.lastResolvedFileNameIsComposed)
    , m_hasLastResolvedFileSize(values.lastResolvedFileSize.has_value())
    , m_attributes(std::move(values.attributeValues))
{
    setText(Text::Name, values.name);
    // A shared text, when there is one, wins over the plain string and saves a copy. Being
    // non-empty, it also marks the field as not null. Without one the plain string decides, as
    // only it can tell "" from null.
    const auto setFileText = [this](Text which, TVKItemText &shared, const QString &text) {
        if (shared.isEmpty()) {
            setText(which, text);
        } else {
            setText(which, std::move(shared));
        }
    };
    setFileText(Text::Extension, values.sharedLastResolvedFileExtension,
                values.lastResolvedFileExtension);
    setOwnFileName(std::move(values.lastResolvedFileName));
    setFileText(Text::Path, values.sharedLastResolvedFilePath, values.lastResolvedFilePath);
    // The attribute bit is worked out from the cells themselves, not taken from the caller, so
    // that the two cannot disagree.
    if (std::any_of(m_attributes.cbegin(), m_attributes.cend(),
                    [](const Cell &cell) { return cell.isUndecoded(); })) {
        m_undecoded |= kUndecodedAttributeBit;
    }
    // Returns at once if the values came with the composed flag set; otherwise this may free the
    // file name stored above.
    composeFileNameWhenItMatches();
}

// A million items and more: every field counts. (With its shared_ptr's control block an item
// then fills one 128-byte block of the allocator.)
static_assert(sizeof(TVKItem) <= 104);

TVKItem::~TVKItem() = default;

// Empties the dates, texts and attributes but leaves the id, the flags, the size and the null
// marks, and marks nothing as changed. A name that was set therefore reads as "" afterwards, not
// as null.
void TVKItem::dropValues()
{
    m_dateAdded = {};
    m_lastResolvedFileContentModificationDate = {};
    m_lastResolvedFileCreationDate = {};
    for (TVKItemText &text : m_texts) {
        text = {};
    }
    m_ownFileName.reset();
    m_attributes = {};
}

// An empty TVKItemText looks the same for null and for "", so the mark kept by setNullText()
// decides which of the two comes back.
QString TVKItem::text(Text which) const
{
    const TVKItemText &text = m_texts[int(which)];
    if (!text.isEmpty()) {
        return text.toString();
    }
    return isNullText(which) ? QString() : QStringLiteral("");
}

// The view points into the item's own text, so it must not be used after that text is replaced.
// For "" the literal supplies a non-null pointer, which keeps an empty view apart from a null one.
QStringView TVKItem::textView(Text which) const
{
    const TVKItemText &text = m_texts[int(which)];
    if (!text.isEmpty()) {
        return text.view();
    }
    return isNullText(which) ? QStringView() : QStringView(u"", 0);
}

void TVKItem::setText(Text which, const QString &text)
{
    m_texts[int(which)] = TVKItemText(text);
    setNullText(which, text.isNull());
}

// This form carries no null flag, so an empty text is taken as null. The test must come before the
// move, which may leave the parameter empty.
void TVKItem::setText(Text which, TVKItemText text)
{
    setNullText(which, text.isEmpty());
    m_texts[int(which)] = std::move(text);
}

// Extensions and paths go through the shared table, so items with equal ones use one block. Null
// and "" both come back empty from it and differ only in the mark.
void TVKItem::setSharedText(Text which, const QString &text)
{
    m_texts[int(which)] = sharedItemText(text);
    setNullText(which, text.isNull());
}

// Each Text value has one bit, set when the text is not null, so a mask of 0 means that all are
// null. For a value of 2 the bit is 4: null turns a mask of 7 into 3, and non-null turns 3 back
// into 7.
void TVKItem::setNullText(Text which, bool null)
{
    const auto bit = quint8(1u << int(which));
    m_nonNullTexts = quint8(null ? m_nonNullTexts & ~bit : m_nonNullTexts | bit);
}

// Null is compared separately because Qt's string comparison takes null and "" for equal, while
// replacing one by the other has to count as a change.
bool TVKItem::sameText(Text which, const QString &value) const
{
    return isNullText(which) == value.isNull() && textView(which) == value;
}

// The pointer is null both for a nil file name and for a composed one; m_fileNameIsComposed tells
// them apart.
void TVKItem::setOwnFileName(QString fileName)
{
    m_ownFileName = fileName.isNull() ? nullptr : std::make_unique<QString>(std::move(fileName));
}

void TVKItem::setName(const QString &name)
{
    if (sameText(Text::Name, name)) {
        return;
    }
    // Must come before the name changes, because a composed file name is read from the current
    // name. With name "a" and extension "txt", a change to "b" leaves the file name "a.txt";
    // without this step it would silently become "b.txt".
    keepOwnFileName();
    setText(Text::Name, name);
    markChanged(Property::Name);
    // The file name just kept may fit the new name: when "b" is changed back to "a", the stored
    // "a.txt" can be composed again and its text freed.
    composeFileNameWhenItMatches();
}

void TVKItem::setLastResolvedExistenceStatus(bool status)
{
    if (m_lastResolvedExistenceStatus != status) {
        m_lastResolvedExistenceStatus = status;
        markChanged(Property::LastResolvedExistenceStatus);
    }
}

void TVKItem::setLastResolvedFileContentModificationDate(const QDateTime &date)
{
    if (replaceDate(m_lastResolvedFileContentModificationDate, date)) {
        markChanged(Property::LastResolvedFileContentModificationDate);
    }
}

void TVKItem::setLastResolvedFileCreationDate(const QDateTime &date)
{
    if (replaceDate(m_lastResolvedFileCreationDate, date)) {
        markChanged(Property::LastResolvedFileCreationDate);
    }
}

void TVKItem::setLastResolvedFileExtension(const QString &extension)
{
    if (sameText(Text::Extension, extension)) {
        return;
    }
    // The extension is the other half of a composed file name, so the order of setName() applies:
    // "a.txt" stays the file name when the extension becomes "md".
    keepOwnFileName();
    setSharedText(Text::Extension, extension);
    markChanged(Property::LastResolvedFileExtension);
    composeFileNameWhenItMatches();
}

void TVKItem::setLastResolvedFileName(const QString &fileName)
{
    // Compares with the file name as it reads, composed or stored, so setting "a.txt" over a
    // composed "a.txt" changes nothing.
    if (sameString(lastResolvedFileName(), fileName)) {
        return;
    }
    setOwnFileName(fileName);
    // Has to be cleared before the last call, which returns at once while the flag is set; the new
    // file name would then be stored but not read.
    m_fileNameIsComposed = false;
    markChanged(Property::LastResolvedFileName);
    composeFileNameWhenItMatches();
}

// Without an extension this is the bare name, with no dot at its end.
QString TVKItem::composedFileName() const
{
    const QStringView extension = lastResolvedFileExtensionView();
    if (extension.isEmpty()) {
        return name();
    }
    return nameView() + u'.' + extension;
}

// Frees the stored file name when the name and the extension can rebuild it character for
// character. What lastResolvedFileName() gives stays the same, so nothing is marked as changed.
void TVKItem::composeFileNameWhenItMatches()
{
    const QStringView name = nameView();
    // An empty name is left out, so the file name ".txt" of an item without a name stays stored. A
    // nil or empty file name is not composed either.
    if (m_fileNameIsComposed || !m_ownFileName || m_ownFileName->isEmpty() || name.isEmpty()) {
        return;
    }
    const QStringView fileName = *m_ownFileName;
    const QStringView extension = lastResolvedFileExtensionView();
    const qsizetype nameSize = name.size();
    // The size is tested first, which keeps the index and the slice after it in range. For name
    // "a" and extension "txt" the size must be 1 + 1 + 3 = 5, with the dot at index 1 and "txt"
    // from index 2.
    const bool composed = extension.isEmpty()
        ? fileName == name
        : fileName.size() == nameSize + 1 + extension.size() && fileName.startsWith(name)
            && fileName[nameSize] == u'.' && fileName.sliced(nameSize + 1) == extension;
    if (composed) {
        // The fileName view points into the string freed here and must not be read from this point
        // on.
        m_ownFileName.reset();
        m_fileNameIsComposed = true;
    }
}

// Writes a composed file name out as a text of its own. It reads the same before and after, so
// this alone is no change; the callers go on to alter one of its parts.
void TVKItem::keepOwnFileName()
{
    if (m_fileNameIsComposed) {
        setOwnFileName(composedFileName());
        m_fileNameIsComposed = false;
    }
}

bool TVKItem::lastResolvedFileNameContains(const QStringMatcher &matcher) const
{
    if (!m_fileNameIsComposed) {
        return m_ownFileName && holds(matcher, *m_ownFileName);
    }
    // The name is searched in place first. Only a match that reaches the dot or the extension
    // needs joined text, so the whole file name is not put together for the search.
    return holds(matcher, nameView()) || composedFileNameContainsBeyondName(matcher);
}

// Gives the same answer as testing the name and the file name one after the other, but a composed
// file name begins with the name, so that part is searched only once.
bool TVKItem::nameOrLastResolvedFileNameContains(const QStringMatcher &matcher) const
{
    if (holds(matcher, nameView())) {
        return true;
    }
    if (!m_fileNameIsComposed) {
        return m_ownFileName && holds(matcher, *m_ownFileName);
    }
    return composedFileNameContainsBeyondName(matcher);
}

// Expects that the caller has already searched the name without success: false here means only
// that no match reaches past the name.
bool TVKItem::composedFileNameContainsBeyondName(const QStringMatcher &matcher) const
{
    const QStringView extension = lastResolvedFileExtensionView();
    if (extension.isEmpty()) {
        return false;
    }
    // What the name alone does not hold starts in its last (pattern length - 1) characters or
    // after them.
    const qsizetype patternSize = matcher.pattern().size();
    const QStringView name = nameView();
    // For name "resume", extension "txt" and the pattern "me.t" of 4 characters, the last 3
    // characters are taken, and the text searched is "ume.txt". The inner max keeps the count at 0
    // for an empty pattern, the outer min keeps it within a short name.
    const QStringView nameTail
        = name.last(std::min(name.size(), std::max<qsizetype>(patternSize - 1, 0)));
    // Up to 128 characters stay on the stack, so searching many items seldom has to allocate.
    QVarLengthArray<QChar, 128> tail;
    tail.append(nameTail.data(), nameTail.size());
    tail.append(u'.');
    tail.append(extension.data(), extension.size());
    return holds(matcher, QStringView(tail.constData(), tail.size()));
}

void TVKItem::setLastResolvedFilePath(const QString &filePath)
{
    // The path is no part of a composed file name, so it can be replaced without
    // keepOwnFileName().
    if (!sameText(Text::Path, filePath)) {
        setSharedText(Text::Path, filePath);
        markChanged(Property::LastResolvedFilePath);
    }
}

std::optional<qint64> TVKItem::lastResolvedFileSize() const
{
    if (!m_hasLastResolvedFileSize) {
        return std::nullopt;
    }
    return m_lastResolvedFileSize;
}

void TVKItem::setLastResolvedFileSize(std::optional<qint64> size)
{
    // An empty optional is not equal to 0, so going from no size to a size of 0 counts as a
    // change.
    if (size == lastResolvedFileSize()) {
        return;
    }
    m_hasLastResolvedFileSize = size.has_value();
    m_lastResolvedFileSize = size.value_or(0);
    markChanged(Property::LastResolvedFileSize);
}

TVKFileSystemAttributes TVKItem::fileSystemAttributes() const
{
    return TVKFileSystemAttributes(m_lastResolvedFileContentModificationDate,
                                   m_lastResolvedFileCreationDate, lastResolvedFileExtension(),
                                   lastResolvedFileName(), lastResolvedFilePath(),
                                   lastResolvedFileSize());
}

// Each setter compares for itself, so only the fields that differ are marked. The extension is set
// before the file name, which can then be matched against the new extension at once.
void TVKItem::setFileSystemAttributes(const TVKFileSystemAttributes &attributes)
{
    setLastResolvedFileContentModificationDate(attributes.fileContentModificationDate());
    setLastResolvedFileCreationDate(attributes.fileCreationDate());
    setLastResolvedFileExtension(attributes.fileExtension());
    setLastResolvedFileName(attributes.fileName());
    setLastResolvedFilePath(attributes.filePath());
    setLastResolvedFileSize(attributes.fileSize());
}

// Undecoded attributes are left out and look here as if they were missing;
// hasUndecodedAttributeValue() tells the difference.
QVariantMap TVKItem::attributesDictionary() const
{
    QVariantMap dictionary;
    for (const Cell &cell : m_attributes) {
        if (!cell.isUndecoded()) {
            dictionary.insert(*cell.key(), cell.value());
        }
    }
    return dictionary;
}

qsizetype TVKItem::attributeCount() const
{
    return std::count_if(m_attributes.cbegin(), m_attributes.cend(),
                         [](const Cell &cell) { return !cell.isUndecoded(); });
}

bool TVKItem::hasUndecodedAttributeValue(const QLMResolvedKey &key) const
{
    // The bit spares the search in items that have no undecoded attribute.
    if ((m_undecoded & kUndecodedAttributeBit) == 0) {
        return false;
    }
    const auto it = findAttribute(key);
    return it != m_attributes.cend() && it->isUndecoded();
}

const TVKItem::Cell *TVKItem::findAttribute(const QString &key) const
{
    // If the text has no key number, the end is returned without a search, as for a key that the
    // item has no cell for.
    const std::optional<quint32> number = TVKItemAttributeValues::numberOfText(key);
    return number ? findAttribute(*number) : m_attributes.cend();
}

const TVKItem::Cell *TVKItem::findAttribute(const QLMResolvedKey &key) const
{
    // The number goes with the interned pointer, as resolveKey() sets both together. Without the
    // pointer it cannot be relied on, so the key text is looked up instead.
    if (!key.attribute) {
        return findAttribute(key.key);
    }
    return findAttribute(key.attributeNumber);
}

// Goes through the cells one by one because they are sorted by key text, not by number. Comparing
// integers keeps each step cheap.
const TVKItem::Cell *TVKItem::findAttribute(quint32 keyNumber) const
{
    return std::find_if(m_attributes.cbegin(), m_attributes.cend(),
                        [keyNumber](const Cell &cell) { return cell.keyNumber() == keyNumber; });
}

// Returns null both for a missing and for an undecoded attribute, where findAttribute() gives the
// end for the first and the cell for the second.
const TVKItem::Cell *TVKItem::storedCell(quint32 keyNumber) const
{
    const Cell *cell = findAttribute(keyNumber);
    return cell == m_attributes.cend() || cell->isUndecoded() ? nullptr : cell;
}

// The form of the key decides: a UUID string is looked up among the attributes, anything else
// among the built-in keys. An unknown key reads as nil without a message, whereas setValue()
// reports it.
QVariant TVKItem::valueForKey(const QString &key) const
{
    if (QLMUuid::isUuidString(key)) {
        return valueForKeyAssumingUuidStringKey(key);
    }
    if (const std::optional<Property> property = propertyForKey(key)) {
        return propertyValue(*property);
    }
    return QVariant();
}

// Saves the UUID test for callers that already know what they hold. A built-in key is not looked
// up as a property here.
QVariant TVKItem::valueForKeyAssumingUuidStringKey(const QString &key) const
{
    const auto it = findAttribute(key);
    return it == m_attributes.cend() ? QVariant() : it->value();
}

void TVKItem::setValue(const QVariant &value, const QString &key)
{
    if (QLMUuid::isUuidString(key)) {
        setAttributeValue(value, key, nullptr);
        return;
    }
    if (const std::optional<Property> property = propertyForKey(key)) {
        setPropertyValue(value, *property, key);
        return;
    }
    QLM_UNLIKELY_CONTINUE(u"Unknown item key '" + key + u"'. Ignoring the value.");
}

// Setting nil removes the cell, so each cell left holds a value or is undecoded. The interned key
// may be null; the text is then interned only if a new cell is needed.
void TVKItem::setAttributeValue(const QVariant &value, const QString &key, const QString *interned)
{
    const auto it = std::lower_bound(
        m_attributes.cbegin(), m_attributes.cend(), key,
        [](const Cell &cell, const QString &text) { return *cell.key() < text; });
    const bool present = it != m_attributes.cend() && *it->key() == key;
    // A value that could not be decoded reads as nil, so nil over it changes nothing.
    const bool undecoded = present && it->isUndecoded();
    if (!value.isValid()) {
        if (present && !undecoded) {
            m_attributes.erase(it);
            m_modified = true;
        }
        return;
    }
    if (!present) {
        // The position comes from lower_bound, so inserting there keeps the cells sorted by key
        // text, which the next search depends on.
        m_attributes.insert(it, interned ? interned : internedAttributeKey(key), value);
        m_modified = true;
        return;
    }
    // Not QVariant's ==, which takes the text "5" for 5: storing the number over the text would
    // then be lost on save.
    if (undecoded || !platform::ValueEquality::isEqual(it->value(), value)) {
        m_attributes.replace(it, value);
        m_modified = true;
    }
    // The bit stands for all the undecoded cells together, so it is cleared only with the last of
    // them: of two, replacing the first leaves it set.
    if (undecoded && std::none_of(m_attributes.cbegin(), m_attributes.cend(), [](const Cell &cell) {
            return cell.isUndecoded();
        })) {
        m_undecoded &= quint16(~kUndecodedAttributeBit);
    }
}

// Does the work on the key text once, so that reading the same key from many items needs no UUID
// test, hash lookup or string comparison. The result depends on no item. A key that is neither a
// UUID string nor built in keeps just its text and the default kind.
QLMResolvedKey TVKItem::resolveKey(const QString &key)
{
    QLMResolvedKey resolved;
    resolved.key = key;
    if (QLMUuid::isUuidString(key)) {
        resolved.kind = QLMResolvedKey::Kind::Attribute;
        resolved.attribute = internedAttributeKey(key);
        resolved.attributeNumber = TVKItemAttributeValues::keyNumber(resolved.attribute);
    } else if (const std::optional<Property> property = propertyForKey(key)) {
        resolved.kind = QLMResolvedKey::Kind::Property;
        resolved.property = static_cast<qint32>(*property);
    }
    return resolved;
}

const QLMKeyResolver &TVKItem::keyResolver()
{
    static const ItemKeyResolver resolver;
    return resolver;
}

QVariant TVKItem::valueForResolvedKey(const QLMResolvedKey &key) const
{
    switch (key.kind) {
    case QLMResolvedKey::Kind::Attribute: {
        const auto it = findAttribute(key);
        return it == m_attributes.cend() ? QVariant() : it->value();
    }
    case QLMResolvedKey::Kind::Property:
        // Guards the cast to the enum. A number outside the range falls back to the key text,
        // which is then resolved afresh.
        if (key.property >= 0 && key.property < kPropertyCount) {
            return propertyValue(static_cast<Property>(key.property));
        }
        return valueForKey(key.key);
    case QLMResolvedKey::Kind::Unknown:
        break;
    }
    return QVariant();
}

// The pointer leads into the item's own cells, so it must not be kept across a change to the
// attributes. Null covers a property key, a missing attribute and an undecoded one.
const TVKItem::StoredAttributeValue *TVKItem::storedAttributeValue(const QLMResolvedKey &key) const
{
    if (key.kind != QLMResolvedKey::Kind::Attribute) {
        return nullptr;
    }
    const auto it = findAttribute(key);
    return it == m_attributes.cend() || it->isUndecoded() ? nullptr : it;
}

void TVKItem::setValue(const QVariant &value, const QLMResolvedKey &key)
{
    switch (key.kind) {
    case QLMResolvedKey::Kind::Attribute:
        // Handing on the interned pointer avoids interning the key again when a cell has to be
        // added.
        setAttributeValue(value, key.attribute ? *key.attribute : key.key, key.attribute);
        return;
    case QLMResolvedKey::Kind::Property:
        if (key.property >= 0 && key.property < kPropertyCount) {
            setPropertyValue(value, static_cast<Property>(key.property), key.key);
            return;
        }
        break;
    case QLMResolvedKey::Kind::Unknown:
        break;
    }
    // Reached for unknown keys and for property numbers out of range: the key text decides, and a
    // text that is no key either is reported there.
    setValue(value, key.key);
}

const QStringList &TVKItem::builtInKeys()
{
    // The order is part of the contract: propertiesByKey() casts each index to Property, so a key
    // added or moved here needs the same change in the enum.
    static const QStringList keys{TVKItemKeys::itemId,
                                  TVKItemKeys::name,
                                  TVKItemKeys::dateAdded,
                                  TVKItemKeys::lastResolvedExistenceStatus,
                                  TVKItemKeys::lastResolvedFileContentModificationDate,
                                  TVKItemKeys::lastResolvedFileCreationDate,
                                  TVKItemKeys::lastResolvedFileExtension,
                                  TVKItemKeys::lastResolvedFileName,
                                  TVKItemKeys::lastResolvedFilePath,
                                  TVKItemKeys::lastResolvedFileSize};
    return keys;
}

const QString *TVKItem::internedAttributeKey(const QString &key)
{
    return TVKItemAttributeValues::internedKey(key);
}

TVKItemText TVKItem::sharedText(QStringView text)
{
    return sharedItemText(text);
}

// Null strings, invalid dates and a missing size all read as an invalid QVariant, whereas "",
// false and a size of 0 are values.
QVariant TVKItem::propertyValue(Property property) const
{
    switch (property) {
    case Property::ItemId:
        return QVariant(m_itemId);
    case Property::Name:
        return variantFromString(name());
    case Property::DateAdded:
        return variantFromDate(m_dateAdded);
    case Property::LastResolvedExistenceStatus:
        return QVariant(m_lastResolvedExistenceStatus);
    case Property::LastResolvedFileContentModificationDate:
        return variantFromDate(m_lastResolvedFileContentModificationDate);
    case Property::LastResolvedFileCreationDate:
        return variantFromDate(m_lastResolvedFileCreationDate);
    case Property::LastResolvedFileExtension:
        return variantFromString(lastResolvedFileExtension());
    case Property::LastResolvedFileName:
        return variantFromString(lastResolvedFileName());
    case Property::LastResolvedFilePath:
        return variantFromString(lastResolvedFilePath());
    case Property::LastResolvedFileSize:
        return m_hasLastResolvedFileSize ? QVariant(m_lastResolvedFileSize) : QVariant();
    }
    return QVariant();
}

// Checks the type and leaves comparing and marking to the typed setters. A refused value is
// reported and the item stays as it was.
void TVKItem::setPropertyValue(const QVariant &value, Property property, const QString &key)
{
    const int type = value.metaType().id();
    const bool nil = !value.isValid();
    const auto refuse = [&](const QString &reason) {
        QLM_UNLIKELY_CONTINUE(u"Unable to set " + kindName(value) + u" value for item key '" + key
                              + u"': " + reason + u". Ignoring the value.");
    };
    switch (property) {
    case Property::ItemId:
    case Property::DateAdded:
        refuse(QStringLiteral("read-only key"));
        return;
    case Property::Name:
    case Property::LastResolvedFileExtension:
    case Property::LastResolvedFileName:
    case Property::LastResolvedFilePath: {
        // The type is tested because toString() would quietly turn the number 5 into the text "5".
        // Nil passes and becomes a null string, which clears the property.
        if (!nil && type != QMetaType::QString) {
            refuse(QStringLiteral("a string or nil expected"));
            return;
        }
        const QString string = nil ? QString() : value.toString();
        if (property == Property::Name) {
            setName(string);
        } else if (property == Property::LastResolvedFileExtension) {
            setLastResolvedFileExtension(string);
        } else if (property == Property::LastResolvedFileName) {
            setLastResolvedFileName(string);
        } else {
            setLastResolvedFilePath(string);
        }
        return;
    }
    case Property::LastResolvedFileContentModificationDate:
    case Property::LastResolvedFileCreationDate: {
        // toDateTime() would also try to parse a text, so only a real date or nil gets through.
        if (!nil && type != QMetaType::QDateTime) {
            refuse(QStringLiteral("a date or nil expected"));
            return;
        }
        const QDateTime date = nil ? QDateTime() : value.toDateTime();
        if (property == Property::LastResolvedFileContentModificationDate) {
            setLastResolvedFileContentModificationDate(date);
        } else {
            setLastResolvedFileCreationDate(date);
        }
        return;
    }
    case Property::LastResolvedExistenceStatus:
        // Nil is refused here, as the status is a plain bool with no state for it. Whole numbers
        // are accepted, and any but 0 sets true.
        if (type != QMetaType::Bool && type != QMetaType::Int && type != QMetaType::LongLong
            && type != QMetaType::UInt && type != QMetaType::ULongLong) {
            refuse(QStringLiteral("a boolean expected"));
            return;
        }
        setLastResolvedExistenceStatus(value.toBool());
        return;
    case Property::LastResolvedFileSize:
        // The outer optional chooses between storing and refusing, while the inner one may be
        // empty and then clears the size. The double 3.0 is stored as 3; 3.5 is refused.
        if (const std::optional<std::optional<qint64>> size = sizeFromVariant(value)) {
            setLastResolvedFileSize(*size);
        } else {
            refuse(QStringLiteral("a whole number or nil expected"));
        }
        return;
    }
}
