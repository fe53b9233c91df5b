#pragma once

#include "sheets/smartlist/TVKSmartListSheetAttributes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QComboBox;
class QWidget;
class TVKAbstractComparisonItemFilter;
class TVKInnerLibraryViewControllerInterface;
class TVKSharedSmartListSheetComparisonRightViewController;

namespace platform {
struct Error;
}

// Posted (object: the content) when a comparison row's right-hand editor was replaced.
extern const QString
    kTVKSmartListSheetComparisonViewControllerRequestingKeyViewLoopRefreshNotification;

// The content of a comparison row of the smart-list sheet: the left-hand field ("popUpButton":
// the item fields, then the library's attributes sorted by name, each item's represented object
// its key) and the right-hand editor for it in "rightBox". Built in place of the interface file
// "SmartListSheetComparisonView".
//
// Editors by key: a text editor for the name, file name and path, a date editor for the three
// dates, a size editor for the size, the type editor (TVKSmartListSheetTypeComparisonRightView
// Controller, with the library's type groups sorted by name, none in extensions mode) for the
// type, and for an attribute the editor its type plug-in gives. A stored filter of another class
// than the key's shows that key's default editor. A comparison on an attribute whose plug-in
// gives no editor is shown read-only and yields a copy of its filter.
//
// A comparison on an attribute that is gone (or on any attribute when attributes.plist could not
// be read) shows a disabled "Unknown Attribute" with a separator atop the pop-up and no editor,
// until another field is chosen: the sheet refuses OK while such a row is left, rather than
// storing a condition that would mean something else. Main thread only.
class TVKSmartListSheetComparisonViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetComparisonViewController)

public:
    // initWithComparisonItemFilter:innerLibraryViewController: — `attributes` are the sheet's
    // (read once per sheet).
    TVKSmartListSheetComparisonViewController(
        std::shared_ptr<TVKAbstractComparisonItemFilter> comparisonItemFilter,
        TVKInnerLibraryViewControllerInterface *innerLibraryViewController,
        std::shared_ptr<const TVKSmartListSheetAttributes> attributes);
    ~TVKSmartListSheetComparisonViewController() override;

    QWidget *view() const { return m_view; }
    QComboBox *popUpButton() const { return m_popUpButton; }
    QWidget *rightBox() const { return m_rightBox; }
    TVKSharedSmartListSheetComparisonRightViewController *
    currentViewControllerOfRightBoxView() const;
    // The editor's key view, or null.
    QWidget *keyView() const;
    // The key of the selected field; empty while "Unknown Attribute" is selected.
    QString selectedKey() const { return m_selectedKey; }
    bool showsUnknownAttribute() const { return m_showsUnknownAttribute; }

    // A new filter from what the row shows; null while "Unknown Attribute" is selected.
    std::shared_ptr<TVKAbstractComparisonItemFilter> comparisonItemFilter() const;
    // The editor's readValuesWithError; true without an editor.
    bool readValuesWithError(QWidget **field, platform::Error *error) const;

    // The left-hand pop-up's action: another field gets a fresh editor; the same one keeps it.
    void menuItemSelected();

    // The item keys offered before the attributes, in order.
    static const QStringList &builtInKeys();

private:
    void fillPopUpButton();
    void setProperRightBoxViewBasedOnSelectedPopUpButtonMenuItemUsingComparisonItemFilter(
        const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter);
    TVKSharedSmartListSheetComparisonRightViewController *
    attributeEditor(const TVKSmartListSheetAttributes::Attribute &attribute,
                    const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter);
    void setEditor(TVKSharedSmartListSheetComparisonRightViewController *editor);

    QPointer<TVKInnerLibraryViewControllerInterface> m_innerLibraryViewController;
    std::shared_ptr<const TVKSmartListSheetAttributes> m_attributes;
    QPointer<QWidget> m_view;
    QComboBox *m_popUpButton = nullptr;
    QWidget *m_rightBox = nullptr;
    QPointer<TVKSharedSmartListSheetComparisonRightViewController> m_editor;
    QString m_selectedKey;
    bool m_showsUnknownAttribute = false;
};
