/*
 * Keeps the list's column records and the sections of the table's horizontal header in step, in
 * both directions. A change by the program goes into the record first and then to the header, with
 * m_adjusting raised so that the header's answering signals are ignored. A user's drag or resize
 * arrives through those same signals and is checked, recorded and reported. A column's logical
 * index is its position in m_columns, while its place on screen is held by the header alone. The
 * sort order lives with the table view, and the header's arrow is derived from it.
 */
#include "views/list/TVKListTableColumnSet.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "storage/widgets/TableViewTVKSortDescriptors.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace {

// The existence column shows one 16-point icon: the header must let columns be that narrow.
constexpr int kHeaderMinimumSectionSize = 8;

} // namespace

TVKListTableColumnSet::TVKListTableColumnSet(QTableView *tableView)
    : QObject(tableView), m_tableView(tableView)
{
    // Sorting is ours (header clicks change the sort descriptors and the library sorts its
    // items); Qt's view sorting would sort the model on its own.
    tableView->setSortingEnabled(false);
    QHeaderView *horizontalHeader = header();
    horizontalHeader->setSectionsMovable(true);
    horizontalHeader->setSectionsClickable(true);
    horizontalHeader->setSortIndicatorShown(true);
    horizontalHeader->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader->setStretchLastSection(false);
    horizontalHeader->setMinimumSectionSize(kHeaderMinimumSectionSize);
    horizontalHeader->setSectionResizeMode(QHeaderView::Interactive);
    // Mouse events of a scroll area reach its viewport, not the header widget, so the filter that
    // tracks the button has to sit there.
    m_headerViewport = horizontalHeader->viewport();
    m_headerViewport->installEventFilter(this);
    connect(horizontalHeader, &QHeaderView::sectionMoved, this,
            &TVKListTableColumnSet::sectionMoved);
    connect(horizontalHeader, &QHeaderView::sectionResized, this,
            &TVKListTableColumnSet::sectionResized);
    connect(horizontalHeader, &QHeaderView::sectionClicked, this,
            &TVKListTableColumnSet::sectionClicked);
}

TVKListTableColumnSet::~TVKListTableColumnSet() = default;

QString TVKListTableColumnSet::identifierOfColumn(const QModelIndex &index)
{
    return index.model()
        ->headerData(index.column(), Qt::Horizontal, kColumnIdentifierRole)
        .toString();
}

QHeaderView *TVKListTableColumnSet::header() const
{
    return m_tableView->horizontalHeader();
}

int TVKListTableColumnSet::indexOfIdentifier(const QString &identifier) const
{
    const auto found
        = std::find_if(m_columns.begin(), m_columns.end(), [&](const TVKListTableColumn &column) {
              return column.identifier == identifier;
          });
    return found == m_columns.end() ? -1 : int(found - m_columns.begin());
}

TVKListTableColumn TVKListTableColumnSet::column(int column) const
{
    // Checked access: a bad index throws std::out_of_range here and in the other accessors that
    // use at().
    return m_columns.at(column);
}

QString TVKListTableColumnSet::identifier(int column) const
{
    return m_columns.at(column).identifier;
}

QList<int> TVKListTableColumnSet::tableOrder() const
{
    const QHeaderView *horizontalHeader = header();
    QList<int> order;
    order.reserve(count());
    // Hidden sections have a visual index too. With columns 0, 1, 2 and the last dragged to the
    // front, the result is 2, 0, 1.
    for (int visual = 0; visual < horizontalHeader->count(); ++visual) {
        order.append(horizontalHeader->logicalIndex(visual));
    }
    return order;
}

QStringList TVKListTableColumnSet::identifiersInTableOrder() const
{
    QStringList identifiers;
    for (int column : tableOrder()) {
        identifiers.append(identifier(column));
    }
    return identifiers;
}

void TVKListTableColumnSet::appendColumn(const TVKListTableColumn &column)
{
    const int index = count();
    // A Qt model has to announce an insertion before its column count grows, so the signals
    // bracket the change of m_columns. The header takes its sections from the model, so the new
    // one exists only once columnsInserted has been handled.
    emit columnsAboutToBeInserted(index, index);
    m_columns.push_back(column);
    TVKListTableColumn &added = m_columns.back();
    added.width = std::clamp(added.width, added.minimumWidth, added.maximumWidth);
    emit columnsInserted();

    QHeaderView *horizontalHeader = header();
    Q_ASSERT(horizontalHeader->count() == count());
    ++m_adjusting;
    // After user moves the header gives a new section the visual index of its logical one.
    if (horizontalHeader->visualIndex(index) != index) {
        horizontalHeader->moveSection(horizontalHeader->visualIndex(index), index);
    }
    horizontalHeader->resizeSection(index, added.width);
    horizontalHeader->setSectionHidden(index, added.hidden);
    --m_adjusting;
    applyDelegates(index);
    updateSortIndicator();
}

