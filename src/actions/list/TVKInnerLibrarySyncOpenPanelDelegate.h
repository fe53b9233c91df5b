#pragma once

#include "platform/Error.h"

#include <QMutex>
#include <QString>

// The delegate of the permission panel of the name-to-file-name sync: only the one folder that
// the sync needs (the common parent folder of the files) is shown enabled and can be confirmed.
// A refusal says nothing: the panel simply keeps the folder out of reach.
class TVKInnerLibrarySyncOpenPanelDelegate final
{
public:
    TVKInnerLibrarySyncOpenPanelDelegate() = default;
    Q_DISABLE_COPY_MOVE(TVKInnerLibrarySyncOpenPanelDelegate)

    // Atomic, as the property always was: the panel may ask while the path is set.
    QString onlyAllowedPath() const;
    void setOnlyAllowedPath(const QString &onlyAllowedPath);

    // panel:shouldEnableURL: and panel:validateURL:error: — YES exactly when `path`, standardized,
    // is the standardized onlyAllowedPath; the error is left unset.
    bool shouldEnableUrl(const QString &path) const;
    bool validateUrl(const QString &path, platform::Error *error) const;

private:
    mutable QMutex m_lock;
    QString m_onlyAllowedPath;
};
