#pragma once

#include <QDialog>
#include <QPointer>

class TVKInnerLibraryViewController;

// The custom attributes sheet ("AttributesSheetWindow"): one row per attribute of the library,
// renamed, added and removed in memory and committed on OK. It ends through its sheet parent with
// 0 after a successful commit and 1 after Cancel.
class TVKAttributesSheetWindowController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAttributesSheetWindowController)

public:
    // initWithInnerLibraryViewController:
    explicit TVKAttributesSheetWindowController(
        TVKInnerLibraryViewController *innerLibraryViewController, QWidget *parent = nullptr);
    ~TVKAttributesSheetWindowController() override;

private:
    QPointer<TVKInnerLibraryViewController> m_innerLibraryViewController;
};
