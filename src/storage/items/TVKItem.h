#pragma once

#include "companion/QLMKeyedValues.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItemAttributeValues.h"
#include "storage/items/TVKItemText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// One item of a library in memory: its id, name, date added, what was last known about its file,
// its custom attribute values, and a modified flag that tells the save which items to write.
//
// Items are identities, never copied, owned by the library's TVKItemsStore. A library holds all its
// items, a million and more, so an item keeps only its own fields and a small sorted block of
// attribute cells (TVKItemAttributeValues) whose keys are interned: every item shares one copy of
// each attribute's UUID string. Its texts are TVKItemTexts, and items share the text of equal
// folder paths and extensions. About 340 bytes per item with three attribute values and typical
// names (measured by bench/bench_in_memory_items.cpp).
//
// Values are read and written by key, the same way for built-in values and attributes: the keys
// of TVKItemKeys, or an attribute's UUID string. A key is an attribute key exactly when it parses
// as a UUID (either letter case); the attribute is then looked up with the key text unchanged, so
// the lower- and upper-case text of one UUID are two keys. Values are QVariants: nil is an invalid
// QVariant, texts QString, dates QDateTime in UTC, the size qint64, the item id quint64, the
// existence flag bool.
//
// Every setter compares before it stores: `modified` becomes true only through a real change
// (nil replacing a value, a value replacing nil, a value that is not equal), and is cleared only
// by the save through setModified(false). Texts: nil and "" differ. Dates: equal moments are
// equal in any time zone. Attribute values: numbers compare by value whatever their type, values
// of different kinds are never equal (the text "5" is not the number 5).
//
// Stored values that the reader could not decode (text that is not UTF-8, a number that is no
// date, a value that the attribute's plug-in refused) read as nil, and the item remembers which
// they are, so that a save leaves them in the file as they are instead of writing NULL over
// them. A setter that stores a new value ends that: the new value is saved. The memory for this
// is a spare 16 bits of the item and, per undecoded attribute value, an entry without a value;
// items that decoded fine pay nothing.
//
// Not thread-safe: one thread at a time changes an item (the main thread, or a list action's
// background work while its modal sheet keeps the user out).
class TVKItem final : public QLMKeyedValues
{
public:
    // The built-in keys by number, in the order of TVKItemKeys; the numbers of resolved keys.
    enum class Property : qint32 {
        ItemId,
        Name,
        DateAdded,
        LastResolvedExistenceStatus,
        LastResolvedFileContentModificationDate,
        LastResolvedFileCreationDate,
        LastResolvedFileExtension,
        LastResolvedFileName,
        LastResolvedFilePath,
        LastResolvedFileSize,
    };
    static constexpr int kPropertyCount = 10;
    static constexpr quint16 propertyBit(Property property) { return quint16(1u << int(property)); }

    // What the reader of a stored row could not decode: built-in values by Property, attribute
    // values by key.
    struct UndecodedValues
    {
        quint16 properties = 0; // bit (1 << Property)
        QStringList attributeKeys;

        void addProperty(Property property) { properties |= propertyBit(property); }
        void clear()
        {
            properties = 0;
            attributeKeys.clear();
        }
    };

    // One attribute value: the attribute's key, interned (internedAttributeKey), and its value;
    // an invalid value stands for a stored value that could not be decoded.
    using AttributeValue = TVKItemAttributeValues::Entry;

    // The values of an item as the reader of a stored row has decoded them, to be moved into the
    // item: dates in UTC, the extension and the folder path as sharedText() gives them (or as
    // they stand, kept by this item alone), the attribute
    // values sorted by key text with an entry for each undecoded one, and the built-in values
    // that could not be decoded as bits of propertyBit(). A library's load makes 100,000 items
    // from these with no copy and no lookup per item.
    struct StoredValues
    {
        quint64 itemId = 0;
        QString name;
        QDateTime dateAdded;
        bool lastResolvedExistenceStatus = false;
        QDateTime lastResolvedFileContentModificationDate;
        QDateTime lastResolvedFileCreationDate;
        QString lastResolvedFileExtension;
        QString lastResolvedFileName;
        // The file name is the name, a dot and the extension (the name alone without an
        // extension); lastResolvedFileName is then null.
        bool lastResolvedFileNameIsComposed = false;
        QString lastResolvedFilePath;
        // The extension and the folder path as sharedText() gives them, which the item keeps
        // instead of the two texts above when they are not empty.
        TVKItemText sharedLastResolvedFileExtension;
        TVKItemText sharedLastResolvedFilePath;
        std::optional<qint64> lastResolvedFileSize;
        TVKItemAttributeValues attributeValues;
        quint16 undecodedProperties = 0;
    };

