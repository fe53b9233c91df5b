/*
 * Runs a file chooser whose rules are the panel's own, on top of Qt's widget file dialog. The
 * proxy model greys out rows by isEnabledPath; accepting the dialog, or entering a package, goes
 * through confirm, which checks the choice, asks the validate hook and stores the result in
 * m_urls. The three ways to show the panel clear m_urls first, and it is filled only by a choice
 * that passed. Return in the name field is caught in eventFilter, so that a typed folder is opened
 * rather than chosen.
 */
#include "platform/widgets/OpenPanel.h"

#include "platform/Alert.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/widgets/Sheet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace platform::widgets {

// Written by validateError and read by showValidateError, so both must use the same key.
const QString OpenPanel::kRecoverySuggestionKey = QStringLiteral("NSLocalizedRecoverySuggestion");

// Builds an error for a validate hook to hand back: the message becomes the alert's main text and
// the suggestion its smaller text.
platform::Error OpenPanel::validateError(const QString &message, const QString &recoverySuggestion)
{
    platform::Error error;
    error.code = 0;
    error.message = message;
    error.userInfo.insert(kRecoverySuggestionKey, recoverySuggestion);
    return error;
}

namespace {

// Shows the rows that the panel's rules refuse as disabled and unselectable. The rules may ask
// the should-enable hook, which may look at the file system, so answers are kept until the panel
// enters another folder.
class EnabledRowsProxyModel final : public QSortFilterProxyModel
{
public:
    EnabledRowsProxyModel(const OpenPanel *panel, QObject *parent)
        : QSortFilterProxyModel(parent), m_panel(panel)
    {
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
        const auto *model = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!index.isValid() || !model || !m_panel) {
            return flags;
        }
        const QString path = model->filePath(mapToSource(index));
        auto found = m_enabled.constFind(path);
        // The view asks for flags over and over, so each path goes through the panel's rules once
        // and is answered from the hash until forget().
        if (found == m_enabled.constEnd()) {
            found = m_enabled.insert(path, m_panel->isEnabledPath(path));
        }
        if (!*found) {
            flags &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        return flags;
    }

    // Sends no change signal; new answers show when the view next asks for a row's flags.
    void forget() { m_enabled.clear(); }

private:
    QPointer<const OpenPanel> m_panel;
    mutable QHash<QString, bool> m_enabled;
};

// Puts `widget` in a new first row of the dialog's grid, above everything else.
void insertAboveEverything(QFileDialog *dialog, QWidget *widget)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    if (!grid) {
        return;
    }
    struct Placed
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    // Runs from the end because takeAt() shifts the later indexes down. The position is read
    // before the item is taken, as the grid forgets it afterwards.
    for (int i = grid->count() - 1; i >= 0; --i) {
        Placed entry{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(i, &entry.row, &entry.column, &entry.rowSpan, &entry.columnSpan);
        entry.item = grid->takeAt(i);
        placed.append(entry);
    }
    const int columns = std::max(1, grid->columnCount());
    for (const Placed &entry : std::as_const(placed)) {
        // Everything moves down one row: an item at row 0, column 2 goes to row 1, column 2, which
        // leaves row 0 free for the widget.
        grid->addItem(entry.item, entry.row + 1, entry.column, entry.rowSpan, entry.columnSpan);
    }
    grid->addWidget(widget, 0, 0, 1, columns);
}

} // namespace

// The dialog: its OK goes through the panel's rules and hooks.
class OpenPanelDialog final : public QFileDialog
{
public:
    explicit OpenPanelDialog(OpenPanel *panel) : m_panel(panel) { }

    // When confirm answers false the dialog stays open; by then it may have entered a folder,
    // beeped or put up an alert.
    void accept() override
    {
        if (m_panel && m_panel->confirm(m_panel->chosenInDialog(), directory().absolutePath())) {
            // Past QFileDialog::accept(), which would open a chosen folder rather than choose it:
            // the panel's rules have decided. NOLINTNEXTLINE(bugprone-parent-virtual-call)
            QDialog::accept();
        }
    }

