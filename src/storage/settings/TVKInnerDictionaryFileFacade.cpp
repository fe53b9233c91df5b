#include "storage/settings/TVKInnerDictionaryFileFacade.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/ValueEquality.h"
#include "storage/settings/TVKDictionaryFileHelper.h"
#include "storage/settings/TVKDictionaryFileWriter.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

TVKInnerDictionaryFileFacade::TVKInnerDictionaryFileFacade(
    QObject *libraryWindowController, const QString &filename, const QString &uuid,
    UnreadableFile unreadableFile, const QVariantMap &defaults, const QStringList &heldWhileUnread)
    : TVKDictionaryFileFacade(libraryWindowController, filename)
    , m_uuid(uuid)
    , m_unreadableFile(unreadableFile)
    , m_defaults(defaults)
    , m_heldWhileUnread(heldWhileUnread)
    , m_writer(std::make_unique<TVKDictionaryFileWriter>())
{
    QLM_ASSERT(uuid.size() > 2, u"fail"_s);
    // The handler captures `this`, which stays valid because the class can be neither copied nor
    // moved.
    m_writer->setWritesEndedHandler([this] { tellRefusal(); });
}

// Defaulted here, not in the header: there the writer is only forward-declared, and deleting it
// through `unique_ptr` needs the complete type.
TVKInnerDictionaryFileFacade::~TVKInnerDictionaryFileFacade() = default;

// Reads the file anew on each call that gets past the first check, so a repaired file is noticed
// at the next access. Besides answering, it updates `m_fileCouldNotBeRead`.
bool TVKInnerDictionaryFileFacade::standsUnreadable(const QString &url) const
{
    // Only a regular file's content stands unread: a folder, a link or a pipe in its place is
    // refused by every access, as it is by the opening's look.
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(url, platform::FileSystem::Links::DontFollow, nullptr);
    if (m_unreadableFile != UnreadableFile::StandIn || !facts || !facts->isRegular()) {
        m_fileCouldNotBeRead = false;
        return false;
    }
    platform::Error readError;
    if (platform::PropertyList::readFile(url, &readError).typeId() == QMetaType::QVariantMap) {
        // Put right meanwhile, by hand or by another installation.
        m_fileCouldNotBeRead = false;
        // The file's own values count again, so the held ones are dropped; `m_unwritten` stays and
        // still overrides the file.
        m_standIn.clear();
        return false;
    }
    // The flag still holds the previous answer here, so a run of accesses to the same unreadable
    // file logs one warning.
    if (!m_fileCouldNotBeRead) {
        QLM_WARNING(u"The file "_s + url + u" cannot be read ("_s + readError.description()
                    + u"). The default settings stand in for it, and it is kept as it is until a "
                      u"setting changes."_s);
    }
    m_fileCouldNotBeRead = true;
    return true;
}

namespace {

// The inner dictionary of a stored entry: empty when absent, and, with a warning, when the entry
// is not a dictionary.
QVariantMap innerDictionaryOf(const QVariant &entry, const QString &uuid, const QString &filename)
{
    if (entry.typeId() == QMetaType::QVariantMap) {
        return entry.toMap();
    }
    if (entry.isValid()) {
        QLM_WARNING(u"Invalid inner dictionary for " + uuid + u" in " + filename
                    + u". Using an empty one.");
    }
    return {};
}

} // namespace

std::optional<QVariantMap>
TVKInnerDictionaryFileFacade::storedInnerDictionary(const QString &url,
                                                    platform::Error *error) const
{
    // Writes that ended: what they wrote is read from the file again.
    takeWriteOutcome();
    QVariant entry;
    // During a write the disk may still hold the old content, so the map handed to the writer
    // answers and the file is not opened.
    if (const std::optional<QVariantMap> content = m_writer->contentBeingWritten()) {
        entry = content->value(m_uuid);
    } else if (m_unreadableFile == UnreadableFile::StandIn && standsUnreadable(url)) {
        QVariantMap inner = m_defaults;
        for (auto it = m_standIn.cbegin(); it != m_standIn.cend(); ++it) {
            inner.insert(it.key(), it.value());
        }
        return inner;
    } else if (!TVKDictionaryFileHelper::value(&entry, m_uuid, url, error)) {
        return std::nullopt;
    }
    return innerDictionaryOf(entry, m_uuid, filename());
}

