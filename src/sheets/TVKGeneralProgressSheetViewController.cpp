#include "sheets/TVKGeneralProgressSheetViewController.h"

#include "controls/TVKKvProgressIndicator.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

TVKGeneralProgressSheetViewController::TVKGeneralProgressSheetViewController(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"GeneralProgressSheetView"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    m_progressIndicator = new TVKKvProgressIndicator(this);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->setFixedSize(24, 24);
    layout->addWidget(m_progressIndicator);
    m_textField = new QLabel(this);
    m_textField->setObjectName(u"textField"_s);
    m_textField->setTextFormat(Qt::PlainText);
    m_textField->setMinimumWidth(120);
    m_textField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_textField, 1);
    m_cancelButton = new QPushButton(u"Cancel"_s, this);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    m_cancelButton->setAutoDefault(false);
    layout->addWidget(m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this,
            &TVKGeneralProgressSheetViewController::cancel);
}

TVKGeneralProgressSheetViewController::~TVKGeneralProgressSheetViewController() = default;

void TVKGeneralProgressSheetViewController::setText(const QString &text)
{
    reserveWidthForText(text);
    m_textField->setText(text);
}

void TVKGeneralProgressSheetViewController::reserveWidthForText(const QString &text)
{
    layout()->activate();
    // The label takes whatever width the spinner and the button leave it.
    const int needed
        = m_textField->fontMetrics().horizontalAdvance(text) + 2 * m_textField->margin() + 2;
    const int missing = needed - m_textField->contentsRect().width();
    if (missing <= 0) {
        return;
    }
    if (!isVisible()) {
        // A place set before the sheet is shown would be kept (Qt takes it as the user's), and
        // the sheet would open where a hidden window stands, at the screen's corner, instead of
        // over its window: only its size changes.
        resize(width() + missing, height());
        layout()->activate();
        return;
    }
    const QRect frame = geometry();
    setGeometry(frame.x() - missing / 2, frame.y(), frame.width() + missing, frame.height());
    layout()->activate();
}

void TVKGeneralProgressSheetViewController::cancel()
{
    m_canceled->store(true, std::memory_order_release);
}

void TVKGeneralProgressSheetViewController::reject()
{
    if (!m_cancelButton->isHidden() && m_cancelButton->isEnabled()) {
        cancel();
    }
}
