#pragma once

#include "library/inner/TVKInnerLibraryViewControllerInterface.h"
#include "storage/TVKInnerLibraryControllerInterface.h"

#include <QPointer>

#include <memory>

class QSplitter;
class TVKInnerLibraryItemsUndoHelper;
class TVKLibraryWindowController;

// The inner library controller while the library's content views do not exist yet: it answers
// the opening questions from info.plist, as the full controller does (too old above data
// version 1, not recognized for any version but 1, the other three always NO), and its phases
// make only the undo helper and an empty splitter of three panes (left, middle, right). It also
// serves storage's helpers (TVKInnerLibraryControllerInterface).
class TVKInnerLibraryViewController final
    : public TVKInnerLibraryViewControllerInterface
    , public TVKInnerLibraryControllerInterface
{
    Q_OBJECT
    Q_INTERFACES(TVKInnerLibraryControllerInterface)
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryViewController)

public:
    // The data version that this program writes and reads.
    static constexpr quint64 kCurrentDataVersion = 1;

    explicit TVKInnerLibraryViewController(TVKLibraryWindowController *libraryWindowController);
    ~TVKInnerLibraryViewController() override;

    TVKLibraryWindowController *libraryWindowController() const;

    bool thisTamselVersionIsProbablyTooOld(bool *answer, platform::Error *error) override;
    bool dataVersionNotRecognized(bool *answer, platform::Error *error) override;
    bool dataVersionAndDataMismatch(bool *answer, platform::Error *error) override;
    bool dataUpdateDueToNewTamselVersionRequired(bool *answer, platform::Error *error) override;
    bool preparationCouldTakeSomeTime(bool *answer, quint64 librariesBeingOpened,
                                      platform::Error *error) override;

    bool performPreliminaryMainThreadPreparationWithError(platform::Error *error) override;
    bool performActualPreparationWithError(platform::Error *error) override;
    bool performFinalMainThreadPreparationWithError(platform::Error *error) override;
    bool performFinalViewReadyMainThreadPreparation() override;
    bool performCloseDownWithError(platform::Error *error) override;

    QWidget *view() const override;
    platform::UndoManager *undoManager() const override;

    // TVKInnerLibraryControllerInterface
    TVKLibraryWindowControllerInterface *libraryWindowControllerInterface() const override;
    void refreshValuesOfExistingTextFieldsInRightPane() override;
    void genericShouldNotHaveOccurredModalAlert() override;

private:
    bool dataVersion(quint64 *dataVersion, platform::Error *error) const;

    QPointer<TVKLibraryWindowController> m_libraryWindowController;
    QPointer<QSplitter> m_view;
    std::unique_ptr<TVKInnerLibraryItemsUndoHelper> m_innerLibraryItemsUndoHelper;
};
