#pragma once

// What the platform's file chooser can take in one selection.
namespace platform::FileChooser {

// The limits on files chosen for import (TVKAppLevelOpenDialogCount: more than 500 in one
// selection or drop, any import after 1,001 in one run) work around a defect of another
// platform's file chooser, which stops delivering files after about a thousand in one run. The
// chooser of this platform has no such defect: false here, so that no import is refused for it.
// Tests switch it on to check the count and both refusals.
bool hasSelectionLimits();
void setHasSelectionLimitsForTesting(bool on);

} // namespace platform::FileChooser
