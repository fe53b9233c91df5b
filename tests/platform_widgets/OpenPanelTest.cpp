#include "platform/widgets/OpenPanel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using platform::widgets::OpenPanel;
using testsupport::waitUntil;

namespace {

// A folder with a plain file, a library package, a file whose extension is the library extension
// in upper case, a plain folder and a symbolic link to the package.
struct Folder
{
    Folder()
    {
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/Books.tqlib"));
        QDir().mkpath(root + QStringLiteral("/Plain"));
        for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("Upper.TQLIB")}) {
            QFile file(root + u'/' + name);
            file.open(QIODevice::WriteOnly);
        }
        QFile::link(root + QStringLiteral("/Books.tqlib"), root + QStringLiteral("/Link.tqlib"));
    }
    ~Folder() { QDir(root).removeRecursively(); }
    QString path(const QString &name) const { return root + u'/' + name; }

    const QString root = testsupport::processTemporaryFolder() + QStringLiteral("/open-panel");
};

OpenPanel::Options locateOptions(const QString &directory)
{
    OpenPanel::Options options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.resolvesAliases = false;
    options.allowedFileTypes
        = {QStringLiteral("tqlib"), QStringLiteral("tamsellib"), QStringLiteral("tamselLibrary")};
    options.directory = directory;
    options.message = QStringLiteral("Locate the library");
    options.prompt = QStringLiteral("Locate");
    return options;
}

// An import-style panel: files and folders, several at once, links taken as they are.
OpenPanel::Options importOptions(const QString &directory)
{
    OpenPanel::Options options;
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = true;
    options.resolvesAliases = false;
    options.directory = directory;
    return options;
}

// What a panel's completion was given, once it ran.
struct Outcome
{
    std::function<void(int, const QStringList &)> completion()
    {
        return [this](int code, const QStringList &chosen) {
            result = code;
            paths = chosen;
        };
    }
    std::optional<int> result;
    QStringList paths;
};

// Whether the dialog's list shows the row for `path` enabled, once the folder has been read.
std::optional<bool> rowIsEnabled(QFileDialog *dialog, const QString &path)
{
    auto *proxy = dialog->proxyModel();
    auto *model = proxy ? qobject_cast<QFileSystemModel *>(proxy->sourceModel()) : nullptr;
    if (!model) {
        return std::nullopt;
    }
    const QModelIndex source = model->index(path);
    if (!source.isValid()) {
        return std::nullopt;
    }
    return bool(proxy->mapFromSource(source).flags() & Qt::ItemIsEnabled);
}

struct ShownWindow
{
    ShownWindow()
    {
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
    bool exposed = false;
};

} // namespace

// The rows the locate panel can take: library packages as files, not plain files, not an
// extension in another case; folders stay enterable, and the hook can refuse any row.
TEST(OpenPanel, RowsAreEnabledByTheRulesAndTheHook)
{
    Folder folder;
    OpenPanel panel(locateOptions(folder.root));
    panel.setShouldEnableUrl(
        [&](const QString &path) { return path != folder.path(QStringLiteral("Plain")); });
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    panel.beginSheetModalForWindow(&shown.window, {});
    QFileDialog *dialog = panel.dialog();
    ASSERT_TRUE(waitUntil([&] {
        return rowIsEnabled(dialog, folder.path(QStringLiteral("notes.txt"))).has_value();
    }));
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Locate"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("openPanelMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Locate the library"));

    EXPECT_EQ(rowIsEnabled(dialog, folder.path(QStringLiteral("notes.txt"))), false);
    EXPECT_EQ(rowIsEnabled(dialog, folder.path(QStringLiteral("Books.tqlib"))), true);
    EXPECT_EQ(rowIsEnabled(dialog, folder.path(QStringLiteral("Upper.TQLIB"))), false);
    EXPECT_EQ(rowIsEnabled(dialog, folder.path(QStringLiteral("Plain"))), false);
    EXPECT_TRUE(panel.isEnterableFolder(folder.path(QStringLiteral("Plain"))));
    EXPECT_FALSE(panel.isEnterableFolder(folder.path(QStringLiteral("Books.tqlib"))));
    dialog->reject();
}