    // The six file values are copied from `fileSystemAttributes` (all nil without one); the
    // attribute values are copied, leaving out nil values. `undecodedValues` names the stored
    // values that read as nil because they could not be decoded. Starts unmodified.
    TVKItem(quint64 itemId, const QString &name, const QDateTime &dateAdded,
            bool lastResolvedExistenceStatus,
            const std::optional<TVKFileSystemAttributes> &fileSystemAttributes,
            const QVariantMap &attributeValues, const UndecodedValues &undecodedValues);
    TVKItem(quint64 itemId, const QString &name, const QDateTime &dateAdded,
            bool lastResolvedExistenceStatus,
            const std::optional<TVKFileSystemAttributes> &fileSystemAttributes,
            const QVariantMap &attributeValues);
    // Takes the values over as they are (see StoredValues). Starts unmodified.
    explicit TVKItem(StoredValues &&values);
    // Only the constructors above make items.
    TVKItem() = delete;
    Q_DISABLE_COPY_MOVE(TVKItem)
    ~TVKItem() override;

    bool modified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    quint64 itemId() const { return m_itemId; }
    QString name() const { return text(Text::Name); }
    // The texts without a copy, valid until the item's next change: for code that reads the
    // texts of every item (a sort, the search).
    QStringView nameView() const { return textView(Text::Name); }
    void setName(const QString &name);
    const QDateTime &dateAdded() const { return m_dateAdded; }
    bool lastResolvedExistenceStatus() const { return m_lastResolvedExistenceStatus; }
    void setLastResolvedExistenceStatus(bool status);

    const QDateTime &lastResolvedFileContentModificationDate() const
    {
        return m_lastResolvedFileContentModificationDate;
    }
    void setLastResolvedFileContentModificationDate(const QDateTime &date);
    const QDateTime &lastResolvedFileCreationDate() const { return m_lastResolvedFileCreationDate; }
    void setLastResolvedFileCreationDate(const QDateTime &date);
    QString lastResolvedFileExtension() const { return text(Text::Extension); }
    QStringView lastResolvedFileExtensionView() const { return textView(Text::Extension); }
    void setLastResolvedFileExtension(const QString &extension);
    // The file's name with its extension. An import names an item after its file, so the file
    // name is mostly the name, a dot and the extension; the item then keeps no text of its own
    // for it and composes it here.
    QString lastResolvedFileName() const
    {
        if (m_fileNameIsComposed) {
            return composedFileName();
        }
        return m_ownFileName ? *m_ownFileName : QString();
    }
    void setLastResolvedFileName(const QString &fileName);
    // Whether the file name holds `matcher`'s pattern, without composing the file name.
    bool lastResolvedFileNameContains(const QStringMatcher &matcher) const;
    // Whether the name or the file name holds it: for a composed file name, beyond the name
    // only what the name alone cannot hold is looked at.
    bool nameOrLastResolvedFileNameContains(const QStringMatcher &matcher) const;
    // The folder that held the file.
    QString lastResolvedFilePath() const { return text(Text::Path); }
    QStringView lastResolvedFilePathView() const { return textView(Text::Path); }
    void setLastResolvedFilePath(const QString &filePath);
    std::optional<qint64> lastResolvedFileSize() const;
    void setLastResolvedFileSize(std::optional<qint64> size);

    // A new value made from the six lastResolved file values.
    TVKFileSystemAttributes fileSystemAttributes() const;
    // Sets the six values through their setters (content modification date, creation date,
    // extension, name, path, size), so the item is modified only when one of them changed.
    void setFileSystemAttributes(const TVKFileSystemAttributes &attributes);

    // A copy of the attribute values, UUID string -> value (no nil entries).
    QVariantMap attributesDictionary() const;
    qsizetype attributeCount() const;

    // True while a stored value that could not be decoded has not been replaced by a setter.
    bool hasUndecodedValues() const { return m_undecoded != 0; }
    bool hasUndecodedValue(Property property) const
    {
        return (m_undecoded & propertyBit(property)) != 0;
    }
    bool hasUndecodedAttributeValue(const QLMResolvedKey &key) const;

    QVariant valueForKey(const QString &key) const override;
    // The attribute value for `key` without testing whether the key is a UUID; nil when none.
    QVariant valueForKeyAssumingUuidStringKey(const QString &key) const;
    // For an attribute key: nil removes the value, anything else stores it when it differs. For a
    // built-in key: the property's setter, after converting the value to its type. A key that
    // names no value, a read-only key ("itemId", "dateAdded") and a value of the wrong kind are
    // the caller's error: logged as an UnlikelyContinue and ignored.
    void setValue(const QVariant &value, const QString &key);

