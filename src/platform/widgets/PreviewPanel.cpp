/*
 * Runs one shared preview window: it takes items from a data source, has each file read on a
 * background thread and shows the result on the matching page of a widget stack. Control passes
 * between window controllers as the main window changes; the incoming controller is told first,
 * and only then are the item count and the current item fetched. Each request to show an item
 * raises a generation number, and a loaded result is applied only if its number is still the
 * current one. Data sources and controllers are held as raw pointers, so their base destructors
 * take them off the panel.
 */
#include "platform/widgets/PreviewPanel.h"

#include "platform/Dispatch.h"
#include "platform/widgets/WindowEvents.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform::widgets {

namespace {

// Set by sharedPreviewPanel() and cleared by the panel's destructor, so the base destructors of
// data sources and controllers can test it at any time, before the panel exists or after it has
// gone.
PreviewPanel *g_sharedPanel = nullptr;

// The one stored lookup, returned by reference: setControllerLookup() writes through it and
// updateController() reads it. It stays an empty function until it is set, and updateController()
// then finds no candidate.
PreviewPanel::ControllerLookup &controllerLookup()
{
    static PreviewPanel::ControllerLookup lookup;
    return lookup;
}

// The icon view's icon size, in points.
constexpr int kIconSize = 128;

// Picks the icon by falling back in steps: the theme's iconName, then the theme's genericIconName,
// then the provider's plain folder or file icon. Special and missing items have no plain icon of
// their own and end at the file icon.
QIcon iconFor(const PreviewPanelContent &content)
{
    QFileIconProvider provider;
    QIcon fallback;
    switch (content.iconType) {
    case PreviewPanelContent::IconType::Folder:
        fallback = provider.icon(QAbstractFileIconProvider::Folder);
        break;
    case PreviewPanelContent::IconType::Special:
    case PreviewPanelContent::IconType::Missing:
    case PreviewPanelContent::IconType::File:
        fallback = provider.icon(QAbstractFileIconProvider::File);
        break;
    }
    if (!content.genericIconName.isEmpty()) {
        fallback = QIcon::fromTheme(content.genericIconName, fallback);
    }
    return content.iconName.isEmpty() ? fallback : QIcon::fromTheme(content.iconName, fallback);
}

// On X11 a window manager keeps a tool window above its transient parent only, and Qt names
// the application's client leader as the parent of one that has none, which window managers
// such as openbox do not take for the application: the panel fell behind the library window at
// every click in its list. WM_TRANSIENT_FOR set to the root window is the convention for a window
// transient for its whole group (ICCCM 4.1.2.6, EWMH): the panel then floats above every window
// of the program, and under other programs' windows. Qt writes the property as it maps the
// window, so this follows each show.
void floatAboveTheProgramsWindows(QWidget *panel)
{
    // Null on any platform but X11, where the function then does nothing.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // winId() would create a native window for a widget that has none, so the handle is checked
    // first.
    if (!connection || !panel->windowHandle()) {
        return;
    }
    const auto window = xcb_window_t(panel->winId());
    // The root window is asked of the server for this very window, which blocks for one round
    // trip. The reply belongs to the caller, so the root is copied out before the reply is freed.
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) {
        return;
    }
    const xcb_window_t root = tree->root;
    std::free(tree);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &root);
    // xcb only buffers requests; without the flush the property could wait until something else is
    // sent.
    xcb_flush(connection);
}

} // namespace

// The derived part is already destroyed here, so the panel may compare this pointer but must not
// call its virtual methods.
PreviewPanelDataSource::~PreviewPanelDataSource()
{
    if (g_sharedPanel) {
        g_sharedPanel->dataSourceWillGoAway(this);
    }
}

// As with the data source, only the address is still usable: the panel forgets the controller and
// does not call endPreviewPanelControl().
PreviewPanelController::~PreviewPanelController()
{
    if (g_sharedPanel) {
        g_sharedPanel->controllerWillGoAway(this);
    }
}

PreviewPanel *PreviewPanel::sharedPreviewPanel()
{
    // With no application object, or one that is not a QApplication, nothing is made and the
    // result is null, so callers must be ready for that.
    if (!g_sharedPanel && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        g_sharedPanel = new PreviewPanel;
        // A widget must go while the QApplication still exists; its destructor calls the post
        // routines first.
        qAddPostRoutine([] { delete g_sharedPanel; });
    }
    return g_sharedPanel;
}