// Choosing a package gives it as a file; a link is chosen as itself when aliases are not resolved
// and as its target when they are; the validate hook keeps the panel open; Cancel gives nothing.
TEST(OpenPanel, ChoosingAPackageALinkAndCancelling)
{
    Folder folder;
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);

    struct Case
    {
        const char *name;
        bool resolvesAliases;
        QString chosen;
        QString expected;
    };
    const Case cases[] = {
        {"package", false, folder.path(QStringLiteral("Books.tqlib")),
         folder.path(QStringLiteral("Books.tqlib"))},
        {"link as itself", false, folder.path(QStringLiteral("Link.tqlib")),
         folder.path(QStringLiteral("Link.tqlib"))},
        {"link resolved", true, folder.path(QStringLiteral("Link.tqlib")),
         QDir(folder.path(QStringLiteral("Books.tqlib"))).canonicalPath()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel::Options options = locateOptions(folder.root);
        options.resolvesAliases = c.resolvesAliases;
        OpenPanel panel(options);
        int refusals = 0;
        panel.setValidateUrl(
            [&refusals](const QString &, platform::Error *) { return ++refusals > 1; });
        std::optional<int> result;
        QStringList paths;
        panel.beginSheetModalForWindow(&shown.window, [&](int r, const QStringList &p) {
            result = r;
            paths = p;
        });
        panel.dialog()->selectFile(c.chosen);
        static_cast<QDialog *>(panel.dialog())->accept();
        EXPECT_FALSE(result) << "the validate hook refused the first time";
        EXPECT_TRUE(panel.dialog()->isVisible());
        panel.dialog()->selectFile(c.chosen);
        static_cast<QDialog *>(panel.dialog())->accept();
        ASSERT_EQ(result, 1);
        EXPECT_EQ(paths, QStringList{c.expected});
        EXPECT_EQ(panel.urls(), QStringList{c.expected});
    }

    OpenPanel panel(locateOptions(folder.root));
    std::optional<int> result;
    QStringList paths{QStringLiteral("stale")};
    panel.beginSheetModalForWindow(&shown.window, [&](int r, const QStringList &p) {
        result = r;
        paths = p;
    });
    // A plain file is refused: the panel stays open.
    panel.dialog()->selectFile(folder.path(QStringLiteral("notes.txt")));
    static_cast<QDialog *>(panel.dialog())->accept();
    EXPECT_FALSE(result);
    panel.dialog()->reject();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(paths.isEmpty());
}

// Entering a package (a double click, the folder list) takes the panel back to its folder and
// chooses the package; a plain folder is entered.
TEST(OpenPanel, APackageIsNeverEntered)
{
    Folder folder;
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    OpenPanel panel(locateOptions(folder.root));
    std::optional<int> result;
    QStringList paths;
    panel.beginSheetModalForWindow(&shown.window, [&](int r, const QStringList &p) {
        result = r;
        paths = p;
    });
    QFileDialog *dialog = panel.dialog();
    Q_EMIT dialog->directoryEntered(folder.path(QStringLiteral("Plain")));
    EXPECT_FALSE(result);
    dialog->setDirectory(folder.path(QStringLiteral("Books.tqlib")));
    Q_EMIT dialog->directoryEntered(folder.path(QStringLiteral("Books.tqlib")));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(paths, QStringList{folder.path(QStringLiteral("Books.tqlib"))});
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), folder.root);
}

// A folder chooser takes the current folder when nothing is selected; files are shown disabled.
TEST(OpenPanel, FoldersAreChosenWhenFoldersMayBeChosen)
{
    Folder folder;
    OpenPanel::Options options;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = true;
    options.directory = folder.root;
    OpenPanel panel(options);
    EXPECT_FALSE(panel.isEnabledPath(folder.path(QStringLiteral("notes.txt"))));
    EXPECT_TRUE(panel.isEnabledPath(folder.path(QStringLiteral("Plain"))));

    QTimer::singleShot(0, [&] {
        panel.dialog()->selectFile(QString());
        static_cast<QDialog *>(panel.dialog())->accept();
    });
    EXPECT_EQ(panel.runModal(), 1);
    EXPECT_EQ(panel.urls(), QStringList{folder.root});
}

