#pragma once

#include <QObject>

class QLineEdit;

// The name field's delegate: a refused edit beeps.
class TVKLibraryNameTextFieldDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryNameTextFieldDelegate)

public:
    // A child of `textField`.
    explicit TVKLibraryNameTextFieldDelegate(QLineEdit *textField);
    ~TVKLibraryNameTextFieldDelegate() override;

    void controlDidFailToValidatePartialString();
};
