#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// A failure as the platform's services report it: a domain, a code and a message for the log.
// The program's own domain and codes live in the program (ErrorCustom), not here.
struct Error
{
    QString domain;
    qint64 code = 0;
    QString message;
    QVariantMap userInfo;

    bool isNull() const { return domain.isEmpty(); }
    // "Domain (code): message", the form used in log lines.
    QString description() const;
};

// The domains of the errors that the platform layer itself produces.
namespace ErrorDomain {
inline const QString Posix = QStringLiteral("posix");
// Everything else the platform layer reports: files, property lists, sockets, plug-ins.
inline const QString Platform = QStringLiteral("platform");
} // namespace ErrorDomain

// The errno value behind an error whose cause is a condition of the system (a full disk, a
// refused permission), kept in the user info of errors of other domains that wrap one.
inline const QString kPosixCodeKey = QStringLiteral("posixCode");
// The errno value of `error`: its code in the POSIX domain, else its kPosixCodeKey entry, else 0.
int posixCodeOf(const Error &error);
// `error` with `code` as its kPosixCodeKey entry; a code of 0 leaves it as it is.
Error withPosixCode(Error error, int code);
// What stands at a path where a regular file was expected ("a pipe", "a symbolic link"), kept in
// the user info of the refusal, so that the alert can say so.
inline const QString kKindOfItemKey = QStringLiteral("kindOfItem");

// Stores the error when the caller asked for one (error may be null).
inline void setError(Error *error, Error value)
{
    if (error) {
        *error = std::move(value);
    }
}

// An error of the POSIX domain for errno value `code`, with strerror's text after `context`.
Error posixError(int code, const QString &context);

} // namespace platform