// An import-style panel: a folder and a file chosen together both come back; a validate refusal
// with an error shows it on the panel, which stays open, and the hook sees the whole selection.
TEST(OpenPanel, FilesAndFoldersTogetherAndAValidateErrorOnThePanel)
{
    Folder folder;
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    testsupport::RecordingAlertPresenter presenter;
    OpenPanel::Options options = importOptions(folder.root);
    OpenPanel panel(options);
    QStringList confirming;
    int calls = 0;
    panel.setValidateUrl([&](const QString &, platform::Error *error) {
        confirming = panel.urlsBeingConfirmed();
        if (++calls > 1) {
            return true;
        }
        error->message = QStringLiteral("Too many files");
        error->userInfo.insert(OpenPanel::kRecoverySuggestionKey, QStringLiteral("Choose fewer."));
        return false;
    });
    std::optional<int> result;
    QStringList paths;
    panel.beginSheetModalForWindow(&shown.window, [&](int r, const QStringList &p) {
        result = r;
        paths = p;
    });
    QFileDialog *dialog = panel.dialog();
    const QString plain = folder.path(QStringLiteral("Plain"));
    const QString notes = folder.path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(waitUntil([&] { return rowIsEnabled(dialog, notes).has_value(); }));
    EXPECT_EQ(rowIsEnabled(dialog, plain), true);
    auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto *proxy = dialog->proxyModel();
    auto *model = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
    for (const QString &path : {plain, notes}) {
        list->selectionModel()->select(proxy->mapFromSource(model->index(path)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QStringList expected{plain, notes};
    expected.sort();

    static_cast<QDialog *>(dialog)->accept();
    EXPECT_FALSE(result);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText, QStringLiteral("Too many files"));
    EXPECT_EQ(presenter.alerts[0].informativeText, QStringLiteral("Choose fewer."));
    EXPECT_TRUE(presenter.shownAsSheet[0]);
    confirming.sort();
    EXPECT_EQ(confirming, expected);
    EXPECT_TRUE(panel.urlsBeingConfirmed().isEmpty());

    static_cast<QDialog *>(dialog)->accept();
    ASSERT_EQ(result, 1);
    paths.sort();
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(presenter.alerts.size(), 1u);
}

// Several names typed in quotes are what the button takes, whatever rows the dialog selected on the
// way (under a window manager, "doc1" "doc3" "doc5" typed in imported doc3 alone); a quoted name
// that is not there takes nothing.
TEST(OpenPanel, SeveralQuotedNamesTypedInAreTakenAll)
{
    Folder folder;
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        QFile file(folder.path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    OpenPanel::Options options = importOptions(folder.root);
    options.prompt = QStringLiteral("Import");
    struct Case
    {
        QString typed;
        QStringList taken; // empty: refused, the panel stays open
    };
    const Case cases[] = {
        {QStringLiteral(R"("a.txt" "b.txt" "c.txt")"),
         {folder.path(QStringLiteral("a.txt")), folder.path(QStringLiteral("b.txt")),
          folder.path(QStringLiteral("c.txt"))}},
        {QStringLiteral(R"("notes.txt" "Plain")"),
         {folder.path(QStringLiteral("notes.txt")), folder.path(QStringLiteral("Plain"))}},
        {QStringLiteral(R"("a.txt" "missing.txt")"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.typed));
        OpenPanel panel(options);
        Outcome outcome;
        panel.beginSheetModalForWindow(&shown.window, outcome.completion());
        QFileDialog *dialog = panel.dialog();
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] {
            return rowIsEnabled(dialog, folder.path(QStringLiteral("c.txt"))).has_value();
        }));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }));
        QTest::keyClicks(name, c.typed);
        ASSERT_EQ(name->text(), c.typed);
        // What Qt's selection as the names are typed leaves in the list under a window manager:
        // one of the rows (the field keeps the names, it has the focus).
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        auto *proxy = dialog->proxyModel();
        auto *model = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
        list->selectionModel()->select(
            proxy->mapFromSource(model->index(folder.path(QStringLiteral("b.txt")))),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_EQ(name->text(), c.typed);
        ASSERT_NE(panel.acceptButton(), nullptr);
        panel.acceptButton()->click();
        if (c.taken.isEmpty()) {
            EXPECT_FALSE(outcome.result);
            EXPECT_TRUE(dialog->isVisible());
            dialog->reject();
            continue;
        }
        ASSERT_EQ(outcome.result, 1);
        QStringList paths = outcome.paths;
        paths.sort();
        QStringList taken = c.taken;
        taken.sort();
        EXPECT_EQ(paths, taken);
    }
}