void TVKListTableColumnSet::removeColumn(int column)
{
    if (column < 0 || column >= count()) {
        return;
    }
    // Taken before the erase so that the delegate at the old last index is cleared too: removing
    // one of three columns clears 0 to 2, then sets 0 and 1.
    const int previousCount = count();
    emit columnsAboutToBeRemoved(column, column);
    m_columns.erase(m_columns.begin() + column);
    emit columnsRemoved();
    applyDelegates(previousCount);
    updateSortIndicator();
}

bool TVKListTableColumnSet::isHidden(int column) const
{
    return m_columns.at(column).hidden;
}

void TVKListTableColumnSet::setHidden(int column, bool hidden)
{
    TVKListTableColumn &changed = m_columns.at(column);
    if (changed.hidden == hidden) {
        return;
    }
    changed.hidden = hidden;
    ++m_adjusting;
    header()->setSectionHidden(column, hidden);
    if (!hidden) {
        // setWidth only records a width while the column is hidden, so the header learns it here,
        // once the section is visible again.
        header()->resizeSection(column, changed.width);
    }
    --m_adjusting;
    platform::NotificationCenter::defaultCenter()->post(
        kTVKListTableViewTableColumnHiddenStatusChangedNotification,
        static_cast<QObject *>(m_tableView.data()));
}

int TVKListTableColumnSet::width(int column) const
{
    return m_columns.at(column).width;
}

void TVKListTableColumnSet::setWidth(int column, int width)
{
    TVKListTableColumn &changed = m_columns.at(column);
    // Clamping comes before the comparison, so asking for 5 on a column already at its minimum of
    // 16 changes and reports nothing.
    width = std::clamp(width, changed.minimumWidth, changed.maximumWidth);
    if (changed.width == width) {
        return;
    }
    changed.width = width;
    if (!changed.hidden) {
        ++m_adjusting;
        header()->resizeSection(column, width);
        --m_adjusting;
    }
    emit columnDidResize(column);
}

void TVKListTableColumnSet::setTitle(int column, const QString &title)
{
    if (m_columns.at(column).title == title) {
        return;
    }
    m_columns.at(column).title = title;
    emit headerDataChanged(column, column);
}

void TVKListTableColumnSet::moveColumn(int column, int tableIndex)
{
    QHeaderView *horizontalHeader = header();
    const int from = horizontalHeader->visualIndex(column);
    if (from < 0 || tableIndex < 0 || tableIndex >= count() || from == tableIndex) {
        return;
    }
    // sectionMoved reports it, as it does for a header dragged by the user; the rules for the
    // user's drags do not bind the program.
    m_programMoves += 1;
    // The header emits sectionMoved inside this call, while the counter is up. Raising m_adjusting
    // instead would suppress columnDidMove along with the validator.
    horizontalHeader->moveSection(from, tableIndex);
    m_programMoves -= 1;
}

void TVKListTableColumnSet::setTableOrder(const QList<int> &columns)
{
    // Comparing a sorted copy with 0, 1, 2 and so on finds missing, repeated and out-of-range
    // indexes at once: for three columns, 2, 0, 0 sorts to 0, 0, 2 and is refused.
    QList<int> sorted = columns;
    std::sort(sorted.begin(), sorted.end());
    QList<int> expected(count());
    std::iota(expected.begin(), expected.end(), 0);
    if (sorted != expected) {
        QLM_ERROR(
            QStringLiteral("Ignoring a column order that is not one of the table's columns."));
        return;
    }
    QHeaderView *horizontalHeader = header();
    ++m_adjusting;
    // Fills the positions from the left. A section still out of place stands to the right of
    // tableIndex, so moving it leaves the finished positions alone. Going from 0, 1, 2 to 2, 0, 1
    // takes a single move, of column 2 to position 0. None of these moves emits columnDidMove.
    for (int tableIndex = 0; tableIndex < columns.size(); ++tableIndex) {
        const int from = horizontalHeader->visualIndex(columns.at(tableIndex));
        if (from != tableIndex) {
            horizontalHeader->moveSection(from, tableIndex);
        }
    }
    --m_adjusting;
    updateSortIndicator();
}

QList<TVKSortDescriptor> TVKListTableColumnSet::sortDescriptors() const
{
    return TableViewTVKSortDescriptors::sortDescriptors(m_tableView);
}

void TVKListTableColumnSet::setSortDescriptors(const QList<TVKSortDescriptor> &sortDescriptors)
{
    const QList<TVKSortDescriptor> old = this->sortDescriptors();
    if (old == sortDescriptors) {
        updateSortIndicator();
        return;
    }
    TableViewTVKSortDescriptors::setSortDescriptors(m_tableView, sortDescriptors);
    updateSortIndicator();
    emit sortDescriptorsDidChange(old);
}

QVariant TVKListTableColumnSet::headerData(int column, int role) const
{
    if (column < 0 || column >= count()) {
        return {};
    }
    const TVKListTableColumn &shown = m_columns.at(column);
    switch (role) {
    case Qt::DisplayRole:
        return shown.title;
    case kColumnIdentifierRole:
        return shown.identifier;
    case TableViewTVKSortDescriptors::kSortDescriptorPrototypeRole:
        return shown.sortDescriptorPrototype ? QVariant::fromValue(*shown.sortDescriptorPrototype)
                                             : QVariant();
    default:
        return {};
    }
}

