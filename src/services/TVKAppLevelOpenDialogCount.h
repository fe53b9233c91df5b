#pragma once

#include <QString>
#include <QtGlobal>

// The run-long count of files chosen for import (through open panels or dropped), and the two
// guards of imports built on it: a single selection or drop of more than 500 files is refused
// ("Too many files"), and once 1,001 or more files were chosen in this run every further import
// asks for a restart ("Please restart Tamsel"). An accepted selection or drop adds its number of
// files.
//
// The guards work around a defect of another platform's file chooser, and their texts blame the
// file chooser; this platform's chooser has no such defect, so they refuse nothing unless
// platform::FileChooser::hasSelectionLimits() is switched on (tests). The count is kept all the
// same. Main thread only; the count starts at 0 in every run and is never lowered.
class TVKAppLevelOpenDialogCount final
{
public:
    static constexpr quint64 kMaximumFilesInOneSelection = 500;
    static constexpr quint64 kFilesRequiringRestart = 1001;

    enum class Check { Accepted, TooManyFiles, RestartRequired };

    static TVKAppLevelOpenDialogCount *sharedInstance();

    quint64 openDialogCount() const { return m_openDialogCount; }
    void addToOpenDialogCount(quint64 numberOfFiles);

    // Whether an import of `numberOfFiles` files chosen at once may go on: a restart is asked for
    // first, then too large a selection.
    Check checkImportOfFiles(quint64 numberOfFiles) const;

    static QString fiveHundredTitle();
    static QString fiveHundredMessage();
    static QString restartTamselTitle();
    static QString restartTamselMessage();

    // Tests: back to the count of a new run.
    void resetOpenDialogCountForTesting() { m_openDialogCount = 0; }

private:
    TVKAppLevelOpenDialogCount() = default;

    quint64 m_openDialogCount = 0;
};
