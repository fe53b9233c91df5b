#pragma once

#include <QPointer>
#include <QWidgetAction>

class QLabel;
class QLineEdit;
class TVKKvProgressIndicator;
class TVKLibraryToolbarHelper;

// The toolbar item of the filter field: a search field with the label "Filter" under it where
// the toolbar shows labels. It enables itself from its helper's state (validate). Escape in the
// field clears it, as in search fields; in an empty field Escape goes on to the window.
class TVKLibrarySearchToolbarItem final : public QWidgetAction
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibrarySearchToolbarItem)

public:
    // The field's width: wide enough for a few words, narrow enough for the Import item to stay.
    static constexpr int kFieldMinimumWidth = 120;
    static constexpr int kFieldMaximumWidth = 220;

    TVKLibrarySearchToolbarItem(const QString &identifier, TVKLibraryToolbarHelper *toolbarHelper,
                                QObject *parent);
    ~TVKLibrarySearchToolbarItem() override;

    QLineEdit *searchField() const { return m_searchField; }
    QLabel *label() const { return m_label; }
    // Enables the item exactly while the helper's toolbar is enabled; without a helper nothing.
    void validate();
    // The label shows in the icon-and-label and the label-only modes.
    void setLabelShown(bool shown);
    // While the list is searched in the background: a small turning indicator at the field's
    // left end, the text moved right to make room for it.
    void setShowsWorkUnderWay(bool shows);
    bool showsWorkUnderWay() const { return m_workIndicator != nullptr; }
    // Called by the helper as it goes.
    void detachToolbarHelper() { m_toolbarHelper = nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TVKLibraryToolbarHelper *m_toolbarHelper;
    QWidget *m_container = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_label = nullptr;
    TVKKvProgressIndicator *m_workIndicator = nullptr;
};
