/*
 * Beeps when the line edit turns down input, which would otherwise leave the text unchanged
 * without a sign; as a child of the field it goes with it.
 */
#include "library/name/TVKLibraryNameTextFieldDelegate.h"

#include "platform/Alert.h"

#include <QLineEdit>

TVKLibraryNameTextFieldDelegate::TVKLibraryNameTextFieldDelegate(QLineEdit *textField)
    : QObject(textField)
{
    connect(textField, &QLineEdit::inputRejected, this,
            &TVKLibraryNameTextFieldDelegate::controlDidFailToValidatePartialString);
}

TVKLibraryNameTextFieldDelegate::~TVKLibraryNameTextFieldDelegate() = default;

void TVKLibraryNameTextFieldDelegate::controlDidFailToValidatePartialString()
{
    platform::Alerts::beep();
}
