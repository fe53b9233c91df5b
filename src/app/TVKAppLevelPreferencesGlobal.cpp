/*
 * Keeps one yes-or-no choice in the shared user defaults, under a single key that the getter and
 * the setter both take from key(). Reading judges the stored value by its type, and writing
 * reports a failure to both the log and the caller.
 */
#include "app/TVKAppLevelPreferencesGlobal.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

namespace {

QString key()
{
    return QString::fromLatin1(TVKAppLevelPreferencesGlobal::kShowWelcomeWindowAtStartupKey);
}

} // namespace

bool TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup()
{
    const QVariant value = platform::UserDefaults::standardUserDefaults()->objectForKey(key());
    // A stored 0 or 0.0 gives false, and 2 or -1 gives true. A string, even "0", falls to the
    // default case and gives true, as a missing value does.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default:
        return true;
    }
}

bool TVKAppLevelPreferencesGlobal::setShowWelcomeWindowAtStartup(bool show, platform::Error *error)
{
    platform::Error failure;
    if (!platform::UserDefaults::standardUserDefaults()->setBool(show, key(), &failure)) {
        QLM_ERROR(QStringLiteral("Unable to save the welcome window preference. Error: %1")
                      .arg(failure.description()));
        platform::setError(error, failure);
        return false;
    }
    return true;
}
