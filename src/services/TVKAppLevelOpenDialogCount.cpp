/*
 * Counts the files chosen for import during a run and decides whether a further import may go on.
 * Checking and counting are separate steps: checkImportOfFiles() changes nothing, so the caller
 * has to add an accepted selection with addToOpenDialogCount() afterwards.
 */
#include "services/TVKAppLevelOpenDialogCount.h"

#include "platform/FileChooser.h"

using namespace Qt::StringLiterals;

TVKAppLevelOpenDialogCount *TVKAppLevelOpenDialogCount::sharedInstance()
{
    static TVKAppLevelOpenDialogCount instance;
    return &instance;
}

void TVKAppLevelOpenDialogCount::addToOpenDialogCount(quint64 numberOfFiles)
{
    m_openDialogCount += numberOfFiles;
}

TVKAppLevelOpenDialogCount::Check
TVKAppLevelOpenDialogCount::checkImportOfFiles(quint64 numberOfFiles) const
{
    if (!platform::FileChooser::hasSelectionLimits()) {
        return Check::Accepted;
    }
    // Looks at the files counted so far, not at the sum with the new ones: at 1,000 a selection of
    // 500 is still accepted and brings the count to 1,500, after which even a single file gives
    // RestartRequired. Tested before the size, so 600 files at that point ask for the restart too.
    if (m_openDialogCount >= kFilesRequiringRestart) {
        return Check::RestartRequired;
    }
    if (numberOfFiles > kMaximumFilesInOneSelection) {
        return Check::TooManyFiles;
    }
    return Check::Accepted;
}

QString TVKAppLevelOpenDialogCount::fiveHundredTitle()
{
    return u"Too many files"_s;
}

QString TVKAppLevelOpenDialogCount::fiveHundredMessage()
{
    // The number in this text is written out, so it has to be changed together with
    // kMaximumFilesInOneSelection.
    return u"Due to a limitation of the system's file chooser, you cannot directly import more "
           u"than 500 files at once.\n\n"
           u"Unfortunately, there is nothing the developer of Tamsel can do about this problem.\n\n"
           u"To get around this, you can either select the enclosing folder or put the files in a "
           u"new folder and select that folder."_s;
}

QString TVKAppLevelOpenDialogCount::restartTamselTitle()
{
    return u"Please restart Tamsel"_s;
}

QString TVKAppLevelOpenDialogCount::restartTamselMessage()
{
    return u"Due to a limitation of the system's file chooser, you must now quit and relaunch "
           u"Tamsel before importing more files.\n\n"
           u"Unfortunately, there is nothing the developer of Tamsel can do about this problem."_s;
}
