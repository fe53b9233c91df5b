#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class TVKSmartListSheetWindowController;

// The smart-list sheet's content view: it takes the focus, and a click on the empty background
// takes the focus out of any field.
class TVKSmartListSheetWindowContentView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetWindowContentView)

public:
    explicit TVKSmartListSheetWindowContentView(QWidget *parent = nullptr);
    ~TVKSmartListSheetWindowContentView() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The sheet window's delegate: Escape while a window is attached to the sheet (the calendar of
// a date field) moves the focus to the content view, taking it from the field, and keeps the
// sheet open.
class TVKSmartListSheetWindowOurDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetWindowOurDelegate)

public:
    explicit TVKSmartListSheetWindowOurDelegate(
        TVKSmartListSheetWindowController *smartListSheetWindowController);
    ~TVKSmartListSheetWindowOurDelegate() override;

    // True after handling Escape itself; false to let the window handle it.
    bool potentiallyPerformCustomEscapeKeyStuff();

    // The visible windows attached to `window` (its child windows), in creation order.
    static QList<QWidget *> childWindows(const QWidget *window);

private:
    QPointer<TVKSmartListSheetWindowController> m_smartListSheetWindowController;
};
