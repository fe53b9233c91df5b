#pragma once

#include <QObject>
#include <QPointer>

class QComboBox;
class QWidget;

// The content of a compound row of the smart-list sheet: the mode of one group of conditions.
// Built in place of the interface file "SmartListSheetCompoundView"; its pop-up ("popUpButton")
// holds three items tagged with the modes 0 (all), 1 (any) and 2 (none). Compound rows take no
// part in the Tab loop. Main thread only.
class TVKSmartListSheetCompoundViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetCompoundViewController)

public:
    // initWithMode: — a mode other than 0, 1 and 2 cannot come from a filter in memory; it is
    // shown as 0 with a warning.
    explicit TVKSmartListSheetCompoundViewController(quint64 mode);
    ~TVKSmartListSheetCompoundViewController() override;

    QWidget *view() const { return m_view; }
    QComboBox *popUpButton() const { return m_popUpButton; }
    quint64 mode() const;
    QWidget *keyView() const { return nullptr; }

private:
    QPointer<QWidget> m_view;
    QComboBox *m_popUpButton = nullptr;
};
