#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Stands in for the desktop's applications: while it lives, every URL handed to
// QDesktopServices::openUrl with one of its schemes is recorded instead of opened.
class UrlRecorder final : public QObject
{
    Q_OBJECT

public:
    explicit UrlRecorder(QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                                QStringLiteral("file"), QStringLiteral("mailto")});
    ~UrlRecorder() override;

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url);

private:
    QStringList m_schemes;
};

} // namespace testsupport
