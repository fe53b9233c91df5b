#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QLabel;
class QWidget;

namespace platform {
class Bundle;
}

// The about window: the version and copyright line of the bundle, and an acknowledgments sheet.
// Built by buildAboutWindow() in place of the interface file "AboutWindow"; its outlets are
// widgets named "versionTextField", "copyrightTextField" and "acknowledgmentsWindow".
class TVKAboutWindowController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAboutWindowController)

public:
    // The texts come from `bundle`'s information dictionary, the main bundle's when null.
    explicit TVKAboutWindowController(const platform::Bundle *bundle = nullptr);
    ~TVKAboutWindowController() override;

    QWidget *window() const { return m_window; }
    QLabel *versionTextField() const { return m_versionTextField; }
    QLabel *copyrightTextField() const { return m_copyrightTextField; }
    QDialog *acknowledgmentsWindow() const { return m_acknowledgmentsWindow; }

    // Shows the window and brings it to the front.
    void showWindow();

    // Actions.
    void acknowledgments();
    void closeAcknowledgments();

private:
    void buildAboutWindow();

    QPointer<QWidget> m_window;
    QLabel *m_versionTextField = nullptr;
    QLabel *m_copyrightTextField = nullptr;
    QDialog *m_acknowledgmentsWindow = nullptr;
};
