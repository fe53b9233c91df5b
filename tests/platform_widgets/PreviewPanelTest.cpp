/*
 * Drives the shared preview panel through its data source, its file loader and its controllers.
 * The fixture's show() puts one item into a list, reloads the panel and waits for previewDidShow,
 * after which a test reads what is shown. Loader tests call contentForPath directly and check the
 * returned content. Control tests make windows main one after another and compare the logged
 * hand-off calls. The panel is one object for all the tests, so TearDown takes off the data
 * source, the index and the controller lookup that a test left on it.
 */
#include "platform/widgets/PreviewPanel.h"

#include "platform/widgets/WindowEvents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::widgets::PreviewPanel;
using platform::widgets::PreviewPanelContent;
using platform::widgets::PreviewPanelController;
using platform::widgets::PreviewPanelDataSource;
using platform::widgets::PreviewPanelItem;
namespace PreviewPanelLoader = platform::widgets::PreviewPanelLoader;
namespace WindowEvents = platform::widgets::WindowEvents;
using testsupport::waitUntil;

namespace {

// Serves items from a public vector that tests replace in place and follow with reloadData. An
// index outside the vector throws from at() instead of reading past the end.
class ListDataSource final : public PreviewPanelDataSource
{
public:
    explicit ListDataSource(std::vector<PreviewPanelItem> items = {}) : items(std::move(items)) { }
    qsizetype numberOfPreviewItemsInPreviewPanel(PreviewPanel *) override
    {
        ++countQuestions;
        return qsizetype(items.size());
    }
    PreviewPanelItem previewPanelPreviewItemAtIndex(PreviewPanel *, qsizetype index) override
    {
        return items.at(std::size_t(index));
    }
    std::vector<PreviewPanelItem> items;
    int countQuestions = 0;
};

// Records the hand-off calls of every controller, in order, as "<name> <call>".
class RecordingController final : public PreviewPanelController
{
public:
    // The log and the data source are borrowed, so both must outlive the controller's use. A
    // refusing controller can be given a null source, because it is set on the panel in
    // beginPreviewPanelControl.
    RecordingController(QString name, QStringList *log, PreviewPanelDataSource *dataSource,
                        bool accepts = true)
        : m_name(std::move(name)), m_log(log), m_dataSource(dataSource), m_accepts(accepts)
    {
    }
    bool acceptsPreviewPanelControl(PreviewPanel *) override
    {
        // Logged before the answer is given, so a refusal leaves an entry too.
        m_log->append(m_name + u" accepts"_s);
        return m_accepts;
    }
    void beginPreviewPanelControl(PreviewPanel *panel) override
    {
        m_log->append(m_name + u" begin"_s);
        panel->setDataSource(m_dataSource);
    }
    // Takes the data source off again whoever set it. The hand-off therefore has to end the old
    // controller before it begins the new one: in the other order this call would wipe the new
    // controller's source.
    void endPreviewPanelControl(PreviewPanel *panel) override
    {
        m_log->append(m_name + u" end"_s);
        panel->setDataSource(nullptr);
    }

private:
    QString m_name;
    QStringList *m_log;
    PreviewPanelDataSource *m_dataSource;
    bool m_accepts;
};

// Samples every second pixel in both directions, so a 420 by 320 image costs at most 210 * 160 =
// 33,600 reads. Black has a gray value of 0 and passes the limit of 64; a white page at 255 does
// not.
bool hasDarkPixels(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (qGray(image.pixel(x, y)) < 64) {
                return true;
            }
        }
    }
    return false;
}

// Makes the window active and then waits separately until WindowEvents names it as the main
// window. A failed assertion leaves this helper alone, and the calling test goes on.
void makeMain(QWidget *window)
{
    WindowEvents::install();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(waitUntil([window] { return WindowEvents::mainWindow() == window; }));
    // The did-become-main notification comes at the next turn.
    QCoreApplication::processEvents();
}

class PreviewPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        panel = PreviewPanel::sharedPreviewPanel();
        ASSERT_NE(panel, nullptr);
        // Set for each test because the panel keeps its size between them, and one test enlarges
        // it to 480 by 360.
        panel->resize(420, 320);
    }
    // The lookup may capture a test's local variables by reference, so it must not stay on the
    // panel for the next test to call. The fixture's own source is still alive here, since members
    // are destroyed after TearDown.
    void TearDown() override
    {
        panel->hide();
        panel->setDataSource(nullptr);
        panel->setCurrentPreviewItemIndex(0);
        PreviewPanel::setControllerLookup({});
    }

    QString path(const QString &name) const { return folder.path() + u'/' + name; }

    // The file is closed when the local QFile goes out of scope, so the contents are written out
    // by the time the caller uses the returned path.
    QString writeFile(const QString &name, const QByteArray &contents) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }

    QString writeImage(const QString &name, QSize size) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0x33, 0x66, 0x99));
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
        // The painter must let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(image.save(path(name), "PNG"));
        return path(name);
    }

    // Writes a single page with its text in the upper third. The rectangle is in the writer's own
    // device units, hence the use of its width and height.
    QString writePdf(const QString &name) const
    {
        QPdfWriter writer(path(name));
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(48);
        painter.setFont(font);
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter,
                         u"Page one"_s);
        painter.end();
        return path(name);
    }

    QString makeFifo(const QString &name) const
    {
        // The encoded name is a temporary that lives until the end of this expression, which is
        // long enough for the call. No writer ever opens the FIFO, so a plain blocking open for
        // reading would hang.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
        return path(name);
    }

    // Shows `item` alone in the panel and waits for its preview.
    void show(const PreviewPanelItem &item)
    {
        source.items = {item};
        panel->setDataSource(&source);
        panel->show();
        // The spy is attached before the reload so that it catches a signal sent during reloadData
        // itself. The count has to be looked at first, because wait() reacts to new signals and
        // would time out after 5 seconds if the signal had already come.
        QSignalSpy shown(panel, &PreviewPanel::previewDidShow);
        panel->reloadData();
        ASSERT_TRUE(shown.count() > 0 || shown.wait(5000));
    }

    // Saves a picture of the panel under the given name, for example preview-panel-pdf.png. Saving
    // must succeed, but the picture is not compared with anything.
    void render(const QString &name)
    {
        EXPECT_TRUE(panel->grab().save(testsupport::outputFolder() + u"/preview-panel-"_s + name
                                       + u".png"_s));
    }

    QTemporaryDir folder;
    PreviewPanel *panel = nullptr;
    ListDataSource source;
};

TEST_F(PreviewPanelTest, ShowsEachKindOfFile)
{
    // The files are created while this table is built, except for the missing one, which is just a
    // path. The binary data starts with a zero byte, so its length of 4 is passed explicitly;
    // without it the array would end up empty.
    const struct
    {
        const char *name;
        QString file;
        PreviewPanel::Shown shown;
    } cases[] = {
        {"image", writeImage(u"photo.png"_s, {1600, 900}), PreviewPanel::Shown::Image},
        {"text", writeFile(u"notes.txt"_s, "First line\nSecond line, with ünïcode\n"),
         PreviewPanel::Shown::Text},
        {"fifo", makeFifo(u"pipe"_s), PreviewPanel::Shown::Icon},
        {"missing", path(u"gone.txt"_s), PreviewPanel::Shown::Icon},
        {"folder", folder.path(), PreviewPanel::Shown::Icon},
        {"unknown", writeFile(u"data.bin"_s, QByteArray("\x00\x01\x02\xff", 4)),
         PreviewPanel::Shown::Icon},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        show({QUrl::fromLocalFile(c.file), u"Title of "_s + QString::fromLatin1(c.name)});
        EXPECT_EQ(panel->shown(), c.shown);
        EXPECT_EQ(panel->shownTitle(), u"Title of "_s + QString::fromLatin1(c.name));
        EXPECT_EQ(panel->windowTitle(), panel->shownTitle());
        // An icon is labelled with the file's name and not the item's title: the FIFO reads "pipe"
        // while the window says "Title of fifo".
        if (c.shown == PreviewPanel::Shown::Icon) {
            const auto *name = panel->findChild<QLabel *>(u"previewName"_s);
            EXPECT_EQ(name->text(), QFileInfo(c.file).fileName());
        }
        render(QString::fromLatin1(c.name));
    }
    const auto *text = panel->findChild<QPlainTextEdit *>(u"previewText"_s);
    ASSERT_NE(text, nullptr);
    // The loop ended on an icon, so the text file is shown again before its contents are read. The
    // accented letters check that the file is decoded properly.
    show({QUrl::fromLocalFile(path(u"notes.txt"_s)), u"notes"_s});
    EXPECT_EQ(text->toPlainText(), u"First line\nSecond line, with ünïcode\n"_s);
}