bool PreviewPanel::sharedPreviewPanelExists()
{
    return g_sharedPanel != nullptr;
}

void PreviewPanel::setControllerLookup(ControllerLookup lookup)
{
    controllerLookup() = std::move(lookup);
}

PreviewPanel::PreviewPanel() : QWidget(nullptr, Qt::Tool)
{
    setObjectName(QStringLiteral("previewPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A click or Tab can give the panel the focus that its arrow keys need. The PDF and text views
    // refuse focus further down, so that they do not take those keys for scrolling.
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(kDefaultTitle);
    resize(480, 360);

    m_stack = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_emptyPage = new QWidget(m_stack);
    m_stack->addWidget(m_emptyPage);

    m_imageLabel = new QLabel(m_stack);
    m_imageLabel->setObjectName(QStringLiteral("previewImage"));
    m_imageLabel->setAlignment(Qt::AlignCenter);
    // With a minimum of one pixel and an ignored size hint, the pixmap on show never dictates the
    // layout, and the panel can be made smaller than the image.
    m_imageLabel->setMinimumSize(1, 1);
    m_imageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_stack->addWidget(m_imageLabel);

    m_pdfDocument = new QPdfDocument(this);
    m_pdfView = new QPdfView(m_stack);
    m_pdfView->setObjectName(QStringLiteral("previewPdf"));
    m_pdfView->setDocument(m_pdfDocument);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitInView);
    m_pdfView->setFocusPolicy(Qt::NoFocus);
    // Scroll bars that come and go as needed never settle for a page that just fits: with the
    // bar the fitted page is smaller and needs none, without it the page is larger and needs it,
    // and the view lays itself out for ever. A fitted page never needs the horizontal bar.
    m_pdfView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pdfView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view fits its pages only when its zoom mode is set after the pages are known.
    connect(m_pdfDocument, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Ready) {
            // Setting the mode that is already set has no effect, so the view passes through
            // Custom to make it fit the pages again.
            m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
            m_pdfView->setZoomMode(QPdfView::ZoomMode::FitInView);
        }
    });
    m_stack->addWidget(m_pdfView);

    m_textView = new QPlainTextEdit(m_stack);
    m_textView->setObjectName(QStringLiteral("previewText"));
    m_textView->setReadOnly(true);
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_stack->addWidget(m_textView);

    m_iconPage = new QWidget(m_stack);
    auto *iconLayout = new QVBoxLayout(m_iconPage);
    iconLayout->addStretch();
    m_iconLabel = new QLabel(m_iconPage);
    m_iconLabel->setObjectName(QStringLiteral("previewIcon"));
    m_iconLabel->setAlignment(Qt::AlignCenter);
    iconLayout->addWidget(m_iconLabel);
    m_nameLabel = new QLabel(m_iconPage);
    m_nameLabel->setObjectName(QStringLiteral("previewName"));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setWordWrap(true);
    // Names and titles are arbitrary text: QLabel would otherwise detect markup, and a file called
    // "<b>a</b>" would show as a bold "a".
    m_nameLabel->setTextFormat(Qt::PlainText);
    iconLayout->addWidget(m_nameLabel);
    iconLayout->addStretch();
    m_stack->addWidget(m_iconPage);

    m_titleLabel = new QLabel(m_stack);
    m_titleLabel->setObjectName(QStringLiteral("previewTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    m_titleLabel->setFont(titleFont);
    m_stack->addWidget(m_titleLabel);

    WindowEvents::install();
    NotificationCenter *center = NotificationCenter::defaultCenter();
    // Both callbacks capture the panel, and their tokens are kept in m_tokens as long as it lives.
    m_tokens.push_back(center->addObserver(WindowEvents::kWindowDidBecomeMainNotification, nullptr,
                                           NotificationQueue::Main,
                                           [this](const Notification &) { updateController(); }));
    m_tokens.push_back(center->addObserver(
        WindowEvents::kWindowWillCloseNotification, nullptr, NotificationQueue::Main,
        [this](const Notification &notification) { windowWillClose(notification.object); }));
}

PreviewPanel::~PreviewPanel()
{
    // The document reads from m_pdfFile, which goes before the children do.
    m_pdfView->setDocument(nullptr);
    delete m_pdfDocument;
    // Sources and controllers may outlive the panel; once this is null their destructors leave it
    // alone.
    if (g_sharedPanel == this) {
        g_sharedPanel = nullptr;
    }
}

void PreviewPanel::setDataSource(PreviewPanelDataSource *dataSource)
{
    m_dataSource = dataSource;
}

void PreviewPanel::reloadData()
{
    m_count = m_dataSource
        ? std::max<qsizetype>(0, m_dataSource->numberOfPreviewItemsInPreviewPanel(this))
        : 0;
    // Keeps the position where it can: at index 4, a reload that finds 3 items moves to index 2.
    // Zero items are handled apart, because a clamp from 0 to -1 would be undefined.
    m_currentIndex = m_count == 0 ? 0 : std::clamp<qsizetype>(m_currentIndex, 0, m_count - 1);
    showCurrentItem();
}

void PreviewPanel::setCurrentPreviewItemIndex(qsizetype index)
{
    // Clamps against the count from the last reload, without asking the source for it again, and
    // shows the item even when the index stays the same.
    m_currentIndex = m_count == 0 ? 0 : std::clamp<qsizetype>(index, 0, m_count - 1);
    showCurrentItem();
}

void PreviewPanel::orderFront()
{
    show();
    raise();
    // Must follow show(), since updateController() does nothing while the panel is hidden.
    updateController();
}

void PreviewPanel::updateController()
{
    if (!isVisible()) {
        return;
    }
    QWidget *window = WindowEvents::mainWindow();
    PreviewPanelController *candidate
        = window && controllerLookup() ? controllerLookup()(window) : nullptr;
    // Each of these cases leaves the present control untouched. The current controller is ruled
    // out before the question is put, so it is not asked again and its index is not reset.
    if (!candidate || candidate == m_controller || !candidate->acceptsPreviewPanelControl(this)) {
        return;
    }
    endControl();
    m_controller = candidate;
    m_controllerWindow = window;
    m_currentIndex = 0;
    // The controller sets its data source in this call, so the reload has to come after it.
    candidate->beginPreviewPanelControl(this);
    reloadData();
}

void PreviewPanel::endControl()
{
    // The members are cleared before the controller is told, so a call back into the panel already
    // finds no controller, and a second endControl() tells nobody.
    PreviewPanelController *controller = m_controller;
    m_controller = nullptr;
    m_controllerWindow = nullptr;
    if (controller) {
        controller->endPreviewPanelControl(this);
    }
}

void PreviewPanel::windowWillClose(const void *window)
{
    // The notification carries an untyped address, so the widget is converted to its QObject base
    // before the two are compared.
    if (m_controller && window == static_cast<const QObject *>(m_controllerWindow.data())) {
        endControl();
        reloadData();
    }
}

void PreviewPanel::dataSourceWillGoAway(PreviewPanelDataSource *dataSource)
{
    if (m_dataSource == dataSource) {
        m_dataSource = nullptr;
        m_count = 0;
        // Makes a load still under way for this source stale, so its result cannot replace the
        // empty page.
        ++m_generation;
        showPage(m_emptyPage, Shown::Nothing);
    }
}

void PreviewPanel::controllerWillGoAway(PreviewPanelController *controller)
{
    if (m_controller == controller) {
        m_controller = nullptr;
        m_controllerWindow = nullptr;
    }
}

void PreviewPanel::showEvent(QShowEvent *event)
{
    // The queued call runs once control is back in the event loop, and Qt drops it if the panel is
    // destroyed before then.
    QWidget::showEvent(event);
    // After the show, which writes the window's parent for the window manager.
    QMetaObject::invokeMethod(
        this, [this] { floatAboveTheProgramsWindows(this); }, Qt::QueuedConnection);
}

void PreviewPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as when the window is minimized; the
    // controller keeps control through it.
    if (!event->spontaneous()) {
        endControl();
    }
}

void PreviewPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (m_currentIndex > 0) {
            setCurrentPreviewItemIndex(m_currentIndex - 1);
        }
        // The key counts as handled even at the first item, so it is not passed on; the same holds
        // at the last item below.
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (m_currentIndex + 1 < m_count) {
            setCurrentPreviewItemIndex(m_currentIndex + 1);
        }
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PreviewPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the image is scaled by the panel's own code and has to be scaled again for a new size.
    if (m_shown == Shown::Image) {
        updateImage();
    }
}

void PreviewPanel::showCurrentItem()
{
    // Whatever is on its way for an earlier item is dropped when it arrives.
    const quint64 generation = ++m_generation;
    if (!m_dataSource || m_count == 0) {
        m_title.clear();
        setWindowTitle(kDefaultTitle);
        showPage(m_emptyPage, Shown::Nothing);
        return;
    }
    const PreviewPanelItem item
        = m_dataSource->previewPanelPreviewItemAtIndex(this, m_currentIndex);
    m_title = item.title;
    setWindowTitle(item.title.isEmpty() ? kDefaultTitle : item.title);
    if (!item.url.isValid() || !item.url.isLocalFile()) {
        m_titleLabel->setText(item.title);
        showPage(m_titleLabel, Shown::Title);
        Q_EMIT previewDidShow();
        return;
    }
    // No page is switched here: the previous one stays on screen under the new title until
    // applyContent() runs.
    m_shown = Shown::Loading;
    const QString path = item.url.toLocalFile();
    // The bounds are in device pixels: a stack of 480 by 360 at a ratio of 2 asks for 960 by 720.
    // At least one pixel each way is kept for a stack without a size.
    const QSize bounds = (m_stack->size() * devicePixelRatioF()).expandedTo({1, 1});
    const QPointer<PreviewPanel> guard(this);
    Dispatch::globalAsync([guard, generation, path, bounds] {
        PreviewPanelContent content = PreviewPanelLoader::contentForPath(path, bounds);
        // The guard is only carried through the worker and is tested back on the main thread,
        // where the panel lives and is deleted. The lambda is mutable so that the content can be
        // moved out rather than copied.
        Dispatch::mainAsync([guard, generation, content = std::move(content)]() mutable {
            if (guard) {
                guard->applyContent(generation, std::move(content));
            }
        });
    });
}

