#pragma once

#include "platform/NotificationCenter.h"

#include <QLabel>

// The name of an attribute above its field in the attributes inspector: a dark gray, at 70%
// opacity while its window is not the main window, as the labels of an inactive window fade.
// Made from the pane's template by copyLabel(), which keeps the template's font, palette and
// alignment. Each label follows its own window's becoming and resigning main for its whole life.
//
// Main thread only.
class TVKAttributesPaneLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAttributesPaneLabel)

public:
    static constexpr double kInactiveAlpha = 0.7;

    explicit TVKAttributesPaneLabel(QWidget *parent = nullptr);
    ~TVKAttributesPaneLabel() override;

    // A new label with `text` and the template's font, palette, alignment and size policy.
    static TVKAttributesPaneLabel *copyLabel(const TVKAttributesPaneLabel *labelTemplate,
                                             const QString &text, QWidget *parent);

    // Black blended with 30% of calibrated (95, 96, 99); alpha 0.7 in a window that is not main.
    void applyProperTextColor();
    QColor textColor() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    platform::NotificationToken m_obs1;
    platform::NotificationToken m_obs2;
};
