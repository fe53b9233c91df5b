#include "views/list/TVKListDelegate.h"

#include "companion/TVKItemKeys.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QApplication>
#include <QDateTime>
#include <QStyle>

TVKListDelegate::TVKListDelegate(QObject *parent, const QLocale &locale)
    : TVKListCellsDelegate(parent), m_locale(locale)
{
}

TVKListDelegate::~TVKListDelegate() = default;

QString TVKListDelegate::textForCell(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return {};
    }
    const QString identifier = TVKListTableColumnSet::identifierOfColumn(index);
    if (identifier == TVKItemKeys::lastResolvedExistenceStatus) {
        return {};
    }
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.isValid()) {
        return {};
    }
    if (identifier == TVKItemKeys::lastResolvedFileSize) {
        // Sizes as the file manager gives them: decimal units (1 kB = 1000 bytes).
        return m_locale.formattedDataSize(value.toLongLong(), 1, QLocale::DataSizeSIFormat);
    }
    if (value.typeId() == QMetaType::QDateTime) {
        return m_locale.toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    }
    return value.toString();
}

void TVKListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    TVKListCellsDelegate::initStyleOption(option, index);
    const QString identifier = TVKListTableColumnSet::identifierOfColumn(index);
    if (identifier == TVKItemKeys::lastResolvedExistenceStatus) {
        option->text.clear();
        const QVariant exists = index.data(TVKListDataSource::kCellValueRole);
        if (exists.typeId() == QMetaType::Bool && !exists.toBool()) {
            const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
            option->icon = style->standardIcon(QStyle::SP_MessageBoxWarning);
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationAlignment = Qt::AlignCenter;
            option->decorationSize = QSize(16, 16);
        }
        return;
    }
    option->text = textForCell(index);
}

QWidget *TVKListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    (void)option;
    // Attribute columns have a delegate of their own; of the others only the name is edited.
    if (TVKListTableColumnSet::identifierOfColumn(index) != TVKItemKeys::name) {
        return nullptr;
    }
    // A name is whatever text the user gives, an empty one included.
    return TVKListCellEditor::editorForCell(
        index, [](const QString &string) { return std::optional<QVariant>(string); }, parent);
}
