#pragma once

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QPushButton;
class TVKKvProgressIndicator;

// The plain progress sheet ("GeneralProgressSheetView") that long list actions show on the library
// window: a spinner, one line of text and Cancel. It only remembers that Cancel was pressed; the
// caller sizes and fills it, begins it as a sheet, polls `canceled` from its background work and
// ends the sheet itself. A new sheet serves each run.
//
// Escape and the window manager's close act as Cancel and never end the sheet: the work ends it
// when it notices. While Cancel is hidden (work that cannot be cancelled) they do nothing.
//
// `canceled` may be read from any thread; everything else is main thread only.
class TVKGeneralProgressSheetViewController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKGeneralProgressSheetViewController)

public:
    explicit TVKGeneralProgressSheetViewController(QWidget *parent = nullptr);
    ~TVKGeneralProgressSheetViewController() override;

    TVKKvProgressIndicator *progressIndicator() const { return m_progressIndicator; }
    QLabel *textField() const { return m_textField; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // NO at creation, YES from the first Cancel on; never reset.
    bool canceled() const { return m_canceled->load(std::memory_order_acquire); }
    // The flag itself, for work that takes a cancel pointer: shared, so that work still running
    // when the sheet goes can read it safely.
    std::shared_ptr<const std::atomic<bool>> canceledFlag() const { return m_canceled; }

    // Shows `text` on the sheet's line, whole: the sheet grows (never shrinks) about its centre
    // when the text needs more room than the line has.
    void setText(const QString &text);
    // Makes room now for the widest text the sheet will show, so that it keeps one width while
    // it counts up to its last "(n of n)".
    void reserveWidthForText(const QString &text);

    // Action of the Cancel button.
    void cancel();

public slots:
    // Escape and the close button: as Cancel, while Cancel is offered.
    void reject() override;

private:
    TVKKvProgressIndicator *m_progressIndicator = nullptr;
    QLabel *m_textField = nullptr;
    QPushButton *m_cancelButton = nullptr;
    const std::shared_ptr<std::atomic<bool>> m_canceled
        = std::make_shared<std::atomic<bool>>(false);
};