std::optional<QVariantMap>
TVKInnerDictionaryFileFacade::innerDictionaryWithError(platform::Error *error) const
{
    const QString url = fileUrlWithError(error);
    std::optional<QVariantMap> inner
        = url.isEmpty() ? std::nullopt : storedInnerDictionary(url, error);
    if (!inner) {
        QLM_ERROR(u"Unable to obtain inner dictionary"_s);
        return std::nullopt;
    }
    // Laid on last because these are newer than the stored ones: with 1 in the file and 2 refused,
    // a read answers 2.
    for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it) {
        inner->insert(it.key(), it->value);
    }
    return inner;
}

// An absent key is no failure: the answer is true with an invalid QVariant. On failure `*value` is
// left untouched.
bool TVKInnerDictionaryFileFacade::value(QVariant *value, const QString &key,
                                         platform::Error *error) const
{
    const std::optional<QVariantMap> inner = innerDictionaryWithError(error);
    if (!inner) {
        QLM_ERROR(u"Unable to obtain inner dictionary"_s);
        return false;
    }
    QLM_ASSERT(value, u"value pointer expected"_s);
    *value = inner->value(key);
    return true;
}

bool TVKInnerDictionaryFileFacade::setValue(const QVariant &value, const QString &key,
                                            platform::Error *error) const
{
    platform::setError(error, {});
    // A nil value is refused before the file is touched, as the base class refuses it.
    if (!value.isValid()) {
        QLM_ERROR(u"Unable to store a nil value for key: " + key);
        return false;
    }
    // `writeWith` fails only before it records the value, so the value has to be kept here or it
    // would be lost.
    if (!writeWith(key, value, error)) {
        keepRefused(key, value);
        return false;
    }
    return true;
}

// True means that the value was handed to the writer, held in memory or already in effect, not
// that it is on disk. The test is for a null key, so an empty but non-null one still counts as a
// key.
bool TVKInnerDictionaryFileFacade::writeWith(const QString &key, const QVariant &value,
                                             platform::Error *error) const
{
    const QString url = fileUrlWithError(error);
    if (url.isEmpty()) {
        return false;
    }
    takeWriteOutcome();
    // Builds on the content under way. Otherwise a second change during the replacement of an
    // unreadable file could find the old file still there and start over.
    std::optional<QVariantMap> root = m_writer->contentBeingWritten();
    if (!root && m_unreadableFile == UnreadableFile::StandIn && standsUnreadable(url)) {
        if (!key.isNull()) {
            const auto unwritten = m_unwritten.constFind(key);
            const QVariant inEffect = unwritten != m_unwritten.cend() ? unwritten->value
                : m_standIn.contains(key)                             ? m_standIn.value(key)
                                                                      : m_defaults.value(key);
            // With a default of 10, setting 10 changes nothing, while 12 replaces the file. A key
            // without any value in effect is invalid here, so setting it counts as a change.
            if (inEffect.isValid() && platform::ValueEquality::isEqual(inEffect, value)) {
                // No change: the file stays as it stands.
                return true;
            }
            if (m_heldWhileUnread.contains(key)) {
                m_standIn.insert(key, value);
                return true;
            }
        }
        // Later layers win: held values, then unwritten ones, then the new one. Defaults are left
        // out, so the new file lists just what was set.
        QVariantMap written = m_standIn;
        for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it) {
            written.insert(it.key(), it->value);
        }
        if (!key.isNull()) {
            written.insert(key, value);
        }
        // Every value of the new file is unwritten until the file is replaced.
        const quint64 change = ++m_changes;
        // They share one number, so one successful outcome clears them together.
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            m_unwritten.insert(it.key(), {it.value(), change});
        }
        m_standIn.clear();
        m_fileCouldNotBeRead = false;
        QLM_WARNING(u"The file "_s + url
                    + u" that could not be read is replaced by the settings changed since."_s);
        // The root holds this UUID alone, since no other entry could be read from the old file.
        m_writer->write(url, QVariantMap{{m_uuid, written}}, change);
        return true;
    }
    if (!root) {
        root = TVKDictionaryFileHelper::dictionaryInFile(url, error);
        if (!root) {
            QLM_ERROR(u"Unable to obtain dictionary from file at URL: " + url);
            return false;
        }
    }
    // The other installations' dictionaries go back as they stand.
    QVariantMap inner = innerDictionaryOf(root->value(m_uuid), m_uuid, filename());
    // Carries earlier refused values along. One refused as change 3 goes out with write 4, and
    // success with tag 4 clears it.
    for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it) {
        inner.insert(it.key(), it->value);
    }
    const quint64 change = ++m_changes;
    if (!key.isNull()) {
        inner.insert(key, value);
        m_unwritten.insert(key, {value, change});
    }
    root->insert(m_uuid, inner);
    m_writer->write(url, *root, change);
    return true;
}

