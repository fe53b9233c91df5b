#pragma once

#include "app/preferences/TVKPreferencesPaneProtocol.h"
#include "platform/widgets/OpenPanel.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QDialog;
class QScrollArea;
class QWidget;
class QuestionButton;
class TVKFolderAccessAddNewFolderRowViewController;
class TVKFolderAccessFolderRowViewController;
class TVKFolderAccessPreferencesNotificationObserver;
class TVKPreferencesWindowController;
class TVKRowsContainer;

namespace platform {
struct Notification;
}

// The Folder Access pane of the preferences window: one row per granted folder (the store's
// entries, in order), each with a minus button, and a plus button on the last row; with no grant
// a single add row. Rows open, close and cross-fade in the row stack, and the window follows
// every animation frame. Built by buildView() in place of the interface file
// "FolderAccessPreferencesView"; its outlets are widgets named "scrollView" (a scroll area with
// always-shown scroll bars holding the rows container "rowsContainer") and "questionWindow" (the
// explanation, shown as a sheet by the question button).
class TVKFolderAccessPreferencesViewController final
    : public QObject
    , public TVKPreferencesPaneProtocol
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKFolderAccessPreferencesViewController)

public:
    static constexpr int kViewWidth = 540;

    // initWithPreferencesWindowController: builds the pane from the stored grants.
    explicit TVKFolderAccessPreferencesViewController(
        TVKPreferencesWindowController *preferencesWindowController);
    ~TVKFolderAccessPreferencesViewController() override;

    QWidget *view() const override { return m_view; }

    TVKPreferencesWindowController *preferencesWindowController() const;
    QColor lightColor() const { return m_lightColor; }
    QColor darkColor() const { return m_darkColor; }
    QScrollArea *scrollView() const { return m_scrollView; }
    TVKRowsContainer *rowsContainer() const { return m_rowsContainer; }
    QDialog *questionWindow() const { return m_questionWindow; }
    QuestionButton *questionButton() const { return m_questionButton; }
    // The row controllers in row order: folder rows, or the add row alone.
    const QList<QObject *> &rowViewControllers() const { return m_rowViewControllers; }
    TVKFolderAccessPreferencesNotificationObserver *observer() const { return m_observer.get(); }
    // The open panel while it is shown.
    platform::widgets::OpenPanel *openPanel() const { return m_openPanel; }

    // Rebuilds every row from the stored grants, without animation.
    void refreshRowsContainer();
    TVKFolderAccessFolderRowViewController *newFolderRowViewController();
    TVKFolderAccessAddNewFolderRowViewController *newAddNewFolderRowViewController();
    // Backgrounds 0 (dark) at even positions and 1 (light) at odd ones.
    void updateColorsOfRowViewControllers();
    // The pane's height for rows of height `rowsContainerHeight`.
    double selfViewHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight) const;
    // Resizes the preferences window to that pane height, keeping its top edge and fitting it
    // to the screen vertically.
    void setSelfViewWindowHeightCorrespondingToRowsContainerHeight(double rowsContainerHeight);
    // Action of the explanation's button: ends that sheet.
    void questionWindowClose();

    // What the observer hands on, for rows and buttons inside the pane's view.
    // A plus button: the open panel, as a sheet of the preferences window.
    void plusButtonClickedInRow(QObject *row);
    // The panel ended with `urls` chosen (OK) for the plus button of `row`: the folder is
    // stored and its row opens.
    void addFolderChosenInOpenPanel(QObject *row, const QStringList &urls);
    // A minus button: the row's entry leaves the store and the row closes.
    void minusButtonClickedInRow(TVKFolderAccessFolderRowViewController *row);
    void rowAnimationFrame(const platform::Notification &notification);
    void questionButtonClicked();

    // Scrolls the rows container to its bottom.
    void scrollRowsToBottom();

private:
    void buildView();
    void setRowViewControllers(const QList<QObject *> &rows);
    void replaceOnlyRowWith(QObject *row);

    QPointer<TVKPreferencesWindowController> m_preferencesWindowController;
    QColor m_lightColor;
    QColor m_darkColor;
    QPointer<QWidget> m_view;
    QScrollArea *m_scrollView = nullptr;
    TVKRowsContainer *m_rowsContainer = nullptr;
    QDialog *m_questionWindow = nullptr;
    QuestionButton *m_questionButton = nullptr;
    QList<QObject *> m_rowViewControllers;
    std::unique_ptr<TVKFolderAccessPreferencesNotificationObserver> m_observer;
    QPointer<platform::widgets::OpenPanel> m_openPanel;
};
