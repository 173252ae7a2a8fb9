#pragma once

// A form whose labels wrap over several lines: the form layout measures a wrapped label's
// height at the width of the label column but places the label at its own preferred width,
// narrower, where it takes more lines than the row gives it and shows cut. Every wrapped label
// of the form made as wide as the widest one fills the column, and its row takes the lines it
// needs.

class QFormLayout;

// Widens each word-wrapped label of the form to the widest of them (and to at least
// minimumWidth).
void FillLabelColumn(QFormLayout& form, int minimumWidth = 0);
