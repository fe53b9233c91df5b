#include "views/list/TVKListViewController.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QVariantMap column(const QString &identifier, qint64 width, bool hidden = false)
{
    return {{u"identifier"_s, identifier}, {u"hidden"_s, hidden}, {u"width"_s, width}};
}

QVariantMap sortBy(const QVariant &key, const QVariant &ascending)
{
    return {{u"key"_s, key}, {u"ascending"_s, ascending}};
}

TEST(ListViewControllerTest, KeepsTheLayoutItIsGivenOrTheNameColumn)
{
    TVKListViewController list(nullptr);
    EXPECT_EQ(list.propertyListRepresentationOfTableColumnLayout(),
              QVariant(QVariantList{column(u"name"_s, 250)}));

    const QVariantList layout{column(u"dateAdded"_s, 100), column(u"name"_s, 300),
                              column(u"lastResolvedFileSize"_s, 80, true)};
    list.setTableColumnLayoutWithPropertyListRepresentation(layout);
    EXPECT_EQ(list.propertyListRepresentationOfTableColumnLayout(), QVariant(layout));

    for (const QVariant &unusable :
         {QVariant(), QVariant(u"name"_s), QVariant(QVariantList{column(u"name"_s, 90), u"x"_s})}) {
        list.setTableColumnLayoutWithPropertyListRepresentation(unusable);
        EXPECT_EQ(list.propertyListRepresentationOfTableColumnLayout(),
                  QVariant(QVariantList{column(u"name"_s, 250)}));
    }
    EXPECT_EQ(list.numberOfRowsInTableView(), 0u);
}

TEST(ListViewControllerTest, SortOrderSkipsWhatNoColumnSorts)
{
    TVKListViewController list(nullptr);
    list.setSortDescriptorsWithPropertyListRepresentation(QVariantList{
        sortBy(u"dateAdded"_s, false), sortBy(u"noSuchColumn"_s, true), sortBy(u"name"_s, u"yes"_s),
        sortBy(qint64(3), true), sortBy(u"name"_s, true)});
    ASSERT_EQ(list.sortDescriptors().size(), 2);
    EXPECT_EQ(list.sortDescriptors()[0].key, u"dateAdded"_s);
    EXPECT_FALSE(list.sortDescriptors()[0].ascending);
    EXPECT_EQ(list.sortDescriptors()[1].comparison, TVKSortComparison::LocalizedStandard);
    EXPECT_EQ(list.propertyListRepresentationOfSortDescriptors(),
              QVariant(QVariantList{sortBy(u"dateAdded"_s, false), sortBy(u"name"_s, true)}));

    list.setSortDescriptorsWithPropertyListRepresentation(QVariant());
    EXPECT_TRUE(list.sortDescriptors().isEmpty());
}

} // namespace
