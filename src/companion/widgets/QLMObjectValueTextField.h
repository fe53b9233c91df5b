#pragma once

#include <QLineEdit>
#include <QVariant>

#include <functional>
#include <optional>

// A one-line text field that edits one value of a type, as the type plug-ins hand it to the
// attributes inspector. The value is the Qt property `objectValue` (an invalid QVariant for nil):
// setting it shows the value's text, reading it gives the value of the text now shown. The two
// conversions come from the plug-in; `parse` answers nil for an empty text and nothing
// (std::nullopt) for a text that gives no value of the type. Such a text is not acceptable input
// (hasAcceptableInput() is false, through the field's validator), and objectValue then answers
// the last value that was set, so that a half-typed number never reads as nil and erases values.
//
// Main thread only.
class QLMObjectValueTextField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QLMObjectValueTextField)
    Q_PROPERTY(QVariant objectValue READ objectValue WRITE setObjectValue)

public:
    using Format = std::function<QString(const QVariant &objectValue)>;
    using Parse = std::function<std::optional<QVariant>(const QString &string)>;

    QLMObjectValueTextField(Format format, Parse parse, QWidget *parent = nullptr);
    ~QLMObjectValueTextField() override;

    QVariant objectValue() const;
    void setObjectValue(const QVariant &objectValue);

private:
    Format m_format;
    Parse m_parse;
    QVariant m_objectValue;
};
