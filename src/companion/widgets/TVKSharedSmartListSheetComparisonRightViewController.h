#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QComboBox;
class QHBoxLayout;
class QWidget;
class TVKAbstractComparisonItemFilter;

namespace platform {
struct Error;
}

// The right-hand editor of one comparison row of the smart-list sheet: the operator and the
// value of one comparison, for the field the row's left-hand pop-up shows. Its view is placed in
// the row by the row itself; it builds a new filter on request (never null), for the left-hand
// key the row gives.
//
// Editors whose key view changes post
// kTVKSharedSmartListSheetComparisonRightViewControllerRequestingKeyViewLoopRefreshNotification
// (SharedNotificationNames.h) with themselves as object, so that the sheet rebuilds its Tab
// order.
//
// Before OK builds any filter it asks each editor to read its fields as they are shown now
// (readValuesWithError): a text that gives no value is refused there, with the field that holds
// it, instead of becoming the last value or none. Main thread only.
class TVKSharedSmartListSheetComparisonRightViewController : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSharedSmartListSheetComparisonRightViewController)

public:
    // The editor and its view belong to `parent` (may be null) until the row takes the view.
    explicit TVKSharedSmartListSheetComparisonRightViewController(QWidget *parent = nullptr);
    ~TVKSharedSmartListSheetComparisonRightViewController() override;

    QWidget *view() const { return m_view; }
    // The view that takes part in the sheet's Tab loop, or null.
    virtual QWidget *keyView() const { return nullptr; }

    // comparisonItemFilterUsingLeftHandSideRepresentedObject: — a new filter with `key` as its
    // left-hand side and the editor's operator and value.
    virtual std::shared_ptr<TVKAbstractComparisonItemFilter>
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const = 0;

    // False, with the field in `field` and the reason in `error` (both may be null), when a
    // field shows a text that gives no value; true otherwise (an empty field is no value).
    virtual bool readValuesWithError(QWidget **field, platform::Error *error) const;

    // `typed` without the characters that a property list cannot hold (control characters
    // other than tab, line feed and carriage return, unpaired surrogates, non-characters): what
    // a smart list stores must be written to sidebar-items.plist and read back.
    static QString propertyListString(const QString &typed);

protected:
    // The view's row layout, for the subclasses' controls.
    QHBoxLayout *layout() const { return m_layout; }
    void postKeyViewLoopRefresh();
    // A pop-up with `titles` whose items carry the tags 0, 1, ... as their data.
    static QComboBox *makeTaggedPopUpButton(const QStringList &titles, const QString &objectName,
                                            QWidget *parent);
    // Selects the item tagged `tag`; an unknown tag selects tag 0 with a warning.
    static void selectTag(QComboBox *popUpButton, quint64 tag);
    // The selected item's tag (0 when none is selected).
    static quint64 selectedTag(const QComboBox *popUpButton);

private:
    QPointer<QWidget> m_view;
    QHBoxLayout *m_layout = nullptr;
};