    // Resolving once per run: sorting and filtering 100,000 items must not parse the key per
    // comparison. A resolved key stays valid for the rest of the run.
    static QLMResolvedKey resolveKey(const QString &key);
    static const QLMKeyResolver &keyResolver();
    QVariant valueForResolvedKey(const QLMResolvedKey &key) const override;
    // The stored value of an attribute key without a copy, for code that reads one key of every
    // item (a sort, the search); null when the item has no value for it (or one that could not be
    // decoded) and for a key that is not an attribute key. Valid until the item's next change.
    using StoredAttributeValue = TVKItemAttributeValues::Cell;
    const StoredAttributeValue *storedAttributeValue(const QLMResolvedKey &key) const;
    // Calls visit(i, value) for every i below `count` whose item itemAt(i) (a const TVKItem &)
    // has a stored value for `key`, as storedAttributeValue() finds it, with the key's number
    // looked up once.
    template<typename ItemAt, typename Visit>
    static void forEachStoredAttributeValue(std::size_t count, ItemAt &&itemAt,
                                            const QLMResolvedKey &key, Visit &&visit)
    {
        if (key.kind != QLMResolvedKey::Kind::Attribute) {
            return;
        }
        const quint32 number = key.attribute
            ? key.attributeNumber
            : TVKItemAttributeValues::keyNumber(internedAttributeKey(key.key));
        for (std::size_t i = 0; i < count; ++i) {
            const TVKItem &item = itemAt(i);
            if (const StoredAttributeValue *value = item.storedCell(number)) {
                visit(i, *value);
            }
        }
    }
    void setValue(const QVariant &value, const QLMResolvedKey &key);

    // The built-in keys, in the order of Property.
    static const QStringList &builtInKeys();

    // The run-wide copy of an attribute key, shared by every item (thread-safe).
    static const QString *internedAttributeKey(const QString &key);
    // The text that items share for `text` when it is their extension or folder path
    // (thread-safe): equal texts then take one block.
    static TVKItemText sharedText(QStringView text);

private:
    using Cell = TVKItemAttributeValues::Cell;
    friend class TVKItemsStore;

    // For an item removed from its store, which keeps it in place: lets go of every value but
    // the id.
    void dropValues();

    // An attribute whose stored value could not be decoded is a cell of kind Undecoded.
    static constexpr quint16 kUndecodedAttributeBit = 0x8000;

    // A setter stored a new value: the item is modified, and the value is one to save.
    void markChanged(Property property)
    {
        m_modified = true;
        m_undecoded &= quint16(~propertyBit(property));
    }
    const Cell *findAttribute(const QString &key) const;
    const Cell *findAttribute(const QLMResolvedKey &key) const;
    const Cell *findAttribute(quint32 keyNumber) const;
    // The decoded cell of the key numbered `keyNumber`, or null.
    const Cell *storedCell(quint32 keyNumber) const;
    void setAttributeValue(const QVariant &value, const QString &key, const QString *interned);
    QVariant propertyValue(Property property) const;
    QString composedFileName() const;
    // Drops the file name's own text when the name and the extension compose it.
    void composeFileNameWhenItMatches();
    // Gives the file name its own text again, before the name or the extension changes.
    void keepOwnFileName();
    // For a composed file name: whether the pattern lies in it but not in the name alone.
    bool composedFileNameContainsBeyondName(const QStringMatcher &matcher) const;
    void setPropertyValue(const QVariant &value, Property property, const QString &key);

    // The name, the extension and the folder path.
    enum class Text : quint8 { Name, Extension, Path };
    static constexpr int kTextCount = 3;
    QString text(Text which) const;
    QStringView textView(Text which) const;
    bool isNullText(Text which) const { return (m_nonNullTexts & (1u << int(which))) == 0; }
    // Stores `text` as it is (nil and "" apart), without marking a change.
    void setText(Text which, const QString &text);
    // Stores `text`, nil when it is empty, without marking a change.
    void setText(Text which, TVKItemText text);
    // Stores the text that items share for `text` (sharedText()), nil and "" apart, without
    // marking a change.
    void setSharedText(Text which, const QString &text);
    void setNullText(Text which, bool null);
    // Whether the text is `value`, nil and "" apart.
    bool sameText(Text which, const QString &value) const;
    void setOwnFileName(QString fileName);

    quint64 m_itemId;
    QDateTime m_dateAdded;
    QDateTime m_lastResolvedFileContentModificationDate;
    QDateTime m_lastResolvedFileCreationDate;
    qint64 m_lastResolvedFileSize = 0;
    // Empty for a null or empty text (m_nonNullTexts tells which).
    TVKItemText m_texts[kTextCount];
    // The file name while it is not composed of the name and the extension and not nil; most
    // items keep none.
    std::unique_ptr<QString> m_ownFileName;
    // Bits of Property, and kUndecodedAttributeBit.
    quint16 m_undecoded = 0;
    bool m_lastResolvedExistenceStatus : 1;
    bool m_modified : 1 = false;
    bool m_fileNameIsComposed : 1 = false;
    bool m_hasLastResolvedFileSize : 1 = false;
    // Bit (1 << Text) for the texts that are not nil.
    quint8 m_nonNullTexts : kTextCount = 0;
    // Sorted by key text; a handful of cells, so an array beats any hash table in size.
    TVKItemAttributeValues m_attributes;
};