    // A package entered by a double click (or through the folder list): back to its folder, and
    // chosen as the file it stands for.
    void chooseInsteadOfEntering(const QString &package)
    {
        const QString folder = QFileInfo(package).absolutePath();
        setDirectory(folder);
        selectFile(package);
        const QPointer<OpenPanelDialog> guard(this);
        // Waits for the next turn of the event loop, when the handling of the entered folder is
        // over. The panel may be closed or gone by then, so that is tested again. A disabled
        // package fails isEnabledPath and is left unchosen, without the beep or alert that confirm
        // would give.
        QTimer::singleShot(0, this, [guard, package, folder] {
            if (guard && guard->m_panel && guard->isVisible()
                && guard->m_panel->isEnabledPath(package)
                && guard->m_panel->confirm({package}, folder)) {
                guard->QDialog::accept();
            }
        });
    }

private:
    QPointer<OpenPanel> m_panel;
};

OpenPanel::OpenPanel(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    // Has no parent widget, so the panel's destructor deletes it.
    auto *dialog = new OpenPanelDialog(this);
    m_dialog = dialog;
    dialog->setObjectName(QStringLiteral("OpenPanel"));
    // The panel looks up child widgets by name and sets a proxy model, and a native dialog offers
    // neither.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::DontResolveSymlinks, !m_options.resolvesAliases);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Files mode in every case: the panel itself decides what a selected folder means.
    dialog->setFileMode(m_options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
    dialog->setDirectory(m_options.directory.isEmpty() ? QDir::homePath() : m_options.directory);
    dialog->setLabelText(QFileDialog::Accept, prompt());
    // What may be chosen is the panel's own rule (the rows it disables); the filter only names it.
    if (!m_options.allowedFileTypes.isEmpty()) {
        dialog->setOption(QFileDialog::HideNameFilterDetails, true);
        // For the types txt and md the filter reads "Files of the types txt, md (*)". The star
        // lets every file through, and hiding the details keeps it out of sight.
        dialog->setNameFilter(u"Files of the types "_s
                              + m_options.allowedFileTypes.join(QStringLiteral(", ")) + u" (*)"_s);
    }
    if (!m_options.message.isEmpty()) {
        auto *label = new QLabel(m_options.message, dialog);
        label->setObjectName(QStringLiteral("openPanelMessage"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        insertAboveEverything(dialog, label);
    }
    auto *proxy = new EnabledRowsProxyModel(this, dialog);
    dialog->setProxyModel(proxy);
    connect(dialog, &QFileDialog::directoryEntered, this,
            [this, dialog, proxy](const QString &path) {
                proxy->forget();
                // A directory that may not be entered is a package, which is to be treated like a
                // file.
                if (FileSystem::isDirectory(path) && !isEnterableFolder(path)) {
                    dialog->chooseInsteadOfEntering(Paths::standardizedPath(path));
                }
            });
    connect(dialog, &QDialog::finished, this, [this](int code) {
        // Emptied before the call, so that a completion runs once and may itself call begin() with
        // a new one. For a sheet or runModal() nothing is stored here, and their results go back
        // another way.
        if (std::function<void(int, const QStringList &)> completion
            = std::exchange(m_completion, {})) {
            const bool ok = code == QDialog::Accepted;
            completion(ok ? 1 : 0, ok ? m_urls : QStringList());
        }
    });
    if (auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        fileName->installEventFilter(this);
        // While the completion list shows, it gets the keys and hands them to the field past its
        // filters: Return there is caught on the list.
        if (QCompleter *completer = fileName->completer()) {
            completer->popup()->installEventFilter(this);
        }
    }
    if (!m_options.canChooseFiles) {
        // Only folders are chosen: a list of file types would offer a choice that is none.
        for (const QString &name : {u"fileTypeCombo"_s, u"fileTypeLabel"_s}) {
            if (auto *widget = dialog->findChild<QWidget *>(name)) {
                widget->hide();
            }
        }
    }
    // Comes after the message label is in place, because the button's mnemonic is picked against
    // the labels and buttons the dialog already has.
    installAcceptButton();
    dialog->setWindowTitle(m_options.title.isEmpty() ? prompt() : m_options.title);
}

// Puts the panel's own accept button in the box and keeps Qt's there, hidden, as the source of the
// enabled state. If the box or its Open button is not found, Qt's button stays in use and
// acceptButton() gives null.
void OpenPanel::installAcceptButton()
{
    auto *buttons = m_dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s);
    QPushButton *qtButton = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!qtButton) {
        return;
    }
    // Must be set before promptWithMnemonic() runs, which leaves this button's letter out of the
    // taken ones.
    m_qtAcceptButton = qtButton;
    auto *button = new QPushButton(promptWithMnemonic(), buttons);
    button->setObjectName(u"acceptButton"_s);
    m_acceptButton = button;
    // The accept role makes the box's accepted(), which Qt's dialog answers with accept(); the
    // box shows every button it lays out, so Qt's is hidden after, and again whenever it is shown.
    buttons->addButton(button, QDialogButtonBox::AcceptRole);
    // Qt's button gives up both default roles, so that Return presses the panel's button and not
    // the hidden one.
    qtButton->setAutoDefault(false);
    qtButton->setDefault(false);
    button->setDefault(true);
    qtButton->hide();
    qtButton->installEventFilter(this);
    // This attribute tells that the button was itself disabled. isEnabled() would also be false
    // when only a parent is disabled, which says nothing about the choice.
    button->setEnabled(!qtButton->testAttribute(Qt::WA_ForceDisabled));
}

QPushButton *OpenPanel::acceptButton() const
{
    return qobject_cast<QPushButton *>(m_acceptButton.data());
}

// The one existing path that the name field spells out, or an empty string. In the folder
// /home/u/docs the text ../a.txt gives /home/u/a.txt, if that file exists.
QString OpenPanel::typedPath() const
{
    const auto *fileName
        = m_dialog ? m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    QString text = fileName ? fileName->text() : QString();
    // Several names are quoted; those are the dialog's to read.
    if (text.trimmed().isEmpty() || text.contains(u'"')) {
        return {};
    }
    // Only the user's own home is expanded; a name such as ~other is read as an ordinary name in
    // the folder shown.
    if (text == u"~"_s || text.startsWith(u"~/"_s)) {
        text.replace(0, 1, QDir::homePath());
    }
    const QString path = QDir::cleanPath(QDir(m_dialog->directory()).absoluteFilePath(text));
    return FileSystem::exists(path) ? path : QString();
}

// Does not ask whether the files exist, unlike typedPath: a wrong name stays in the list, and
// confirm then refuses the whole choice instead of dropping it unnoticed.
QStringList OpenPanel::quotedPaths() const
{
    const auto *fileName
        = m_dialog ? m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
    const QString text = fileName ? fileName->text() : QString();
    if (!text.contains(u'"')) {
        return {};
    }
    // "a" "b" "c": every odd piece between the quotes is a name, as the dialog itself reads them.
    const QStringList pieces = text.split(u'"');
    const QDir shown(m_dialog->directory());
    QStringList paths;
    // The text "a" "b" splits into five pieces: empty, a, a space, b, empty. Names therefore stand
    // at 1 and 3.
    for (qsizetype i = 1; i < pieces.size(); i += 2) {
        QString name = pieces.at(i);
        // An empty pair of quotes would otherwise resolve to the folder shown.
        if (name.isEmpty()) {
            continue;
        }
        if (name == u"~"_s || name.startsWith(u"~/"_s)) {
            name.replace(0, 1, QDir::homePath());
        }
        paths.append(QDir::cleanPath(shown.absoluteFilePath(name)));
    }
    return paths;
}

// Quoted names come first. Next comes the typed path, if the selection holds nothing but it and
// folders above it. In every other case the dialog's own selection stands.
QStringList OpenPanel::chosenInDialog() const
{
    if (!m_dialog) {
        return {};
    }
    // The names typed in are the choice: the rows that Qt selects as they are typed do not follow
    // them behind the proxy model of the enabled rows (it selects and takes back rows keystroke by
    // keystroke), and its selection wins over the field: "a" "b" "c" was taken as "b" alone.
    if (QStringList quoted = quotedPaths(); !quoted.isEmpty()) {
        return quoted;
    }
    const QStringList selected = m_dialog->selectedFiles();
    const QString typed = typedPath();
    // Stays true while each selected path is the typed one or a folder on the way to it. With
    // /home/u/docs typed, a selection of /home/u and /home/u/docs comes down to the typed path;
    // with /home/u/pics selected as well, the whole selection is kept.
    bool onlyOnTheWay = !typed.isEmpty();
    bool typedIsSelected = false;
    for (const QString &path : selected) {
        const QString clean = QDir::cleanPath(path);
        typedIsSelected = typedIsSelected || clean == typed;
        // The slash keeps /home/u/doc from passing as a folder above /home/u/docs. The root
        // already ends in one, and a second would match nothing.
        onlyOnTheWay = onlyOnTheWay
            && (clean == typed || typed.startsWith(clean.endsWith(u'/') ? clean : clean + u'/'));
    }
    return onlyOnTheWay && typedIsSelected ? QStringList{typed} : selected;
}

QString OpenPanel::prompt() const
{
    if (!m_options.prompt.isEmpty()) {
        return m_options.prompt;
    }
    return m_options.canChooseDirectories ? u"Choose"_s : u"Open"_s;
}

// Marks a letter that no label or other button in the dialog uses, so that Alt with it reaches
// this button alone. A prompt that brings its own "&" is used as it is. With c and h taken,
// "Choose" becomes "Ch&oose".
QString OpenPanel::promptWithMnemonic() const
{
    const QString text = prompt();
    if (text.contains(u'&')) {
        return text;
    }
    QSet<QChar> taken;
    const auto takeMnemonicOf = [&taken](const QString &title) {
        // Steps by two so that "&&", a literal ampersand, is passed over whole: "Save && E&xit"
        // takes only the x.
        for (qsizetype i = title.indexOf(u'&'); i >= 0 && i + 1 < title.size();
             i = title.indexOf(u'&', i + 2)) {
            if (title.at(i + 1) != u'&') {
                taken.insert(title.at(i + 1).toLower());
            }
        }
    };
    for (const QLabel *label : m_dialog->findChildren<QLabel *>()) {
        takeMnemonicOf(label->text());
    }
    for (const QAbstractButton *button : m_dialog->findChildren<QAbstractButton *>()) {
        if (button != m_qtAcceptButton) {
            takeMnemonicOf(button->text());
        }
    }
    const auto isFree
        = [&taken](QChar c) { return c.isLetterOrNumber() && !taken.contains(c.toLower()); };
    qsizetype at = -1;
    // The first free letter at the start of a word is preferred; the second loop settles for any
    // free letter and does nothing if one was found here.
    for (qsizetype i = 0; i < text.size() && at < 0; ++i) {
        if ((i == 0 || text.at(i - 1).isSpace()) && isFree(text.at(i))) {
            at = i;
        }
    }
    for (qsizetype i = 0; i < text.size() && at < 0; ++i) {
        if (isFree(text.at(i))) {
            at = i;
        }
    }
    // With every letter taken the text goes out without a mnemonic.
    return at < 0 ? text : QString(text.left(at) + u'&' + text.mid(at));
}

// Serves two kinds of watched object. Events of Qt's hidden accept button keep the panel's button
// in step with it; key presses come from the name field or its completion list, where Return on a
// typed folder opens that folder.
bool OpenPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_qtAcceptButton && m_qtAcceptButton) {
        if (event->type() == QEvent::EnabledChange && m_acceptButton) {
            m_acceptButton->setEnabled(!m_qtAcceptButton->testAttribute(Qt::WA_ForceDisabled));
        } else if (event->type() == QEvent::ShowToParent) {
            // Shown again by the button box or the dialog, Qt's button would stand beside the
            // panel's.
            m_qtAcceptButton->hide();
        }
        return QObject::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || !m_dialog) {
        return QObject::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent *>(event)->key();
    auto *fileName = m_dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !fileName
        || fileName->text().trimmed().isEmpty()) {
        return QObject::eventFilter(watched, event);
    }
    const QStringList chosen = chosenInDialog();
    const QString typed = typedPath();
    // The key is taken over only when the whole choice is one typed folder that may be entered.
    // Files, packages, several names and paths that do not exist go on to the normal handling.
    if (typed.isEmpty() || chosen != QStringList{typed} || !isEnterableFolder(typed)) {
        return QObject::eventFilter(watched, event);
    }
    // The event may come from the completion list, which would otherwise stay open over the new
    // folder's contents.
    if (auto *list = qobject_cast<QWidget *>(watched); list && list != fileName) {
        list->hide();
    }
    m_dialog->setDirectory(typed);
    // A name left in the field would be read against the new folder at the next accept.
    fileName->clear();
    // Consumes the key, so that the same Return does not go on to accept the dialog.
    return true;
}