void PreviewPanel::applyContent(quint64 generation, PreviewPanelContent content)
{
    if (generation != m_generation) {
        return;
    }
    // The document reads from m_pdfFile, so it is closed before the file is released.
    m_pdfDocument->close();
    m_pdfFile.reset();
    m_image = QImage();
    switch (content.kind) {
    case PreviewPanelContent::Kind::Image:
        m_image = std::move(content.image);
        showPage(m_imageLabel, Shown::Image);
        updateImage();
        break;
    case PreviewPanelContent::Kind::Pdf:
        // load() does not take over the device, so the panel holds the file for as long as the
        // document is open.
        m_pdfFile = std::move(content.pdfFile);
        m_pdfDocument->load(m_pdfFile.get());
        showPage(m_pdfView, Shown::Pdf);
        break;
    case PreviewPanelContent::Kind::Text:
        m_textView->setPlainText(content.textTruncated ? content.text + QStringLiteral("\n…")
                                                       : content.text);
        showPage(m_textView, Shown::Text);
        break;
    case PreviewPanelContent::Kind::Icon:
        m_iconLabel->setPixmap(iconFor(content).pixmap(kIconSize, kIconSize));
        m_nameLabel->setText(content.name);
        showPage(m_iconPage, Shown::Icon);
        break;
    }
    Q_EMIT previewDidShow();
}

void PreviewPanel::showPage(QWidget *page, Shown shown)
{
    m_shown = shown;
    m_stack->setCurrentWidget(page);
}

void PreviewPanel::updateImage()
{
    if (m_image.isNull()) {
        m_imageLabel->clear();
        return;
    }
    // Works in device pixels and then marks the pixmap with the ratio: a 4000 by 3000 image in a
    // 480 by 360 label at ratio 2 is scaled to 960 by 720 and drawn at 480 by 360. An image that
    // already fits is never enlarged. Each call starts from m_image, so repeated resizing does not
    // add up losses.
    const qreal ratio = devicePixelRatioF();
    const QSize target = (m_imageLabel->size() * ratio).expandedTo({1, 1});
    QImage scaled
        = m_image.size().width() > target.width() || m_image.size().height() > target.height()
        ? m_image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : m_image;
    QPixmap pixmap = QPixmap::fromImage(scaled);
    pixmap.setDevicePixelRatio(ratio);
    m_imageLabel->setPixmap(pixmap);
}

} // namespace platform::widgets
