#pragma once
// The numbers that the C library writes and reads (the printf family, strtod) are those of file
// formats: the spreadsheet writer puts every cell value, margin and width into its XML through
// printf and the metafile converter every coordinate of its SVG. They take a point whatever the
// user's language. Qt's start-up takes the C library's whole locale from the environment (a
// Russian desktop would give them a comma), so every program calls this right after its
// application object is made. What the user sees and types follows QLocale, which reads the
// user's formats from the environment itself and is not touched.
void KeepCLibraryNumbersPlain();