// The fresh number is above the tag of any write already handed over. If write 5 is under way,
// this value gets 6 and survives the success of 5.
void TVKInnerDictionaryFileFacade::keepRefused(const QString &key, const QVariant &value) const
{
    m_unwritten.insert(key, {value, ++m_changes});
    m_refused = true;
}

// A null error means either that no outcome was there or that the writes succeeded.
platform::Error TVKInnerDictionaryFileFacade::takeWriteOutcome() const
{
    const std::optional<TVKDictionaryFileWriter::Outcome> outcome = m_writer->takeOutcome();
    if (!outcome) {
        return {};
    }
    if (outcome->error.isNull()) {
        // The file holds every value set up to the last write; later ones were refused here.
        for (auto it = m_unwritten.begin(); it != m_unwritten.end();) {
            // With tag 7, changes 6 and 7 go and 8 stays. A key set again meanwhile carries its
            // newer number, so its newer value is kept too.
            it = it->change <= outcome->tag ? m_unwritten.erase(it) : std::next(it);
        }
        m_refused = !m_unwritten.isEmpty();
        return {};
    }
    // Stored because an ordinary read or write may meet the outcome before `tellRefusal` does. If
    // `m_refused` is set already, the failure is known and is not told again.
    if (!m_refused) {
        m_untoldRefusal = outcome->error;
    }
    m_refused = true;
    return outcome->error;
}

void TVKInnerDictionaryFileFacade::tellRefusal() const
{
    takeWriteOutcome();
    // Without a handler the refusal stays stored for a later call.
    if (!m_untoldRefusal || !m_refusedWriteHandler) {
        return;
    }
    // Copies, and nothing of this facade afterwards: telling runs an event loop, in which the
    // library may close.
    const platform::Error refusal = *std::exchange(m_untoldRefusal, std::nullopt);
    const std::function<void(const platform::Error &)> handler = m_refusedWriteHandler;
    handler(refusal);
}

bool TVKInnerDictionaryFileFacade::hasUnsavedValues() const
{
    takeWriteOutcome();
    // Values merely on their way to the disk do not count, though they are in `m_unwritten`.
    return m_refused;
}

bool TVKInnerDictionaryFileFacade::saveUnsavedValuesWithError(platform::Error *error) const
{
    platform::setError(error, {});
    const auto stillWriting = [&] {
        const platform::Error late{platform::ErrorDomain::Platform,
                                   0,
                                   u"The file "_s + filename() + u" is still being written after "_s
                                       + QString::number(kWriteWaitSeconds)
                                       + u" seconds: the disk does not answer."_s,
                                   {}};
        QLM_ERROR(late.message);
        platform::setError(error, late);
        return false;
    };
    // Waiting first lets the outcome clear what has been written, so that only the remainder is
    // written again.
    if (!m_writer->waitForWrites(kWriteWaitSeconds)) {
        return stillWriting();
    }
    // The caller tells what fails here.
    const auto untold = qScopeGuard([this] { m_untoldRefusal.reset(); });
    // The guard is set after the first wait: a timeout there leaves a stored refusal for the
    // handler, while every later exit discards it.
    takeWriteOutcome();
    if (m_unwritten.isEmpty()) {
        return true;
    }
    // The null key adds no value of its own. On failure the values are still in `m_unwritten`, so
    // nothing needs keeping again.
    if (!writeWith({}, {}, error)) {
        return false;
    }
    // A second full wait, so the two together can block for up to 2 × 5 = 10 seconds.
    if (!m_writer->waitForWrites(kWriteWaitSeconds)) {
        return stillWriting();
    }
    const platform::Error refusal = takeWriteOutcome();
    platform::setError(error, refusal);
    return refusal.isNull();
}

// Touches the writer alone and none of the mutable members, which are not guarded against other
// threads.
bool TVKInnerDictionaryFileFacade::waitForWrites(double seconds) const
{
    return m_writer->waitForWrites(seconds);
}

void TVKInnerDictionaryFileFacade::setRefusedWriteHandler(
    std::function<void(const platform::Error &error)> handler)
{
    m_refusedWriteHandler = std::move(handler);
}