TEST_F(PreviewPanelTest, ShowsAPdfDocument)
{
    show({QUrl::fromLocalFile(writePdf(u"paper.pdf"_s)), u"paper.pdf"_s});
    ASSERT_EQ(panel->shown(), PreviewPanel::Shown::Pdf);
    auto *document = panel->findChild<QPdfDocument *>();
    ASSERT_NE(document, nullptr);
    // The panel can report a PDF before the document has finished loading, so the page count is
    // read after the Ready state is reached.
    ASSERT_TRUE(
        waitUntil([document] { return document->status() == QPdfDocument::Status::Ready; }));
    EXPECT_EQ(document->pageCount(), 1);
    // The view renders its pages on a thread of its own: the page's text shows when it is done.
    EXPECT_TRUE(waitUntil([this] { return hasDarkPixels(panel->grab().toImage()); }));
    render(u"pdf"_s);
}

// A page whose shape is the view's own fits just with or without the scroll bar: the view
// must settle all the same, and the next item must come.
TEST_F(PreviewPanelTest, APageThatJustFitsSettles)
{
    QPdfWriter writer(path(u"landscape.pdf"_s));
    // 400 by 300 points and the panel's 480 by 360 are both 4:3. Without margins the black fill
    // covers the whole page, so a drawn page yields dark pixels.
    writer.setPageSize(QPageSize(QSizeF(400, 300), QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::black);
    painter.end();
    panel->resize(480, 360);
    show({QUrl::fromLocalFile(path(u"landscape.pdf"_s)), u"landscape"_s});
    ASSERT_EQ(panel->shown(), PreviewPanel::Shown::Pdf);
    QWidget *view = panel->findChild<QWidget *>(u"previewPdf"_s);
    ASSERT_NE(view, nullptr);
    // Counts resize events and returns false, so that the widgets still receive them. It goes on
    // the view's descendants, such as its scroll bars, and not on the view itself.
    struct ResizeCounter : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Resize ? 1 : 0;
            return false;
        }
    } resizes;
    for (QWidget *child : view->findChildren<QWidget *>()) {
        child->installEventFilter(&resizes);
    }
    // A view that resized a child at every turn would count at least 20 here; the limit of 10
    // leaves room for a few resizes while it settles.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_LT(resizes.count, 10) << "the view keeps laying itself out";
    EXPECT_TRUE(waitUntil([this] { return hasDarkPixels(panel->grab().toImage()); }));
    render(u"pdf-just-fits"_s);
}

TEST_F(PreviewPanelTest, AnItemWithoutUrlShowsItsTitle)
{
    show({QUrl(), u"Error"_s});
    EXPECT_EQ(panel->shown(), PreviewPanel::Shown::Title);
    EXPECT_EQ(panel->findChild<QLabel *>(u"previewTitle"_s)->text(), u"Error"_s);
    EXPECT_EQ(panel->windowTitle(), u"Error"_s);
    render(u"title"_s);
    // Untitled, the window names the panel as this desktop knows it.
    show({QUrl(), QString()});
    EXPECT_EQ(panel->windowTitle(), u"Preview Panel"_s);
}

