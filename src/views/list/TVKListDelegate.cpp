#include "views/list/TVKListDelegate.h"

#include "companion/TVKItemKeys.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

// The texts of the values of the Size column and of dates; callable on any thread.
QString sizeText(const QLocale &locale, const QVariant &value)
{
    if (!value.isValid()) {
        return {};
    }
    // Sizes as the file manager gives them: decimal units (1 kB = 1000 bytes). Qt writes "1 bytes"
    // for a single byte; the inspector says "1 byte", and so does the list.
    const qint64 size = value.toLongLong();
    if (size == 1) {
        return locale.toString(size) + u" byte"_s;
    }
    return locale.formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
}

QString valueText(const QLocale &locale, const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        return locale.toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    }
    return value.toString();
}

// The widest of `texts` in `font`, the first of equally wide ones.
QString widestOf(const QStringList &texts, const QFont &font)
{
    const QFontMetricsF metrics(font);
    QString widest;
    double widestWidth = -1;
    for (const QString &text : texts) {
        if (const double width = metrics.horizontalAdvance(text); width > widestWidth) {
            widest = text;
            widestWidth = width;
        }
    }
    return widest;
}

bool isDateColumn(const QString &identifier)
{
    return identifier == TVKItemKeys::dateAdded
        || identifier == TVKItemKeys::lastResolvedFileContentModificationDate
        || identifier == TVKItemKeys::lastResolvedFileCreationDate;
}

} // namespace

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
        return sizeText(m_locale, value);
    }
    return valueText(m_locale, value);
}

TVKListDelegate::ColumnTexts TVKListDelegate::columnTexts(const QString &identifier) const
{
    if (identifier == TVKItemKeys::name || identifier == TVKItemKeys::lastResolvedFileName
        || identifier == TVKItemKeys::lastResolvedFilePath) {
        return {.kind = ColumnTexts::Kind::Strings};
    }
    if (identifier == TVKItemKeys::lastResolvedFileSize) {
        return {.kind = ColumnTexts::Kind::Values,
                .textOfValue
                = [locale = m_locale](const QVariant &value) { return sizeText(locale, value); }};
    }
    if (isDateColumn(identifier)) {
        return {.kind = ColumnTexts::Kind::Dates,
                .textOfValue
                = [locale = m_locale](const QVariant &value) { return valueText(locale, value); }};
    }
    // The Type column's texts are the library's type groups; the existence column has none.
    return {};
}

QString TVKListDelegate::usualTextOfColumn(const QString &identifier, const QFont &font) const
{
    if (identifier == TVKItemKeys::name) {
        return u"Minutes of the annual general meeting"_s;
    }
    if (identifier == TVKItemKeys::lastResolvedFileName) {
        return u"Minutes of the annual general meeting.pdf"_s;
    }
    if (identifier == TVKItemKeys::lastResolvedFilePath) {
        return u"/home/user/Documents/Reports/2026"_s;
    }
    if (identifier == TVKItemKeys::lastResolvedFileExtension) {
        return u"Presentation"_s;
    }
    if (identifier == TVKItemKeys::lastResolvedExistenceStatus) {
        return {};
    }
    if (identifier == TVKItemKeys::lastResolvedFileSize) {
        // Just below a unit the formatter rounds up to four digits ("1,000.0 kB").
        QStringList sizes;
        for (const qint64 size :
             {qint64(999), qint64(999999), qint64(999999999), qint64(999999999999)}) {
            sizes.append(sizeText(m_locale, size));
        }
        return widestOf(sizes, font);
    }
    if (isDateColumn(identifier)) {
        // Late in the evening of the 28th of every month of this year: every month's name, two
        // digits of day, hour, minute and second.
        QStringList dates;
        const int year = QDate::currentDate().year();
        for (int month = 1; month <= 12; ++month) {
            dates.append(valueText(
                m_locale, QDateTime(QDate(year, month, 28), QTime(22, 58, 58), Qt::LocalTime)));
        }
        return widestOf(dates, font);
    }
    return TVKListCellsDelegate::usualTextOfColumn(identifier, font);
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
