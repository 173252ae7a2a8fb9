#pragma once

// The colour table as the settings dialog lists it: one category per element of ColElements
// (in position order), one item per colour row. The dialog maps a chosen item back to its
// colour by position: element = the category's index, row = the item's index within it.
//
// User-interface thread only.

class QTreeWidget;

// Empties the list, then adds a collapsed category per element, captioned with the element's
// caption on a gradient from RGB(199, 196, 208) to the button colour, and under it one item per
// row whose text and tool tip are the row's caption.
void FillColorCategories(QTreeWidget* control);