TEST_F(PreviewPanelTest, NoDataSourceOrNoItemsShowsNothing)
{
    // Something is shown first, so that Nothing below is a change and not just the state the panel
    // started in.
    show({QUrl(), u"Something"_s});
    panel->setDataSource(nullptr);
    panel->reloadData();
    EXPECT_EQ(panel->shown(), PreviewPanel::Shown::Nothing);
    EXPECT_EQ(panel->windowTitle(), u"Preview Panel"_s);
    source.items = {};
    panel->setDataSource(&source);
    panel->reloadData();
    EXPECT_EQ(panel->shown(), PreviewPanel::Shown::Nothing);
    EXPECT_EQ(panel->currentPreviewItemIndex(), 0);
}

TEST_F(PreviewPanelTest, ADataSourceThatGoesAwayIsTakenOffThePanel)
{
    auto gone = std::make_unique<ListDataSource>(std::vector<PreviewPanelItem>{{QUrl(), u"A"_s}});
    panel->setDataSource(gone.get());
    panel->reloadData();
    // The source is destroyed while still set on the panel. The panel has to notice by itself, or
    // the reload below would call a dead object.
    gone.reset();
    EXPECT_EQ(panel->dataSource(), nullptr);
    panel->reloadData();
    EXPECT_EQ(panel->shown(), PreviewPanel::Shown::Nothing);
}

TEST_F(PreviewPanelTest, TheLoaderNeverOpensASpecialFile)
{
    // A FIFO without writer blocks open(2) for ever: the answer must come at once.
    const PreviewPanelContent fifo
        = PreviewPanelLoader::contentForPath(makeFifo(u"fifo"_s), {100, 100});
    EXPECT_EQ(fifo.kind, PreviewPanelContent::Kind::Icon);
    EXPECT_EQ(fifo.iconType, PreviewPanelContent::IconType::Special);
    EXPECT_EQ(fifo.name, u"fifo"_s);

    // Through a symbolic link too.
    ASSERT_TRUE(QFile::link(path(u"fifo"_s), path(u"link-to-fifo"_s)));
    // The answer must describe the link's target: judged as a mere link, the FIFO behind it would
    // go unnoticed.
    EXPECT_EQ(PreviewPanelLoader::contentForPath(path(u"link-to-fifo"_s), {100, 100}).iconType,
              PreviewPanelContent::IconType::Special);

    // A socket.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(path(u"sock"_s));
    // The length must be strictly smaller than the array, which leaves a byte for the terminating
    // zero that the empty initialisation supplied.
    ASSERT_LT(socketPath.size(), qsizetype(sizeof(address.sun_path)));
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    // Binding is enough to create the socket's entry in the folder; nothing needs to listen for
    // its type to be seen.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    EXPECT_EQ(PreviewPanelLoader::contentForPath(path(u"sock"_s), {100, 100}).iconType,
              PreviewPanelContent::IconType::Special);
    ::close(fd);

    // A device node.
    EXPECT_EQ(PreviewPanelLoader::contentForPath(u"/dev/zero"_s, {100, 100}).iconType,
              PreviewPanelContent::IconType::Special);
}

