#pragma once

#include "views/list/TVKListViewControllerInterface.h"

#include <QPointer>

class QStandardItemModel;

// A library window's item list in its plain form: an empty table whose columns are the visible
// columns of the layout it was last given, keeping that layout and the sort order as given (both
// normalized as the list's rules say) so that they can be read back. It shows no rows and has no
// selection. Main thread only.
class TVKListViewController final : public TVKListViewControllerInterface
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListViewController)

public:
    // initWithInnerLibraryViewController: — holds the controller weakly.
    explicit TVKListViewController(QObject *innerLibraryViewController);
    ~TVKListViewController() override;

    QWidget *view() const override;
    QTableView *tableView() const override;
    TVKInnerLibraryViewController *innerLibraryViewController() const override;

    quint64 numberOfRowsInTableView() const override { return 0; }
    QList<quint64> selectedTableViewRowIndexes() const override { return {}; }
    void selectTableViewRowIndexes(const QList<quint64> &) override { }
    QList<TVKSortDescriptor> sortDescriptors() const override { return m_sortDescriptors; }

    void setTableColumnLayoutWithPropertyListRepresentation(const QVariant &layout) override;
    void setSortDescriptorsWithPropertyListRepresentation(const QVariant &sortOrder) override;
    QVariant propertyListRepresentationOfTableColumnLayout() const override { return m_layout; }
    QVariant propertyListRepresentationOfSortDescriptors() const override;

    void reloadTableView() override { ++m_reloadCount; }
    void reloadTableViewPreservingSelection() override { }
    void refreshTableColumnsWithRespectToCustomAttributes() override { }
    void postRequestingItemDeletionNotification() override;
    void scrollTableViewToTop() override { }
    void showIfHiddenExistenceStatusColumn() override { m_existenceStatusColumnShown = true; }
    void hideIfShownExistenceStatusColumn() override { m_existenceStatusColumnShown = false; }

    int reloadCount() const { return m_reloadCount; }
    bool existenceStatusColumnShown() const { return m_existenceStatusColumnShown; }

    // The layout of a list that was given none: the "name" column, 250 wide.
    static QVariantList defaultLayout();

private:
    QPointer<QObject> m_innerLibraryViewController;
    QPointer<QTableView> m_tableView;
    QStandardItemModel *m_model = nullptr;
    QVariantList m_layout;
    QList<TVKSortDescriptor> m_sortDescriptors;
    int m_reloadCount = 0;
    bool m_existenceStatusColumnShown = false;
};
