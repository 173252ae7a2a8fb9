#pragma once
// Sorting the rows of a grid by one column, as the grid windows do when a column caption is
// clicked.

#include <QString>

class TXSGridPro;

// Sorts rows FromRow..ToRow (inclusive) of the grid ascending by the texts of one column;
// whole rows move. Kind "s" sorts by the upper-cased text (character codes), "n" by the text
// read as a number, either decimal separator accepted (a text that is no number counts as 0).
// Any other Kind leaves the grid as it is. Rows with equal keys keep their order.
void SortGrid(TXSGridPro* Grid, int Column, int FromRow, int ToRow, const QString& Kind);

// The number that a cell sorts by under kind "n", read with the given decimal separator.
double SortNumberKey(const QString& text, QChar decimalPoint);
