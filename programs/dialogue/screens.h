#pragma once
// The console screens that belong to no single computation.

/// Clears the screen and shows the title and credit boxes, then three empty
/// lines. Leaves text colour 7 on background 0.
void showTitleScreen();

/// Asks " Desideri verificare un'altra sezione? (Y/N) :" until the first
/// character of the answer is Y, y, N or n; any other answer clears the
/// screen and asks again. The end of the input counts as N.
bool askAnotherSection();

/// Clears the screen, shows the closing box and waits for one key.
void showClosingScreen();
