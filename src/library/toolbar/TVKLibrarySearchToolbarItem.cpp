#include "library/toolbar/TVKLibrarySearchToolbarItem.h"

#include "controls/TVKKvProgressIndicator.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The work indicator: as tall as a small icon, with the margin that the field's own clear
// button keeps at the other end.
constexpr int kFieldWorkIndicatorSize = 14;
constexpr int kFieldWorkIndicatorMargin = 4;

} // namespace

TVKLibrarySearchToolbarItem::TVKLibrarySearchToolbarItem(const QString &identifier,
                                                         TVKLibraryToolbarHelper *toolbarHelper,
                                                         QObject *parent)
    : QWidgetAction(parent), m_toolbarHelper(toolbarHelper)
{
    setObjectName(identifier);
    setText(u"Filter"_s);
    m_container = new QWidget;
    m_container->setObjectName(u"searchFieldItemView"_s);
    auto *layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(1);
    m_searchField = new QLineEdit(m_container);
    m_searchField->setObjectName(u"searchField"_s);
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setPlaceholderText(u"Filter"_s);
    m_searchField->setMinimumWidth(kFieldMinimumWidth);
    m_searchField->setMaximumWidth(kFieldMaximumWidth);
    m_searchField->installEventFilter(this);
    m_label = new QLabel(u"Filter"_s, m_container);
    m_label->setObjectName(u"searchFieldLabel"_s);
    m_label->setAlignment(Qt::AlignCenter);
    // The field at the right end of the toolbar with its label right under it, the pair centred
    // in the toolbar's height.
    m_container->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    layout->addStretch(1);
    layout->addWidget(m_searchField);
    layout->addWidget(m_label);
    layout->addStretch(1);
    setDefaultWidget(m_container);
}

TVKLibrarySearchToolbarItem::~TVKLibrarySearchToolbarItem() = default;

bool TVKLibrarySearchToolbarItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier
            && !m_searchField->text().isEmpty()) {
            // Taken before any shortcut of the window: the field's own key while it has text.
            if (event->type() == QEvent::KeyPress) {
                m_searchField->clear();
            }
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidgetAction::eventFilter(watched, event);
}

void TVKLibrarySearchToolbarItem::validate()
{
    if (m_toolbarHelper) {
        setEnabled(m_toolbarHelper->toolbarIsEnabled());
    }
}

void TVKLibrarySearchToolbarItem::setLabelShown(bool shown)
{
    m_label->setVisible(shown);
}

void TVKLibrarySearchToolbarItem::setShowsWorkUnderWay(bool shows)
{
    if (shows == showsWorkUnderWay()) {
        return;
    }
    QMargins margins = m_searchField->textMargins();
    if (!shows) {
        delete m_workIndicator;
        m_workIndicator = nullptr;
        margins.setLeft(margins.left() - kFieldWorkIndicatorSize - kFieldWorkIndicatorMargin);
        m_searchField->setTextMargins(margins);
        return;
    }
    m_workIndicator = new TVKKvProgressIndicator(m_searchField);
    m_workIndicator->setObjectName(u"searchFieldWorkIndicator"_s);
    m_workIndicator->setFixedSize(kFieldWorkIndicatorSize, kFieldWorkIndicatorSize);
    // Clicks go to the field beneath: typing goes on while the list is searched.
    m_workIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_workIndicator->move(kFieldWorkIndicatorMargin,
                          (m_searchField->height() - kFieldWorkIndicatorSize) / 2);
    margins.setLeft(margins.left() + kFieldWorkIndicatorSize + kFieldWorkIndicatorMargin);
    m_searchField->setTextMargins(margins);
    m_workIndicator->show();
    m_workIndicator->startAnimation();
}
