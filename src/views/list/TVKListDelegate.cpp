#include "views/list/TVKListDelegate.h"

#include "companion/TVKItemKeys.h"
#include "platform/Log.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QSet>
#include <QStyle>

#include <algorithm>

namespace {

// The room a text field leaves around its text.
constexpr int kSizeToFitPadding = 6;
constexpr int kDefaultWidth = 100;

QString identifierOfColumn(const QAbstractItemModel *model, int column)
{
    return model->headerData(column, Qt::Horizontal, TVKListTableColumnSet::kColumnIdentifierRole)
        .toString();
}

} // namespace

TVKListDelegate::TVKListDelegate(QObject *parent, const QLocale &locale)
    : QStyledItemDelegate(parent), m_locale(locale)
{
}

TVKListDelegate::~TVKListDelegate() = default;

QString TVKListDelegate::textForCell(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return {};
    }
    const QString identifier = identifierOfColumn(index.model(), index.column());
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

int TVKListDelegate::sizeToFitWidthOfColumn(const QAbstractItemModel *model, int column,
                                            const QFont &font) const
{
    if (!model || column < 0 || column >= model->columnCount()) {
        platform::Log::write(
            QStringLiteral("Returning default width. Should probably never happen."));
        return kDefaultWidth;
    }
    // A list shows the same type, date or size on many rows: each text is measured once.
    QSet<QString> texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        QString text = textForCell(model->index(row, column));
        if (!text.isEmpty()) {
            texts.insert(std::move(text));
        }
    }
    if (texts.isEmpty()) {
        return 1;
    }
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &text : std::as_const(texts)) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return kSizeToFitPadding + widest;
}

void TVKListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QString identifier = identifierOfColumn(index.model(), index.column());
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
