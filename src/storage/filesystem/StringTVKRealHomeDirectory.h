#pragma once

#include <QString>

// The home folder of the user running the program, from the password database rather than from
// $HOME: the start folder of open panels, the base of the refused "Library" folder and of the
// previous version's data folder.
namespace StringTVKRealHomeDirectory {

// The standardized real home folder. A user without a password-database entry (containers that
// run with an arbitrary uid) gets $HOME, with one log line per run, instead of the program
// ending.
QString pathOfRealHomeDirectory();

// The lookup itself.
QString RealHomeDirectory();

} // namespace StringTVKRealHomeDirectory
