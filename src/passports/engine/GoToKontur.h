#pragma once

// Makes the contour the active one in the scheme windows, as the passports' go-to-contour
// button asks. False (and nothing changed) for an id of 0 or less equal to the active one, a
// dynamic-loading question answered No, an id not among the contours the user may go to, or a
// negative id while not every contour is open to the user.
bool GoToKontur(int id);
