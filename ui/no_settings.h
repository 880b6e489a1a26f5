// What the program keeps between runs: nothing, Qt's own dialogs included.
#pragma once

namespace tessivane {

// The program keeps nothing between runs, yet Qt's file and colour dialogs keep their history
// and custom colours in QtProject.conf in the user's config folder. Their settings are sent to a
// folder that cannot exist (one below /dev/null), so they are neither read nor written. Called
// once, after the application object and before any dialog, by every program and test program
// that opens one.
void keepNoSettings();

}  // namespace tessivane
