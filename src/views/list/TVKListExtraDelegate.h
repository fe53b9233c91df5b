#pragma once

#include "views/list/TVKListCellsDelegate.h"
#include <QLocale>
#include <QPointer>
#include <QSet>

class TVKAppLevelTypeHelper;
class TVKListViewControllerInterface;
class TVKTamsel10TypeWidgetProtocol;

// The cells of the item list's attribute columns, drawn and edited through the type plug-in of
// each column's attribute (the plug-in's table-cell facet): the plug-in gives a value's text and
// the value of an edited text. It is the column delegate of every attribute column (set as the
// column's delegate in the list's column set) and answers whether items may be deleted from the
// selected sidebar row.
//
// The type of an attribute comes from the registry's cache of attribute types, else from the
// library's attributes file, after which it is cached app-wide. A column whose type is not
// available, or whose attributes file cannot be read, shows empty cells that cannot be edited;
// the warning is logged (and the file read) once per column identifier until
// forgetUnavailableTypes(), not once per painted cell. Main thread only.
class TVKListExtraDelegate final : public TVKListCellsDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListExtraDelegate)

public:
    explicit TVKListExtraDelegate(QObject *parent = nullptr, const QLocale &locale = QLocale());
    ~TVKListExtraDelegate() override;

    // The list whose library's attributes file names the types; held weakly.
    void setListViewController(TVKListViewControllerInterface *listViewController);
    // The type registry, TVKAppLevelTypeHelper::sharedInstance() unless a test gives another.
    void setTypeHelper(TVKAppLevelTypeHelper *typeHelper);

    // itemDeleteIsAllowedFromCurrentlySelectedSidebarItem: false without a library.
    bool itemDeleteIsAllowedFromCurrentlySelectedSidebarItem() const;

    // The cells of the attribute column `attributeUuid` (newTableCellViewForAttributeColumnWith-
    // Identifier:): the table-cell facet of its type's plug-in, or null (logged) when the type
    // cannot be found or is not available.
    const TVKTamsel10TypeWidgetProtocol *
    tableCellsForAttributeColumnWithIdentifier(const QString &attributeUuid) const;
    // Looks the types of unavailable attributes up again, after the attributes changed.
    void forgetUnavailableTypes();

    // The text a cell shows.
    QString textForCell(const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    const TVKTamsel10TypeWidgetProtocol *typeCellsForType(const QString &type) const;

    QLocale m_locale;
    QPointer<TVKListViewControllerInterface> m_listViewController;
    TVKAppLevelTypeHelper *m_typeHelper;
    // Attributes already found without an available type (or unreadable): a paint asks for
    // every visible row.
    mutable QSet<QString> m_unavailable;
};