OpenPanel::~OpenPanel()
{
    delete m_dialog.data();
}

void OpenPanel::setShouldEnableUrl(std::function<bool(const QString &path)> hook)
{
    m_shouldEnableUrl = std::move(hook);
    // Answers kept from the former hook would go on deciding which rows are enabled.
    if (m_dialog) {
        // The proxy class has no Q_OBJECT macro, so qobject_cast cannot find it.
        if (auto *proxy = dynamic_cast<EnabledRowsProxyModel *>(m_dialog->proxyModel())) {
            proxy->forget();
        }
    }
}

// confirm calls the hook with a standardized path. When it returns false the panel stays open, and
// the error is shown if it has a message.
void OpenPanel::setValidateUrl(
    std::function<bool(const QString &path, platform::Error *error)> hook)
{
    m_validateUrl = std::move(hook);
}

QFileDialog *OpenPanel::dialog() const
{
    return m_dialog.data();
}

// Packages are told by their extension. Unless the options treat them as directories, they count
// as files here and in every rule built on this.
bool OpenPanel::isEnterableFolder(const QString &path) const
{
    return FileSystem::isDirectory(path)
        && (m_options.treatsPackagesAsDirectories || !FileSystem::hasPackageExtension(path));
}

// The hook is asked first and can refuse anything, folders included. Other folders stay enabled
// even where only files may be chosen, since they must be open to browsing. With txt as the only
// allowed type, a.txt and plain folders are enabled and a.md is not; a package is judged by its
// extension, like a file.
bool OpenPanel::isEnabledPath(const QString &path) const
{
    if (m_shouldEnableUrl && !m_shouldEnableUrl(path)) {
        return false;
    }
    if (isEnterableFolder(path)) {
        return true;
    }
    if (!m_options.canChooseFiles) {
        return false;
    }
    return m_options.allowedFileTypes.isEmpty()
        || m_options.allowedFileTypes.contains(FileSystem::pathExtension(path));
}

