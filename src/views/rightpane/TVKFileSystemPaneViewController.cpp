#include "views/rightpane/TVKFileSystemPaneViewController.h"

#include "companion/widgets/QLMDateTextField.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/widgets/QLMNoClickPathControl.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"
#include "views/rightpane/TVKRightPaneViewController.h"

#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QLineEdit *newValueField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}

// The texts of a field and its colour: the value's text, or a none or several text in the
// disabled text colour.
void showText(QLineEdit *field, const QString &text, bool disabledColour)
{
    QPalette palette = field->palette();
    const QColor colour = QApplication::palette(field).color(
        disabledColour ? QPalette::Disabled : QPalette::Active, QPalette::Text);
    palette.setColor(QPalette::Active, QPalette::Text, colour);
    palette.setColor(QPalette::Inactive, QPalette::Text, colour);
    field->setPalette(palette);
    field->setText(text);
    field->setCursorPosition(0);
}

// The days that dates fall on in the user's time zone, by their first moments, at most two.
// Finding a date's day asks the C library for the zone, some microseconds each time, and a
// selection of a million items on one day would wait seconds for it; so each day found also
// keeps its span, and a date inside it is known to fall on it. A span is kept only for a day of
// 24 hours whose offset from UTC is the same at both ends, which no change of the zone's offset
// can pass through unseen.
struct Days
{
    QSet<qint64> starts;
    std::vector<std::pair<qint64, qint64>> spans;

    void add(const QDateTime &date)
    {
        if (!date.isValid() || starts.size() >= 2) {
            return;
        }
        const qint64 moment = date.toMSecsSinceEpoch();
        for (const auto &[first, end] : spans) {
            if (moment >= first && moment < end) {
                return;
            }
        }
        const QDate day = date.toLocalTime().date();
        const QDateTime start = day.startOfDay();
        // A day without a first moment goes by the date itself.
        starts.insert((start.isValid() ? start : date).toMSecsSinceEpoch());
        constexpr qint64 kDay = qint64(24) * 60 * 60 * 1000;
        const QDateTime next = day.addDays(1).startOfDay();
        if (start.isValid() && next.isValid()
            && next.toMSecsSinceEpoch() - start.toMSecsSinceEpoch() == kDay
            && start.offsetFromUtc() == next.addMSecs(-1).offsetFromUtc()) {
            spans.emplace_back(start.toMSecsSinceEpoch(), next.toMSecsSinceEpoch());
        }
    }
};

// The day in the date cells' form, with the year in full.
QString dayText(const QDateTime &day)
{
    return QLMDateTextField::stringFromDay(day.toLocalTime().date(), QLocale());
}

QString sizeText(qint64 size)
{
    return QLocale().toString(size) + (size == 1 ? u" byte"_s : u" bytes"_s);
}

// The rule none, one or several for one field. `one` gives the field's object value and text for
// the set's one entry.
template<typename Set, typename One>
void showSet(QLineEdit *field, const Set &set, const QString &noneText, const QString &severalText,
             One one)
{
    if (set.isEmpty()) {
        field->setProperty("objectValue", QVariant());
        showText(field, noneText, true);
    } else if (set.size() == 1) {
        const auto [objectValue, text] = one(*set.cbegin());
        field->setProperty("objectValue", objectValue);
        showText(field, text, false);
    } else {
        field->setProperty("objectValue", QVariant());
        showText(field, severalText, true);
    }
}

} // namespace

TVKFileSystemPaneViewController::TVKFileSystemPaneViewController(
    TVKRightPaneViewController *rightPaneViewController)
    : m_rightPaneViewController(rightPaneViewController)
{
    m_view = new QFrame;
    m_view->setObjectName(u"fileSystemPaneView"_s);
    auto *boxLayout = new QVBoxLayout(m_view);
    boxLayout->setContentsMargins(0, 0, 0, 0);

    m_noSelectionView = new QWidget;
    m_noSelectionView->setObjectName(u"noSelectionView"_s);
    m_noSelectionView->setFixedHeight(kNoSelectionViewHeight);
    auto *noSelectionLayout = new QVBoxLayout(m_noSelectionView);
    auto *noSelectionLabel = new QLabel(u"No Selection"_s, m_noSelectionView);
    noSelectionLabel->setAlignment(Qt::AlignCenter);
    noSelectionLabel->setEnabled(false);
    noSelectionLayout->addWidget(noSelectionLabel);

    m_fileInfoView = new QWidget;
    m_fileInfoView->setObjectName(u"fileInfoView"_s);
    m_fileInfoView->setFixedHeight(kFileInfoViewHeight);
    auto *form = new QFormLayout(m_fileInfoView);
    form->setContentsMargins(14, 0, 6, 4);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(2);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_fileNameTextField = newValueField(u"fileNameTextField"_s, m_fileInfoView);
    m_fileSizeTextField = newValueField(u"fileSizeTextField"_s, m_fileInfoView);
    m_filePathPathControl = new QLMNoClickPathControl(m_fileInfoView);
    m_filePathPathControl->setObjectName(u"filePathPathControl"_s);
    m_fileCreatedTextField = newValueField(u"fileCreatedTextField"_s, m_fileInfoView);
    m_fileModifiedTextField = newValueField(u"fileModifiedTextField"_s, m_fileInfoView);
    form->addRow(u"Name:"_s, m_fileNameTextField);
    form->addRow(u"Size:"_s, m_fileSizeTextField);
    form->addRow(u"Path:"_s, m_filePathPathControl);
    form->addRow(u"Created:"_s, m_fileCreatedTextField);
    form->addRow(u"Modified:"_s, m_fileModifiedTextField);

    m_scrollViewController = std::make_unique<TVKViewBelowOutlineViewHeaderViewController>(
        m_noSelectionView, u"FILE SYSTEM"_s, true, -8, 8, false, false, 0, 0);
    boxLayout->addWidget(m_scrollViewController->view());
    updateBasedOnCurrentlySelectedItems();
}