// A disabled item confirmed all the same (typed in) is refused: with the validate hook's message
// on the panel, else with a beep; the panel stays open either way.
TEST(OpenPanel, ADisabledItemTypedInIsRefusedWithTheValidateHooksReason)
{
    Folder folder;
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    testsupport::RecordingAlertPresenter presenter;
    OpenPanel::Options options;
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.directory = folder.root;
    OpenPanel panel(options);
    const QString plain = folder.path(QStringLiteral("Plain"));
    const QString notes = folder.path(QStringLiteral("notes.txt"));
    panel.setShouldEnableUrl([](const QString &) { return false; });
    QStringList asked;
    panel.setValidateUrl([&](const QString &path, platform::Error *error) {
        asked.append(path);
        if (path == plain) {
            error->message = QStringLiteral("Invalid files");
            error->userInfo.insert(OpenPanel::kRecoverySuggestionKey,
                                   QStringLiteral("Not from there."));
        }
        return false;
    });
    std::optional<int> result;
    panel.beginSheetModalForWindow(&shown.window, [&](int r, const QStringList &) { result = r; });
    QFileDialog *dialog = panel.dialog();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);

    name->setText(plain);
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0].messageText, QStringLiteral("Invalid files"));
    EXPECT_EQ(presenter.alerts[0].informativeText, QStringLiteral("Not from there."));
    EXPECT_TRUE(presenter.shownAsSheet[0]);

    name->setText(notes);
    static_cast<QDialog *>(dialog)->accept();
    EXPECT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(asked, (QStringList{plain, notes}));
    EXPECT_FALSE(result);
    EXPECT_TRUE(dialog->isVisible());
}

// Return on a folder typed into the name field goes into it, in an import-style panel as in one
// that cannot choose folders; there a click on the button takes the folder. Return on a package, by
// name or by path, chooses the package alone.
TEST(OpenPanel, ReturnOnATypedFolderEntersItAndTheButtonTakesIt)
{
    Folder folder;
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    const QString plain = folder.path(QStringLiteral("Plain"));
    const QString package = folder.path(QStringLiteral("Books.tqlib"));
    struct Case
    {
        const char *name;
        bool canChooseDirectories;
        QString typed;
        QString enteredFolder; // empty: the typed item is chosen
    };
    // A path typed in passes through folders that Qt selects on the way: only the typed one
    // counts.
    const Case cases[] = {
        {"import panel, folder name", true, QStringLiteral("Plain"), plain},
        {"import panel, folder path", true, plain, plain},
        {"locate panel, folder name", false, QStringLiteral("Plain"), plain},
        {"import panel, package", true, QStringLiteral("Books.tqlib"), QString()},
        {"import panel, package path", true, package, QString()},
        {"locate panel, package path", false, package, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel::Options options = locateOptions(folder.root);
        options.canChooseDirectories = c.canChooseDirectories;
        options.prompt = QStringLiteral("Import");
        OpenPanel panel(options);
        Outcome outcome;
        panel.beginSheetModalForWindow(&shown.window, outcome.completion());
        QFileDialog *dialog = panel.dialog();
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        QTest::keyClicks(name, c.typed);
        QTest::keyClick(name, Qt::Key_Return);
        if (c.enteredFolder.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
            EXPECT_EQ(outcome.paths, QStringList{package});
            continue;
        }
        EXPECT_FALSE(outcome.result) << "Return went into the folder";
        EXPECT_EQ(QDir(dialog->directory()).absolutePath().toStdString(),
                  c.enteredFolder.toStdString());
        EXPECT_EQ(name->text().toStdString(), "");
        if (!c.canChooseDirectories) {
            dialog->reject();
            continue;
        }
        // Back out, select the folder as a click would, and take it with the button.
        dialog->setDirectory(folder.root);
        dialog->selectFile(plain);
        QPushButton *accept = panel.acceptButton();
        ASSERT_NE(accept, nullptr);
        EXPECT_EQ(accept->text(), QStringLiteral("&Import"));
        accept->click();
        ASSERT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.paths, QStringList{plain});
    }
}

// A panel of the application's own, modal to nothing: the completion comes when it is dismissed.
TEST(OpenPanel, APanelOfItsOwnReportsWhenItIsDismissed)
{
    Folder folder;
    OpenPanel panel(locateOptions(folder.root));
    Outcome outcome;
    panel.begin(outcome.completion());
    QFileDialog *dialog = panel.dialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    dialog->selectFile(folder.path(QStringLiteral("Books.tqlib")));
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.paths, QStringList{folder.path(QStringLiteral("Books.tqlib"))});

    Outcome again;
    panel.begin(again.completion());
    dialog->reject();
    EXPECT_EQ(again.result, 0);
}