// Decides whether the dialog may close with this choice. The steps go from what was picked,
// through the count and the rules for each path, to the validate hook, and true is returned only
// after m_urls is set. One refused path refuses the whole choice.
bool OpenPanel::confirm(const QStringList &selected, const QString &currentFolder)
{
    QStringList chosen = selected;
    // With nothing selected, a panel that chooses folders takes the folder it is showing; one that
    // chooses files only does nothing.
    if (chosen.isEmpty()) {
        if (!m_options.canChooseDirectories) {
            return false;
        }
        chosen.append(currentFolder);
    }
    // In a panel for files only, accepting a single folder means going into it, so this is
    // answered without a beep.
    if (chosen.size() == 1 && isEnterableFolder(chosen.constFirst())
        && !m_options.canChooseDirectories) {
        if (m_dialog) {
            m_dialog->setDirectory(chosen.constFirst());
        }
        return false;
    }
    if (!m_options.allowsMultipleSelection && chosen.size() > 1) {
        QApplication::beep();
        return false;
    }
    for (const QString &path : std::as_const(chosen)) {
        const bool folder = isEnterableFolder(path);
        if (!FileSystem::exists(path) || !isEnabledPath(path)
            || (folder && !m_options.canChooseDirectories)) {
            // A place shown disabled can still be typed in or entered: the validate hook may say
            // why it is refused.
            platform::Error why;
            // Here the hook is asked only for an explanation. Even if it accepts the path, the
            // choice is still refused, with a beep.
            if (FileSystem::exists(path) && m_validateUrl
                && !m_validateUrl(Paths::standardizedPath(path), &why) && !why.message.isEmpty()) {
                showValidateError(why);
            } else {
                QApplication::beep();
            }
            return false;
        }
    }
    QStringList urls;
    for (const QString &path : std::as_const(chosen)) {
        QString url = Paths::standardizedPath(path);
        if (m_options.resolvesAliases) {
            const QFileInfo info(url);
            // A link whose target is missing has an empty canonical path; the path of the link
            // itself is then kept.
            if (info.isSymLink() && !info.canonicalFilePath().isEmpty()) {
                url = Paths::standardizedPath(info.canonicalFilePath());
            }
        }
        urls.append(url);
    }
    if (m_validateUrl) {
        // Holds the complete set while the hooks run one path at a time, and is emptied on both
        // ways out.
        m_urlsBeingConfirmed = urls;
        for (const QString &url : std::as_const(urls)) {
            platform::Error error;
            if (!m_validateUrl(url, &error)) {
                m_urlsBeingConfirmed.clear();
                showValidateError(error);
                return false;
            }
        }
        m_urlsBeingConfirmed.clear();
    }
    // Stored only now, so a refused attempt leaves no paths behind for a completion to report.
    m_urls = urls;
    return true;
}

