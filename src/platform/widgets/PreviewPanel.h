#pragma once

#include "platform/NotificationCenter.h"
#include "platform/widgets/PreviewPanelLoader.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QStackedWidget;

namespace platform::widgets {

class PreviewPanel;

// One item that the panel previews: a local file URL, or none (the panel then shows the title
// alone), and its title.
struct PreviewPanelItem
{
    QUrl url;
    QString title;
};

// What the panel previews: a number of items, and the item at an index. Asked on the main thread,
// whenever the panel (re)loads. A data source that goes away while the panel uses it is taken off
// the panel.
class PreviewPanelDataSource
{
public:
    virtual ~PreviewPanelDataSource();
    virtual qsizetype numberOfPreviewItemsInPreviewPanel(PreviewPanel *panel) = 0;
    virtual PreviewPanelItem previewPanelPreviewItemAtIndex(PreviewPanel *panel, qsizetype index)
        = 0;
};

// The controller of a window that can take the panel: it is asked whether it takes control, told
// when its control begins (it gives the panel its data source then) and when it ends. A
// controller that goes away while it controls the panel loses control without being told.
class PreviewPanelController
{
public:
    virtual ~PreviewPanelController();
    virtual bool acceptsPreviewPanelControl(PreviewPanel *panel) = 0;
    virtual void beginPreviewPanelControl(PreviewPanel *panel) = 0;
    virtual void endPreviewPanelControl(PreviewPanel *panel) = 0;
};

// The application's one preview panel (Quick Look): a tool window that is shown without taking
// the focus, floats above the program's windows (on X11 as a window transient for the program's
// whole group), and previews the items of its data source one at a time. The current index
// starts at 0; the arrow keys step it while the panel has the focus.
//
// Control: while the panel is visible it belongs to the controller of the main window
// (WindowEvents), found through the controller lookup and asked whether it accepts. When the panel
// is shown, and whenever another window becomes main, the previous controller's control ends
// before the new one's begins; a main window without an accepting controller (the preferences
// window, or none while another application is active) leaves control where it is. Control ends
// when the panel is hidden and when the controlling window closes.
//
// Previews: images (QImageReader, scaled to the panel), PDF (QPdfDocument in a QPdfView), text
// (its first PreviewPanelLoader::kTextLimit bytes) and, for anything else, the file's icon and
// name; an item without URL shows its title. Files are read on a background thread
// (PreviewPanelLoader), and a result that arrives for an item that is no longer current is
// dropped. Main thread only.
class PreviewPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewPanel)

public:
    // What the panel shows now.
    enum class Shown { Nothing, Loading, Image, Pdf, Text, Icon, Title };

    // The panel's title while it shows nothing, or an item without a title. It says what the
    // panel is on this desktop, not the name another platform gives its previews.
    static inline const QString kDefaultTitle = QStringLiteral("Preview Panel");

    // The shared panel, made on first use (an application object is needed).
    static PreviewPanel *sharedPreviewPanel();
    static bool sharedPreviewPanelExists();

    // Finds the controller of a top-level window, or null; set once by the application.
    using ControllerLookup = std::function<PreviewPanelController *(QWidget *window)>;
    static void setControllerLookup(ControllerLookup lookup);

    ~PreviewPanel() override;

    PreviewPanelDataSource *dataSource() const { return m_dataSource; }
    // Does not reload: the caller reloads when it is ready.
    void setDataSource(PreviewPanelDataSource *dataSource);
    // Asks the data source again for the number of items and the current one, and shows it.
    void reloadData();

    qsizetype currentPreviewItemIndex() const { return m_currentIndex; }
    void setCurrentPreviewItemIndex(qsizetype index);

    // Shows the panel in front without activating it, and gives control to the main window's
    // controller.
    void orderFront();
    PreviewPanelController *currentController() const { return m_controller; }
    // Hands control to the main window's controller when it accepts (see above).
    void updateController();

    Shown shown() const { return m_shown; }
    // The current item's title as shown.
    QString shownTitle() const { return m_title; }

Q_SIGNALS:
    // A preview (or the title alone) is on screen for the current item.
    void previewDidShow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    PreviewPanel();

    friend class PreviewPanelDataSource;
    friend class PreviewPanelController;
    void dataSourceWillGoAway(PreviewPanelDataSource *dataSource);
    void controllerWillGoAway(PreviewPanelController *controller);

    void endControl();
    void windowWillClose(const void *window);
    void showCurrentItem();
    void applyContent(quint64 generation, PreviewPanelContent content);
    void showPage(QWidget *page, Shown shown);
    void updateImage();

    PreviewPanelDataSource *m_dataSource = nullptr;
    PreviewPanelController *m_controller = nullptr;
    QPointer<QWidget> m_controllerWindow;
    qsizetype m_currentIndex = 0;
    qsizetype m_count = 0;
    quint64 m_generation = 0;
    Shown m_shown = Shown::Nothing;
    QString m_title;
    QImage m_image;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_emptyPage = nullptr;
    QLabel *m_imageLabel = nullptr;
    QPdfView *m_pdfView = nullptr;
    QPdfDocument *m_pdfDocument = nullptr;
    std::shared_ptr<QFile> m_pdfFile;
    QPlainTextEdit *m_textView = nullptr;
    QWidget *m_iconPage = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    std::vector<NotificationToken> m_tokens;
};

} // namespace platform::widgets