TEST_F(PreviewPanelTest, TheLoaderScalesImagesAndBoundsText)
{
    const PreviewPanelContent image
        = PreviewPanelLoader::contentForPath(writeImage(u"big.png"_s, {2000, 1000}), {200, 200});
    ASSERT_EQ(image.kind, PreviewPanelContent::Kind::Image);
    // The width decides: 2000 to 200 is a factor of 0.1, which turns the height of 1000 into 100
    // and keeps the proportions.
    EXPECT_EQ(image.image.size(), QSize(200, 100));
    // A small image keeps its size.
    EXPECT_EQ(PreviewPanelLoader::contentForPath(writeImage(u"small.png"_s, {40, 30}), {200, 200})
                  .image.size(),
              QSize(40, 30));

    const QByteArray line(99, 'x');
    QByteArray long_;
    // Adds 100 bytes a round until the limit is passed, so the text is 1 to 100 bytes too long. It
    // is plain ASCII, so bytes and characters count the same.
    while (long_.size() <= PreviewPanelLoader::kTextLimit) {
        long_ += line + '\n';
    }
    const PreviewPanelContent text
        = PreviewPanelLoader::contentForPath(writeFile(u"long.txt"_s, long_), {200, 200});
    ASSERT_EQ(text.kind, PreviewPanelContent::Kind::Text);
    EXPECT_TRUE(text.textTruncated);
    EXPECT_EQ(text.text.size(), PreviewPanelLoader::kTextLimit);

    // A file named like an image that is none is shown by its icon.
    EXPECT_EQ(
        PreviewPanelLoader::contentForPath(writeFile(u"fake.png"_s, "not a png"), {200, 200}).kind,
        PreviewPanelContent::Kind::Icon);
}

TEST_F(PreviewPanelTest, AResultForAnItemNoLongerCurrentIsDropped)
{
    source.items = {{QUrl::fromLocalFile(writeImage(u"first.png"_s, {1200, 800})), u"first"_s},
                    {QUrl::fromLocalFile(writeFile(u"second.txt"_s, "second")), u"second"_s}};
    panel->setDataSource(&source);
    panel->show();
    QSignalSpy shown(panel, &PreviewPanel::previewDidShow);
    panel->reloadData();
    // Before the first item's file has come back.
    panel->setCurrentPreviewItemIndex(1);
    ASSERT_TRUE(shown.wait(5000));
    // Both loads have finished once a later load has come back too.
    panel->setCurrentPreviewItemIndex(1);
    ASSERT_TRUE(waitUntil([&] { return shown.count() == 2; }));
    QCoreApplication::processEvents();
    // One signal for each of the two requests for the second item. A late result for the first
    // item, if it were let through, would make three.
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(panel->shown(), PreviewPanel::Shown::Text);
    EXPECT_EQ(panel->shownTitle(), u"second"_s);
}

TEST_F(PreviewPanelTest, ArrowKeysStepTheCurrentItem)
{
    source.items = {{QUrl(), u"A"_s}, {QUrl(), u"B"_s}, {QUrl(), u"C"_s}};
    panel->setDataSource(&source);
    panel->show();
    panel->reloadData();
    // The steps build on one another from index 0: Left at the first item and Right at the last
    // leave the index where it is.
    const struct
    {
        Qt::Key key;
        qsizetype index;
    } steps[] = {{Qt::Key_Left, 0},  {Qt::Key_Right, 1}, {Qt::Key_Down, 2},
                 {Qt::Key_Right, 2}, {Qt::Key_Up, 1},    {Qt::Key_Left, 0}};
    for (const auto &step : steps) {
        QTest::keyClick(panel, step.key);
        EXPECT_EQ(panel->currentPreviewItemIndex(), step.index);
        // Nothing waits here: items without a URL must be on show as soon as the key has been
        // handled.
        EXPECT_EQ(panel->shownTitle(), source.items.at(std::size_t(step.index)).title);
    }
    // A reload with fewer items keeps the index in range.
    panel->setCurrentPreviewItemIndex(2);
    // The index is still 2 when one item remains, so the reload has to bring it back to 0.
    source.items.resize(1);
    panel->reloadData();
    EXPECT_EQ(panel->currentPreviewItemIndex(), 0);
    EXPECT_EQ(panel->shownTitle(), u"A"_s);
}

