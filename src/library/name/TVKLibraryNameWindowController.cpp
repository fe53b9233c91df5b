/*
 * Builds the dialog that asks for a library's name and reports what the user does in it, without
 * saving or closing anything itself. Each edit that the validator lets through is trimmed by
 * name(), switches the confirm button on or off and is posted as a tentative name. The buttons
 * only post as well, so the dialog stays up until a listener ends it.
 */
#include "library/name/TVKLibraryNameWindowController.h"

#include "library/name/TVKLibraryNameTextFieldDelegate.h"
#include "library/name/TVKLibraryNameTextFieldFormatter.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TVKLibraryNameWindowController::TVKLibraryNameWindowController(const QString &libraryName,
                                                               bool newLibrary, QWidget *parent)
    : QDialog(parent), m_newLibrary(newLibrary)
{
    setObjectName(u"LibraryNameWindow"_s);
    setWindowTitle(newLibrary ? u"New Library"_s : u"Rename Library"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(8);
    auto *prompt = new QLabel(u"Library name:"_s, this);
    prompt->setObjectName(u"promptLabel"_s);
    layout->addWidget(prompt);
    m_textField = new QLineEdit(this);
    m_textField->setObjectName(u"textField"_s);
    m_textField->setMinimumWidth(300);
    m_textField->setValidator(new TVKLibraryNameTextFieldFormatter(m_textField));
    // Not kept in a variable, as the delegate makes itself a child of the field and is deleted
    // with it.
    new TVKLibraryNameTextFieldDelegate(m_textField);
    layout->addWidget(m_textField);
    layout->addSpacing(6);

    auto *buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    // An auto-default button becomes the default one when it gets the focus, and Enter would then
    // cancel.
    m_cancelButton->setAutoDefault(false);
    m_createOrChangeButton
        = buttons->addButton(newLibrary ? u"Create"_s : u"Change"_s, QDialogButtonBox::AcceptRole);
    m_createOrChangeButton->setObjectName(u"createOrChangeButton"_s);
    m_createOrChangeButton->setDefault(true);
    layout->addWidget(buttons);
    // The buttons report; the observer ends the sheet.
    disconnect(buttons, nullptr, this, nullptr);
    connect(m_cancelButton, &QPushButton::clicked, this,
            &TVKLibraryNameWindowController::cancelButtonClicked);
    connect(m_createOrChangeButton, &QPushButton::clicked, this,
            &TVKLibraryNameWindowController::createOrChangeButtonClicked);

    QLM_ASSERT(m_textField, u"text field expected"_s);
    m_textField->setText(libraryName);
    // Typing replaces the proposed name.
    m_textField->selectAll();
    // Set by hand because textChanged is connected only below, after the proposed name is in the
    // field. That order also keeps the proposed name from being posted as if it had been typed.
    m_createOrChangeButton->setEnabled(!name().isEmpty());
    connect(m_textField, &QLineEdit::textChanged, this, [this] { textDidChange(); });
}

TVKLibraryNameWindowController::~TVKLibraryNameWindowController() = default;

QString TVKLibraryNameWindowController::name() const
{
    return TVKLibraryNameTextFieldFormatter::objectValue(m_textField->text());
}

void TVKLibraryNameWindowController::textDidChange()
{
    // A text of blanks alone trims to nothing and disables the button, yet the change is still
    // posted. The flag goes along because the observer retitles the window only for a new library.
    const QString value = name();
    m_createOrChangeButton->setEnabled(!value.isEmpty());
    platform::NotificationCenter::defaultCenter()->post(
        kTVKLibraryNameWindowControllerTentativeNameChangedNotification,
        static_cast<QObject *>(this), {{u"name"_s, value}, {u"newLibrary"_s, m_newLibrary}});
}

void TVKLibraryNameWindowController::cancelButtonClicked()
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKLibraryNameWindowControllerCancelButtonClickedNotification,
        static_cast<QObject *>(this), {{u"newLibrary"_s, m_newLibrary}});
}

void TVKLibraryNameWindowController::createOrChangeButtonClicked()
{
    // A disabled button sends no click, but the method can also be called directly; the test keeps
    // an empty name from being posted then.
    if (!m_createOrChangeButton->isEnabled()) {
        return;
    }
    // The choice of notification tells creating from renaming, so no newLibrary flag is sent with
    // it.
    platform::NotificationCenter::defaultCenter()->post(
        m_newLibrary ? kTVKLibraryNameWindowControllerCreateButtonClickedNotification
                     : kTVKLibraryNameWindowControllerChangeButtonClickedNotification,
        static_cast<QObject *>(this), {{u"name"_s, name()}});
}

void TVKLibraryNameWindowController::reject()
{
    // QDialog brings Escape and the closing of the window here. The base reject() is not called,
    // as it would hide the dialog and finish it before the observer could end the sheet with its
    // own code.
    cancelButtonClicked();
}
