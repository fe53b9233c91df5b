/*
 * Builds the program's alerts and the sentences in them, from plain message-and-button alerts to
 * reports on a library file that could not be read or saved. A Failure carries the message, the
 * error, the subject, the access and the advice; the functions for settings, attributes, folders
 * and types fill one in, and rawFailureAlert turns it into a critical alert. The raw functions
 * return an alert without showing it, so a caller may present it its own way, while the modal ones
 * run it at once in a nested event loop. Nothing here keeps state between calls.
 */
#include "storage/AlertCustom.h"

#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Log.h"

#include <QCoreApplication>

namespace AlertCustom {

namespace {

// Button titles are looked up in the main localization table with the English title as key.
QString localized(const char *title)
{
    // QCoreApplication::translate returns the source text when it finds no translation, so a
    // button missing from the table still shows its English title.
    return QCoreApplication::translate("Localizable", title);
}

} // namespace

platform::Alert rawAlertWithMessage(const QString &message, const QString &info,
                                    const QString &buttonText, platform::Alert::Style style)
{
    platform::Alert alert;
    alert.style = style;
    alert.messageText = message;
    alert.informativeText = info;
    // A single button leaves the user nothing to choose, which is why the modal functions below
    // ignore what the alert's run returns.
    alert.buttonTitles = {buttonText};
    return alert;
}

platform::Alert rawInformationalAlertWithMessage(const QString &message, const QString &info,
                                                 const QString &buttonText)
{
    return rawAlertWithMessage(message, info, buttonText, platform::Alert::Style::Informational);
}

platform::Alert rawCriticalAlertWithMessage(const QString &message, const QString &info,
                                            const QString &buttonText)
{
    return rawAlertWithMessage(message, info, buttonText, platform::Alert::Style::Critical);
}

void modalAlertWithMessage(const QString &message, const QString &info)
{
    platform::Alerts::runModalNestedEventLoop(
        rawCriticalAlertWithMessage(message, info, localized("OK")));
}

// The alert runs before terminate is called, so the user sees the reason first. Without an
// application object only a log line is written and control returns to the caller, so code after
// this call must not assume that the program has ended.
void terminateModalAlertWithMessage(const QString &message, const QString &info)
{
    platform::Alerts::runModalNestedEventLoop(
        rawCriticalAlertWithMessage(message, info, localized("Quit")));
    if (platform::Application *application = platform::Application::sharedApplication()) {
        application->terminate(1);
    } else {
        QLM_ERROR(QStringLiteral("No application object to terminate"));
    }
}

void genericShouldNotHaveOccurredModalAlert()
{
    modalAlertWithMessage(genericMessageText(), genericInformativeText());
}

void genericShouldNotHaveOccurredTerminateModalAlert()
{
    terminateModalAlertWithMessage(genericMessageText(), genericInformativeText());
}

// Empty parts are dropped before joining, so a missing cause or advice leaves no double or
// trailing space: "", "A." and "B." give "A. B.", and three empty parts give an empty string.
QString failureText(const QString &what, const QString &cause, const QString &advice)
{
    QStringList parts;
    for (const QString &part : {what, cause, advice}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return parts.join(u' ');
}

QString failureInformativeText(const Failure &failure)
{
    // The first part stays empty because the alert's message already says what failed; the
    // informative text adds only the cause and the advice.
    return failureText({},
                       ErrorCustom::causeSentence(failure.error, failure.subject, failure.access),
                       failure.advice);
}

platform::Alert rawFailureAlert(const Failure &failure)
{
    return rawCriticalAlertWithMessage(failure.message, failureInformativeText(failure),
                                       localized("OK"));
}

void failureModalAlert(const Failure &failure)
{
    platform::Alerts::runModalNestedEventLoop(rawFailureAlert(failure));
}

namespace {

// One of the library's own files failed: `what` names its content ("custom attributes"),
// `subject` the file as causes name it ("attributes file").
Failure libraryFileFailure(const QString &what, const QString &subject, const QString &libraryName,
                           const platform::Error &error, ErrorCustom::Access access,
                           const QString &advice)
{
    Failure failure;
    // Any access other than Write gets the "read" wording. Both values go into one arg call, which
    // replaces the markers in a single pass, so a library name that itself contains "%1" is shown
    // as it is. With "window settings", a library named Films and Write, the result is: The window
    // settings of the library “Films” could not be saved.
    failure.message
        = (access == ErrorCustom::Access::Write ? QStringLiteral("The %1 of %2 could not be saved.")
                                                : QStringLiteral("The %1 of %2 could not be read."))
              .arg(what, theLibrary(libraryName));
    failure.error = error;
    failure.subject = subject;
    failure.access = access;
    failure.advice = advice;
    return failure;
}

} // namespace

// The advice is fixed here, unlike for the attributes, folders and types files, whose callers pass
// their own.
Failure settingsFailure(const QString &libraryName, const platform::Error &error,
                        ErrorCustom::Access access)
{
    return libraryFileFailure(QStringLiteral("window settings"), QStringLiteral("settings file"),
                              libraryName, error, access,
                              QStringLiteral("The library's items and lists are not affected."));
}

Failure unsavedSettingsFailure(const QString &libraryName, const platform::Error &error)
{
    Failure failure = settingsFailure(libraryName, error, ErrorCustom::Access::Write);
    // Replaces the general advice from settingsFailure; message, subject and error stay those of a
    // failed write.
    failure.advice = QStringLiteral("The change stays and is saved when the library closes.");
    return failure;
}

Failure attributesFileFailure(const QString &libraryName, const platform::Error &error,
                              ErrorCustom::Access access, const QString &advice)
{
    return libraryFileFailure(QStringLiteral("custom attributes"),
                              QStringLiteral("attributes file"), libraryName, error, access,
                              advice);
}

Failure foldersFileFailure(const QString &libraryName, const platform::Error &error,
                           ErrorCustom::Access access, const QString &advice)
{
    return libraryFileFailure(QStringLiteral("library folders"),
                              QStringLiteral("library folders file"), libraryName, error, access,
                              advice);
}

Failure typesFileFailure(const QString &libraryName, const platform::Error &error,
                         ErrorCustom::Access access, const QString &advice)
{
    return libraryFileFailure(QStringLiteral("file types"), QStringLiteral("types file"),
                              libraryName, error, access, advice);
}

// An empty name gives the bare article and noun, without a trailing space or empty quotation
// marks.
QString theLibrary(const QString &libraryName, bool atSentenceStart)
{
    const QString article
        = atSentenceStart ? QStringLiteral("The library") : QStringLiteral("the library");
    return libraryName.isEmpty() ? article : article + u' ' + quoted(libraryName);
}

QString quoted(const QString &name)
{
    return u'\u201C' + name + u'\u201D';
}

// Quotes at most `limit` names and counts the rest. Five names a to e with a limit of 3 give “a”,
// “b”, “c” and 2 more; exactly three names are not over the limit and go through inWords, giving
// “a”, “b” and “c”.
QString quotedNames(const QStringList &names, qsizetype limit)
{
    QStringList shown;
    for (qsizetype i = 0; i < names.size() && i < limit; ++i) {
        shown.append(quoted(names.at(i)));
    }
    if (names.size() > limit) {
        return shown.join(QStringLiteral(", "))
            + QStringLiteral(" and %1 more").arg(names.size() - limit);
    }
    return inWords(shown);
}

QString inWords(const QStringList &parts)
{
    // Fewer than two parts need no "and": an empty list gives an empty string, one part gives
    // itself. This also keeps last() below from being called on an empty list.
    if (parts.size() < 2) {
        return parts.join(QString());
    }
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + parts.last();
}

QString genericMessageText()
{
    return QStringLiteral("An error occurred");
}

QString supportEmailAddress()
{
    // The address comes from the main bundle's info dictionary, so changing it needs no edit to
    // the message text that includes it.
    return platform::Bundle::mainBundle()
        ->objectForInfoDictionaryKey(QStringLiteral("TamselSupportEmail"))
        .toString();
}

QString genericInformativeText()
{
    const QString email = supportEmailAddress();
    return QStringLiteral("This should never happen. If the problem persists, please send an "
                          "e-mail to %1 for assistance.\n\n"
                          "Expert users may be able to find the source of the error themselves "
                          "by reading the program's messages in the system journal (for "
                          "example with journalctl) or in the terminal that started it, and "
                          "filtering for 'Tamsel'.")
        .arg(email);
}

} // namespace AlertCustom