TEST_F(PreviewPanelTest, ControlFollowsTheMainWindow)
{
    QStringList log;
    ListDataSource sourceA({{QUrl(), u"from A"_s}});
    ListDataSource sourceB({{QUrl(), u"from B"_s}});
    RecordingController controllerA(u"A"_s, &log, &sourceA);
    RecordingController controllerB(u"B"_s, &log, &sourceB);
    RecordingController refusing(u"R"_s, &log, nullptr, false);
    QWidget windowA, windowB, plain, windowR;
    windowA.setWindowTitle(u"A"_s);
    windowB.setWindowTitle(u"B"_s);
    // Called with a window, it returns that window's controller or null, as for the plain window.
    // It refers to the test's local variables, so it is valid as long as they live.
    PreviewPanel::setControllerLookup([&](QWidget *window) -> PreviewPanelController * {
        if (window == &windowA) {
            return &controllerA;
        }
        if (window == &windowB) {
            return &controllerB;
        }
        return window == &windowR ? &refusing : nullptr;
    });

    makeMain(&windowA);
    EXPECT_TRUE(log.isEmpty()) << "the hidden panel belongs to nobody";
    panel->orderFront();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isActiveWindow()) << "shown without taking the focus";
    EXPECT_EQ(log, (QStringList{u"A accepts"_s, u"A begin"_s}));
    EXPECT_EQ(panel->currentController(), &controllerA);
    EXPECT_EQ(panel->shownTitle(), u"from A"_s);

    log.clear();
    makeMain(&windowB);
    // B is asked before A loses control, so a refusal can leave A in place. A then ends before B
    // begins, which lets B's data source stand.
    EXPECT_EQ(log, (QStringList{u"B accepts"_s, u"A end"_s, u"B begin"_s}));
    EXPECT_EQ(panel->dataSource(), &sourceB);
    EXPECT_EQ(panel->shownTitle(), u"from B"_s);

    // A window without controller, or whose controller refuses, leaves control where it is.
    log.clear();
    makeMain(&plain);
    makeMain(&windowR);
    // The plain window has no controller to ask, so R's question is the sole entry, and B is not
    // told to end.
    EXPECT_EQ(log, (QStringList{u"R accepts"_s}));
    EXPECT_EQ(panel->currentController(), &controllerB);

    // The controlling window closes: its control ends.
    log.clear();
    // R's window is the main one by now, yet closing B's still ends control, which stayed with B
    // after the refusal.
    windowB.close();
    EXPECT_EQ(log, (QStringList{u"B end"_s}));
    EXPECT_EQ(panel->currentController(), nullptr);
    EXPECT_EQ(panel->dataSource(), nullptr);

    // Hiding the panel ends control too.
    makeMain(&windowA);
    ASSERT_EQ(panel->currentController(), &controllerA);
    log.clear();
    panel->close();
    EXPECT_EQ(log, (QStringList{u"A end"_s}));
    log.clear();
    // A's window was main already; going through R's first makes it become main anew, which would
    // start a hand-off if the panel were visible.
    makeMain(&windowR);
    makeMain(&windowA);
    EXPECT_TRUE(log.isEmpty()) << "the hidden panel belongs to nobody";
}

TEST_F(PreviewPanelTest, AControllerThatGoesAwayLosesControlUntold)
{
    QStringList log;
    auto controller = std::make_unique<RecordingController>(u"A"_s, &log, &source);
    QWidget window;
    PreviewPanel::setControllerLookup([&](QWidget *w) -> PreviewPanelController * {
        return w == &window ? controller.get() : nullptr;
    });
    makeMain(&window);
    panel->orderFront();
    ASSERT_EQ(panel->currentController(), controller.get());
    // The lookup reads the same pointer by reference, so from here on it returns null for the
    // window instead of a dead controller.
    controller.reset();
    EXPECT_EQ(panel->currentController(), nullptr);
    window.close();
    panel->close();
    // Closing the window or the panel would normally log "A end". With the controller gone,
    // neither may call it, so the log keeps its first two entries.
    EXPECT_EQ(log, (QStringList{u"A accepts"_s, u"A begin"_s}));
}

} // namespace