void OpenPanel::showValidateError(const platform::Error &error)
{
    // A hook may refuse without a message; the panel then stays open with no alert.
    if (error.message.isEmpty() || !m_dialog) {
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = error.message;
    alert.informativeText = error.userInfo.value(kRecoverySuggestionKey).toString();
    alert.buttonTitles = {QStringLiteral("OK")};
    // On the panel, which stays open behind it.
    platform::Alerts::beginSheet(alert, m_dialog.data(), [](int) {});
}

void OpenPanel::beginSheetModalForWindow(
    QWidget *window, std::function<void(int result, const QStringList &paths)> completion)
{
    // Paths from an earlier run must not be reported if this one is cancelled.
    m_urls.clear();
    const QPointer<OpenPanel> guard(this);
    Sheet::begin(window, m_dialog, [guard, completion = std::move(completion)](int code) {
        // The panel may be destroyed before the sheet ends. The completion is then still called,
        // with 0 and no paths, as for a cancel.
        const bool ok = code == QDialog::Accepted && guard;
        if (completion) {
            completion(ok ? 1 : 0, ok ? guard->m_urls : QStringList());
        }
    });
}

// Returns at once. The completion is kept in m_completion and called by the handler of the
// dialog's finished signal, which the constructor connected.
void OpenPanel::begin(std::function<void(int result, const QStringList &paths)> completion)
{
    m_urls.clear();
    if (!m_dialog) {
        return;
    }
    m_completion = std::move(completion);
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

// Blocks until the dialog closes and returns 1 for an accepted choice or 0 otherwise. No
// completion takes part: the accepted paths remain in m_urls.
int OpenPanel::runModal()
{
    m_urls.clear();
    return m_dialog && m_dialog->exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace platform::widgets
