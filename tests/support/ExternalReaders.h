#pragma once
// Readers that are not ours, for reading back the files the client writes: a spreadsheet
// through python3-openpyxl (".xlsx") or python3-xlrd (".xls"), a PDF through poppler's
// pdftotext and pdftoppm. A test whose reader is missing skips; it never passes unread.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// A python3 that has the module, or an empty string.
QString PythonWith(const QString& module);

struct TReadSheet
{
    // {"cells": [{r, c, t: "n"|"s", v, bold, italic, size, fill: "RRGGBB"|null}], "widths": {"0": chars}},
    // and for ".xlsx" "margins": {left, right, top, bottom, header, footer} in inches.
    QJsonObject Json;
    QString Error; // what the reader said when it could not read the file
    // The cell at (row, col), or an empty object.
    QJsonObject Cell(int row, int col) const;
    int RowCount() const;
    std::optional<double> Width(int col) const;
};

// Reads the first worksheet; kind is "xlsx" or "xls". Returns nothing when the reader is
// absent (the caller skips), Error set when the reader failed on the file.
std::optional<TReadSheet> ReadSheetExternally(const QString& path, const QString& kind);

// Writes a workbook by a writer that is not ours: rows of cells (a text, a number or null for
// an empty cell) into the first sheet, through python3-openpyxl ("xlsx") or python3-xlwt
// ("xls"). Nothing when the writer is absent (the caller skips), false when it failed.
std::optional<bool> WriteSheetExternally(const QString& path, const QString& kind, const QJsonArray& rows);

// The text of the PDF as pdftotext gives it (pages separated by form feeds), or nothing when
// pdftotext is absent.
std::optional<QString> PdfText(const QString& path);
// Renders one page (1-based) to a PNG at pngPath through pdftoppm; false when it is absent or
// failed.
bool PdfPageToPng(const QString& pdfPath, int page, const QString& pngPath);

// The build's artefacts folder (build/artefacts), made when missing.
QString ArtefactsDir();
