#pragma once

#include "platform/NotificationCenter.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <vector>

class QCheckBox;
class QPushButton;
class QWidget;
class TVKWelcomeToTamselWindowViewImageView;
class TVKWelcomeToTamselWindowViewTextView;
class WelcomeToTamselWindowViewCloseButton;

// Posted by the welcome view controller, with itself as object, when a custom button inside its
// view was clicked: its window is to close.
extern const QString kTVKWelcomeToTamselWindowViewControllerRequestingWindowCloseNotification;

// The welcome window's content: a close button that shows while the pointer is over the window,
// a check box for showing the window at start-up, a link to the screencasts, and a button that
// opens the migration of the previous version's data, shown only when that makes sense. Built by
// buildView() in place of the interface file "WelcomeToTamselWindowView"; its outlets are widgets
// named "closeButton", "showAtTamselStartupCheckbox" and "migrateDataFrom09xButton".
class TVKWelcomeToTamselWindowViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKWelcomeToTamselWindowViewController)

public:
    TVKWelcomeToTamselWindowViewController();
    ~TVKWelcomeToTamselWindowViewController() override;

    QWidget *view() const { return m_view; }
    WelcomeToTamselWindowViewCloseButton *closeButton() const { return m_closeButton; }
    QCheckBox *showAtTamselStartupCheckbox() const { return m_showAtTamselStartupCheckbox; }
    QPushButton *migrateDataFrom09xButton() const { return m_migrateDataFrom09xButton; }
    QPushButton *watchScreencastsButton() const { return m_watchScreencastsButton; }
    TVKWelcomeToTamselWindowViewTextView *textView() const { return m_textView; }
    TVKWelcomeToTamselWindowViewImageView *imageView() const { return m_imageView; }

    // Actions.
    void showAtTamselStartup(QObject *sender);
    void watchScreencasts();
    void migrateDataFrom09x();

    // Hidden without old data; shown while it was not migrated yet; after a migration, shown
    // only while Option is held and the view's window is the main window.
    void updateMigrateDataFrom09xButtonVisibility();

private:
    void buildView();
    void observe(const QString &name, platform::NotificationCenter::Handler handler);
    // Whether the notification's object is the window of the view.
    bool concernsOwnWindow(const platform::Notification &notification) const;

    QPointer<QWidget> m_view;
    WelcomeToTamselWindowViewCloseButton *m_closeButton = nullptr;
    QCheckBox *m_showAtTamselStartupCheckbox = nullptr;
    QPushButton *m_migrateDataFrom09xButton = nullptr;
    QPushButton *m_watchScreencastsButton = nullptr;
    TVKWelcomeToTamselWindowViewTextView *m_textView = nullptr;
    TVKWelcomeToTamselWindowViewImageView *m_imageView = nullptr;
    std::vector<platform::NotificationToken> m_observers;
    std::vector<QMetaObject::Connection> m_menuConnections;
};