namespace {

// The view of the dialog's rows that shows, and the row of `path` in it once its folder was read.
QModelIndex shownRow(QFileDialog *dialog, QAbstractItemView **view, const QString &path)
{
    *view = nullptr;
    for (const QString &name : {u"listView"_s, u"treeView"_s}) {
        auto *candidate = dialog->findChild<QAbstractItemView *>(name);
        if (candidate && candidate->isVisible()) {
            *view = candidate;
        }
    }
    auto *model = qobject_cast<QFileSystemModel *>(dialog->proxyModel()->sourceModel());
    if (!*view || !model) {
        return {};
    }
    return dialog->proxyModel()->mapFromSource(model->index(path));
}

QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

} // namespace

// Every chooser's button says its prompt, whatever Qt does to its own: after a click on a folder
// row, after the completion list of a typed path closes, after a folder was entered. It carries a
// mnemonic that takes what the field names, a typed folder included (Return enters that folder).
// The title says what the panel is for; a panel of folders alone offers no file types.
TEST(OpenPanel, TheButtonAlwaysSaysThePrompt)
{
    Folder folder;
    ShownWindow shown;
    ASSERT_TRUE(shown.exposed);
    const QString plain = folder.path(QStringLiteral("Plain"));
    struct Case
    {
        const char *name;
        bool canChooseFiles;
        bool canChooseDirectories;
        QString prompt; // empty: the default
        QString shown;
    };
    const Case cases[] = {
        {"import", true, true, QStringLiteral("Import"), QStringLiteral("Import")},
        {"folder access", false, true, QStringLiteral("Give Access"),
         QStringLiteral("Give Access")},
        {"folders, default prompt", false, true, QString(), QStringLiteral("Choose")},
        {"files, default prompt", true, false, QString(), QStringLiteral("Open")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenPanel::Options options;
        options.canChooseFiles = c.canChooseFiles;
        options.canChooseDirectories = c.canChooseDirectories;
        options.allowsMultipleSelection = c.canChooseFiles;
        options.directory = folder.root;
        options.prompt = c.prompt;
        OpenPanel panel(options);
        Outcome outcome;
        panel.beginSheetModalForWindow(&shown.window, outcome.completion());
        QFileDialog *dialog = panel.dialog();
        ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
        EXPECT_EQ(dialog->windowTitle(), c.shown);
        auto *fileTypes = dialog->findChild<QWidget *>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(fileTypes, nullptr);
        EXPECT_EQ(fileTypes->isVisible(), c.canChooseFiles);
        QPushButton *accept = panel.acceptButton();
        ASSERT_NE(accept, nullptr);
        EXPECT_TRUE(accept->isVisible());
        const QString title = accept->text();
        EXPECT_EQ(withoutMnemonic(title), c.shown);
        const qsizetype amp = title.indexOf(u'&');
        ASSERT_GE(amp, 0) << "a mnemonic";
        const QChar mnemonic = title.at(amp + 1);
        const auto saysPrompt = [&] { return accept->text() == title && accept->isVisible(); };

        QAbstractItemView *view = nullptr;
        QModelIndex row;
        ASSERT_TRUE(waitUntil([&] {
            row = shownRow(dialog, &view, plain);
            return row.isValid() && !view->visualRect(row).isEmpty();
        }));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->selectedFiles(), QStringList{plain});
        EXPECT_TRUE(saysPrompt()) << "a folder row clicked: " << qPrintable(accept->text());

        // A folder's path typed in, its completion list shown and closed.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, folder.root + u"/Pl"_s);
        QCompleter *completer = name->completer();
        ASSERT_NE(completer, nullptr);
        if (waitUntil([&] { return completer->popup()->isVisible(); }, 2000)) {
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
        }
        QTest::keyClicks(name, u"ain"_s);
        completer->popup()->hide();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saysPrompt()) << "the completion list closed: " << qPrintable(accept->text());

        // The mnemonic takes the typed folder where folders may be chosen, and enters it where
        // they may not.
        QTest::keyClick(name, mnemonic.toLatin1(), Qt::AltModifier);
        if (c.canChooseDirectories) {
            ASSERT_TRUE(waitUntil([&] { return outcome.result.has_value(); }));
            EXPECT_EQ(outcome.result, 1);
            EXPECT_EQ(outcome.paths, QStringList{plain});
            continue;
        }
        // A button pressed by its mnemonic clicks a moment later.
        EXPECT_TRUE(waitUntil([&] { return QDir(dialog->directory()).absolutePath() == plain; }));
        EXPECT_FALSE(outcome.result);
        EXPECT_TRUE(saysPrompt()) << "a folder entered: " << qPrintable(accept->text());
        dialog->reject();
    }
}
