#pragma once
// The loop over sections: one cycle per section until the user says no.

/// Runs cycles until askAnotherSection says no, then shows the closing
/// screen. Returns the exit status: 0 after the closing screen, 2 when the
/// keyboard input ended at the file-name prompt.
int runMainLoop();
