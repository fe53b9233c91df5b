/*
 * Builds the migration notice as a dialog in code and ties its Dismiss button to the checkbox, so
 * that ticking enables the button and unticking disables it again. The dialog starts without a
 * parent and belongs to this controller. Once a library window has taken it as its sheet, a click
 * on Dismiss ends the sheet through that parent, and the destructor leaves the deletion to the
 * event loop.
 */
#include "library/window/TVKLibraryMigratedWindowController.h"

#include "platform/widgets/Sheet.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The notice must be read: Escape and the window manager's close box (both reject()) leave it up,
// and it ends only through its Dismiss button.
class MigratedNoticeWindow final : public QDialog
{
public:
    void reject() override { }
};

} // namespace

TVKLibraryMigratedWindowController::TVKLibraryMigratedWindowController()
{
    auto *window = new MigratedNoticeWindow;
    m_window = window;
    window->setObjectName(u"LibraryMigratedWindow"_s);
    window->setWindowTitle(u"Library Migrated"_s);

    auto *title = new QLabel(u"This library was made from your earlier data"_s, window);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *text = new QLabel(
        u"Tamsel has copied the items, lists and attribute values of its previous version into "
        u"this new library. Please look through the library before you rely on it: items whose "
        u"files could not be found are marked as missing, and the data of the previous version "
        u"was left as it was."_s,
        window);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);

    m_checkbox = new QCheckBox(u"I have carefully read this notice"_s, window);
    m_checkbox->setObjectName(u"iHaveCarefullyReadCheckbox"_s);
    m_dismissButton = new QPushButton(u"Dismiss"_s, window);
    m_dismissButton->setObjectName(u"dismissButton"_s);
    m_dismissButton->setEnabled(false);
    m_dismissButton->setDefault(true);
    // With this controller as context, Qt drops both connections when either end is destroyed, so
    // a dialog that outlives the controller cannot call into it.
    connect(m_checkbox, &QCheckBox::toggled, this,
            [this](bool checked) { iHaveCarefullyReadCheckbox(checked); });
    connect(m_dismissButton, &QPushButton::clicked, this, [this] { dismissButton(); });

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(8);
    layout->addWidget(m_checkbox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_dismissButton);
    layout->addLayout(buttons);
    // The width comes before the text's height: 440 less the side margins of 20 each leaves 400
    // for the wrapped lines.
    window->setFixedWidth(440);
    // The wrapped text's height follows from the width left inside the margins.
    text->setMinimumHeight(text->heightForWidth(440 - 40));
    window->adjustSize();
}

TVKLibraryMigratedWindowController::~TVKLibraryMigratedWindowController()
{
    // If the parent has already destroyed the dialog, the QPointer is null and neither branch
    // runs. A dialog with a parent is hidden at once but deleted later, so that a handler of it
    // still on the stack can return.
    if (m_window && !m_window->parent()) {
        delete m_window.data();
    } else if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }
}

void TVKLibraryMigratedWindowController::iHaveCarefullyReadCheckbox(bool checked)
{
    m_dismissButton->setEnabled(checked);
}

void TVKLibraryMigratedWindowController::dismissButton()
{
    // Without a parent widget there is no sheet to end, and the click does nothing.
    if (m_window && m_window->parentWidget()) {
        platform::widgets::Sheet::end(m_window->parentWidget(), 0);
    }
}