QList<TVKSortDescriptor>
TVKListTableColumnSet::sortDescriptorsAfterClick(const QList<TVKSortDescriptor> &current,
                                                 const TVKSortDescriptor &prototype)
{
    // With name ascending then date descending, a click on date whose prototype is ascending gives
    // date ascending, name ascending: the old direction of date is dropped. A second click gives
    // date descending, name ascending.
    QList<TVKSortDescriptor> sorted = current;
    if (!sorted.isEmpty() && sorted.first().key == prototype.key) {
        sorted.first().ascending = !sorted.first().ascending;
        return sorted;
    }
    sorted.removeIf(
        [&](const TVKSortDescriptor &descriptor) { return descriptor.key == prototype.key; });
    sorted.prepend(prototype);
    return sorted;
}

bool TVKListTableColumnSet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_headerViewport.data()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_mousePressed = true;
            break;
        case QEvent::MouseButtonRelease: {
            m_mousePressed = false;
            // The flag is down and the list emptied before any slot runs, so a slot that resizes
            // sections cannot add to the list being walked.
            const QList<int> resized = std::exchange(m_resizedDuringDrag, {});
            for (int column : resized) {
                if (column < count()) {
                    emit columnDidResize(column);
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Clears the delegates of the previousCount indexes in use before the change, then sets those of
// the present columns. A column without a delegate, or whose delegate has been deleted, stays
// cleared and so uses the view's own.
void TVKListTableColumnSet::applyDelegates(int previousCount)
{
    // The view keeps column delegates by logical index and does not shift them when columns
    // come or go, so all of them are set again.
    for (int column = 0; column < previousCount; ++column) {
        m_tableView->setItemDelegateForColumn(column, nullptr);
    }
    for (int column = 0; column < count(); ++column) {
        if (QAbstractItemDelegate *delegate = m_columns.at(column).delegate) {
            m_tableView->setItemDelegateForColumn(column, delegate);
        }
    }
}

void TVKListTableColumnSet::updateSortIndicator()
{
    const QList<TVKSortDescriptor> sorted = sortDescriptors();
    int section = -1;
    if (!sorted.isEmpty()) {
        // Several columns may sort by the same key; the first in table order wins, hidden ones
        // included. Without a match section stays -1, which shows no arrow.
        for (int column : tableOrder()) {
            const std::optional<TVKSortDescriptor> &prototype
                = m_columns.at(column).sortDescriptorPrototype;
            if (prototype && prototype->key == sorted.first().key) {
                section = column;
                break;
            }
        }
    }
    const Qt::SortOrder order
        = !sorted.isEmpty() && !sorted.first().ascending ? Qt::DescendingOrder : Qt::AscendingOrder;
    header()->setSortIndicator(section, order);
}

void TVKListTableColumnSet::setMoveValidator(MoveValidator validator)
{
    m_moveValidator = std::move(validator);
}

void TVKListTableColumnSet::sectionMoved(int logical, int oldVisual, int newVisual)
{
    if (m_adjusting != 0) {
        return;
    }
    if (m_programMoves == 0 && m_moveValidator && !m_moveValidator(logical, oldVisual, newVisual)) {
        ++m_adjusting;
        // The header has already moved the section, so the way back is the same move with its ends
        // swapped: a drag from 1 to 3 is undone by moving 3 to 1. Raising m_adjusting keeps this
        // second sectionMoved away from the validator.
        header()->moveSection(newVisual, oldVisual);
        --m_adjusting;
        return;
    }
    emit columnDidMove(oldVisual, newVisual);
}

void TVKListTableColumnSet::sectionResized(int logical, int, int newSize)
{
    // Hiding a section makes the header report size 0 for it; recording that would lose the width
    // setHidden restores.
    if (m_adjusting != 0 || logical < 0 || logical >= count() || m_columns.at(logical).hidden) {
        return;
    }
    TVKListTableColumn &resized = m_columns.at(logical);
    // A drag to 10 on a column with minimum 16 puts the header back to 16. If 16 is the recorded
    // width already, nothing is reported.
    const int clamped = std::clamp(newSize, resized.minimumWidth, resized.maximumWidth);
    if (clamped != newSize) {
        ++m_adjusting;
        header()->resizeSection(logical, clamped);
        --m_adjusting;
    }
    if (resized.width == clamped) {
        return;
    }
    resized.width = clamped;
    if (m_mousePressed) {
        // A drag comes through here for many sizes; a column is noted once and reported by
        // eventFilter on release.
        if (!m_resizedDuringDrag.contains(logical)) {
            m_resizedDuringDrag.append(logical);
        }
    } else {
        emit columnDidResize(logical);
    }
}

void TVKListTableColumnSet::sectionClicked(int logical)
{
    const std::optional<TVKSortDescriptor> prototype = logical >= 0 && logical < count()
        ? m_columns.at(logical).sortDescriptorPrototype
        : std::nullopt;
    if (!prototype) {
        // The header moved its indicator on the click; a column that does not sort changes
        // nothing.
        updateSortIndicator();
        return;
    }
    setSortDescriptors(sortDescriptorsAfterClick(sortDescriptors(), *prototype));
}