TVKFileSystemPaneViewController::~TVKFileSystemPaneViewController()
{
    // The outline hands its inner view back; both inner views are this pane's.
    m_scrollViewController.reset();
    delete m_noSelectionView.data();
    delete m_fileInfoView.data();
    delete m_view.data();
}

QWidget *TVKFileSystemPaneViewController::view() const
{
    return m_view.data();
}

void TVKFileSystemPaneViewController::updateBasedOnCurrentlySelectedItems()
{
    TVKRightPaneViewController *rightPane = m_rightPaneViewController.data();
    TVKInnerLibraryViewControllerInterface *inner
        = rightPane ? rightPane->innerLibraryViewController() : nullptr;
    if (!inner || !m_scrollViewController) {
        return;
    }
    const TVKInnerLibraryViewControllerInterface::SharedSelectedItems shared
        = inner->sharedSelectedItems();
    const std::vector<std::shared_ptr<TVKItem>> &selected = *shared;
    if (selected.empty()) {
        m_scrollViewController->setInnerView(m_noSelectionView);
        m_scrollViewController->reloadOutlineView();
        return;
    }

    QSet<QString> names;
    QSet<qint64> sizes;
    QSet<QString> paths;
    Days createdDays;
    Days modifiedDays;
    // The sets stop at two, since the fields tell only none, one and several apart: a large
    // selection looks up its days only until two differ, and holds no set of every file name.
    const auto add = [](auto &set, const auto &value) {
        if (set.size() < 2) {
            set.insert(value);
        }
    };
    for (const std::shared_ptr<TVKItem> &item : selected) {
        if (!item) {
            continue;
        }
        // The item's own fields: the same facts as fileSystemAttributes(), without a copy.
        if (names.size() < 2) {
            const QString fileName = item->lastResolvedFileName();
            if (!fileName.isEmpty()) {
                names.insert(fileName);
            }
        }
        if (const std::optional<qint64> size = item->lastResolvedFileSize()) {
            add(sizes, *size);
        }
        if (!item->lastResolvedFilePath().isEmpty()) {
            add(paths, item->lastResolvedFilePath());
        }
        createdDays.add(item->lastResolvedFileCreationDate());
        modifiedDays.add(item->lastResolvedFileContentModificationDate());
        if (names.size() >= 2 && sizes.size() >= 2 && paths.size() >= 2
            && createdDays.starts.size() >= 2 && modifiedDays.starts.size() >= 2) {
            // The fields show "Multiple" whatever the other items hold.
            break;
        }
    }

    const auto stringValue = [](const QString &string) {
        return std::pair{QVariant(string), string};
    };
    const auto dayValue = [](qint64 msecs) {
        const QDateTime day = QDateTime::fromMSecsSinceEpoch(msecs);
        return std::pair{QVariant(day), dayText(day)};
    };
    showSet(m_fileNameTextField, names, u"No file name"_s, u"Multiple file names"_s, stringValue);
    showSet(m_fileSizeTextField, sizes, u"No file size"_s, u"Multiple file sizes"_s,
            [](qint64 size) {
                return std::pair{QVariant(size), sizeText(size)};
            });
    showSet(m_fileCreatedTextField, createdDays.starts, u"No date"_s, u"Multiple dates"_s,
            dayValue);
    showSet(m_fileModifiedTextField, modifiedDays.starts, u"No date"_s, u"Multiple dates"_s,
            dayValue);

    if (paths.size() == 1) {
        m_filePathPathControl->setUrl(QUrl::fromLocalFile(*paths.cbegin()));
        m_filePathPathControl->setEnabled(true);
    } else {
        m_filePathPathControl->setUrl(
            QUrl::fromLocalFile(paths.isEmpty() ? u"/No path"_s : u"/Multiple paths"_s));
        m_filePathPathControl->setEnabled(false);
    }

    m_scrollViewController->setInnerView(m_fileInfoView);
    m_scrollViewController->reloadOutlineView();
}
