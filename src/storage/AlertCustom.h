#pragma once

#include "platform/Alert.h"
#include "platform/Error.h"
#include "storage/ErrorCustom.h"

#include <QString>

// The program's alert factories. The raw alerts come back laid out and not shown: callers attach
// them as sheets on their own window. The modal variants run a nested event loop until the user
// dismisses them. Main thread only.
namespace AlertCustom {

platform::Alert rawAlertWithMessage(const QString &message, const QString &info,
                                    const QString &buttonText, platform::Alert::Style style);
platform::Alert rawInformationalAlertWithMessage(const QString &message, const QString &info,
                                                 const QString &buttonText);
platform::Alert rawCriticalAlertWithMessage(const QString &message, const QString &info,
                                            const QString &buttonText);

// A critical alert with the button "OK"; returns when it is dismissed.
void modalAlertWithMessage(const QString &message, const QString &info);
// A critical alert with the button "Quit"; then asks the application to terminate with exit
// code 1 (the termination rules apply).
void terminateModalAlertWithMessage(const QString &message, const QString &info);

// "An error occurred", after a logged failure on the user's road; the program goes on.
void genericShouldNotHaveOccurredModalAlert();
// The same texts with the button "Quit"; the program ends.
void genericShouldNotHaveOccurredTerminateModalAlert();

// A failure whose cause lies outside the program (a full or read-only disk, a refused
// permission, a missing, damaged or foreign file, a name the file system refuses), told as what
// it is rather than as "This should never happen".
struct Failure
{
    // What failed, naming the library or the file: "The library “Books” could not be saved."
    QString message;
    // The platform's error behind it, which gives the cause (ErrorCustom::causeSentence).
    platform::Error error;
    // How the cause names what failed ("library", "file", "folder") and what was being done.
    QString subject = QStringLiteral("library");
    ErrorCustom::Access access = ErrorCustom::Access::Write;
    // What the user can do, and what became of the work: "Your changes are kept; …".
    QString advice;
};
// How every failure text is put together: what failed, its cause (ErrorCustom::causeSentence, empty
// when the error names none Tamsel knows) and the advice, each one or more sentences; the parts
// that are not empty, in that order, one space apart.
QString failureText(const QString &what, const QString &cause, const QString &advice = {});
// The failure's cause, then its advice (failureText); the advice alone when the error names no
// cause Tamsel knows.
QString failureInformativeText(const Failure &failure);
// A critical alert with the failure's texts and the button "OK", laid out and not shown.
platform::Alert rawFailureAlert(const Failure &failure);
// The same, run modally; returns when it is dismissed.
void failureModalAlert(const Failure &failure);

// The window settings of the library named `libraryName` (its preferences.plist: layouts, widths,
// the toolbar) could not be read or written. The library's content is not affected.
Failure settingsFailure(const QString &libraryName, const platform::Error &error,
                        ErrorCustom::Access access);
// A change of those window settings that the file refused: the change stays in memory and is
// saved when the library closes.
Failure unsavedSettingsFailure(const QString &libraryName, const platform::Error &error);

// The custom attributes of the library named `libraryName` (its attributes.plist) could not be
// read or written; `advice` says what became of the work.
Failure attributesFileFailure(const QString &libraryName, const platform::Error &error,
                              ErrorCustom::Access access, const QString &advice);

// The library folders of the library named `libraryName` (its folders.plist) could not be read
// or written; `advice` says what became of the work.
Failure foldersFileFailure(const QString &libraryName, const platform::Error &error,
                           ErrorCustom::Access access, const QString &advice);

// The file types of the library named `libraryName` (its types.plist) could not be read or
// written; `advice` says what became of the work.
Failure typesFileFailure(const QString &libraryName, const platform::Error &error,
                         ErrorCustom::Access access, const QString &advice);

// "the library “Books”", or "the library" while it has no name to show; "The library…" at the
// start of a sentence.
QString theLibrary(const QString &libraryName, bool atSentenceStart = false);

// “name”: how every text names a library, a file, a folder, a list or an attribute.
QString quoted(const QString &name);
// “A”, “B” and “C”: names in a sentence, the first `limit` of them and then "and 7 more".
QString quotedNames(const QStringList &names, qsizetype limit = 10);
// "a, b and c": the parts in a sentence, as they stand.
QString inWords(const QStringList &parts);

QString genericMessageText();
QString genericInformativeText();
// The support e-mail address of the build, which the alerts name.
QString supportEmailAddress();

} // namespace AlertCustom
