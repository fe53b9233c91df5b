#include "library/inner/TVKInnerLibraryViewController.h"

#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/items/TVKInnerLibraryItemsUndoHelper.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include <QFrame>
#include <QSplitter>

using namespace Qt::StringLiterals;

namespace {

QFrame *pane(const QString &boxName, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(boxName);
    box->setFrameShape(QFrame::NoFrame);
    return box;
}

} // namespace

TVKInnerLibraryViewController::TVKInnerLibraryViewController(
    TVKLibraryWindowController *libraryWindowController)
    : m_libraryWindowController(libraryWindowController)
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"InnerLibraryView"_s);
    splitter->setChildrenCollapsible(true);
    splitter->addWidget(pane(u"leftBox"_s, splitter));
    splitter->addWidget(pane(u"middleBox"_s, splitter));
    splitter->addWidget(pane(u"rightBox"_s, splitter));
    m_view = splitter;
}

TVKInnerLibraryViewController::~TVKInnerLibraryViewController()
{
    delete m_view.data();
}

bool TVKInnerLibraryViewController::dataVersion(quint64 *dataVersion, platform::Error *error) const
{
    const TVKLibraryWindowController *controller = m_libraryWindowController.data();
    if (!controller || !controller->libraryInfoFileFacade()
        || !controller->libraryInfoFileFacade()->dataVersion(dataVersion, error)) {
        QLM_ERROR(u"Unable to get data version from info file"_s);
        return false;
    }
    return true;
}

bool TVKInnerLibraryViewController::thisTamselVersionIsProbablyTooOld(bool *answer,
                                                                      platform::Error *error)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    quint64 version = 0;
    if (!dataVersion(&version, error)) {
        return false;
    }
    *answer = version > kCurrentDataVersion;
    return true;
}

bool TVKInnerLibraryViewController::dataVersionNotRecognized(bool *answer, platform::Error *error)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    quint64 version = 0;
    if (!dataVersion(&version, error)) {
        return false;
    }
    *answer = version != kCurrentDataVersion;
    return true;
}

bool TVKInnerLibraryViewController::dataVersionAndDataMismatch(bool *answer, platform::Error *)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    *answer = false;
    return true;
}

bool TVKInnerLibraryViewController::dataUpdateDueToNewTamselVersionRequired(bool *answer,
                                                                            platform::Error *)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    *answer = false;
    return true;
}

bool TVKInnerLibraryViewController::preparationCouldTakeSomeTime(bool *answer, quint64,
                                                                 platform::Error *)
{
    QLM_ASSERT(answer, u"pointer expected"_s);
    *answer = false;
    return true;
}

bool TVKInnerLibraryViewController::performPreliminaryMainThreadPreparationWithError(
    platform::Error *error)
{
    if (error) {
        *error = {};
    }
    m_innerLibraryItemsUndoHelper = std::make_unique<TVKInnerLibraryItemsUndoHelper>(this);
    return true;
}

bool TVKInnerLibraryViewController::performActualPreparationWithError(platform::Error *error)
{
    if (error) {
        *error = {};
    }
    return true;
}

bool TVKInnerLibraryViewController::performFinalMainThreadPreparationWithError(platform::Error *)
{
    return true;
}

bool TVKInnerLibraryViewController::performFinalViewReadyMainThreadPreparation()
{
    return true;
}

bool TVKInnerLibraryViewController::performCloseDownWithError(platform::Error *)
{
    return true;
}

QWidget *TVKInnerLibraryViewController::view() const
{
    return m_view.data();
}

platform::UndoManager *TVKInnerLibraryViewController::undoManager() const
{
    return m_innerLibraryItemsUndoHelper ? m_innerLibraryItemsUndoHelper->undoManager() : nullptr;
}

TVKLibraryWindowControllerInterface *
TVKInnerLibraryViewController::libraryWindowControllerInterface() const
{
    return m_libraryWindowController.data();
}

void TVKInnerLibraryViewController::refreshValuesOfExistingTextFieldsInRightPane() { }

void TVKInnerLibraryViewController::genericShouldNotHaveOccurredModalAlert()
{
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
}

TVKLibraryWindowController *TVKInnerLibraryViewController::libraryWindowController() const
{
    return m_libraryWindowController.data();
}
