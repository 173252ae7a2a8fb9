#pragma once

#include "platform/report/Report.h"
#include "platform/sheet/TreeExport.h"

#include <optional>

class IProgress;

enum class TReportFormat { Pdf, Spreadsheet, Html, Rtf, Metafile, Text };

// The format a file name's extension asks for, in any letter case: ".pdf", ".xls" or ".xlsx",
// ".html" or ".htm", ".rtf", ".wmf" or ".emf", ".txt"; nothing for any other extension or none.
std::optional<TReportFormat> ReportFormatForFile(const QString& fileName);

// Writes the report's pages to fileName in the format, through QSaveFile: a failure (error
// says why) or a stop through progress (one step per page) leaves no file and an existing one
// as it was.
// - PDF: the pages as printed, creator "Ведомир".
// - HTML and RTF: the pages one after another with page breaks, each band a row of its cells.
// - Text: UTF-8, each band's cells on a grid of characters, pages separated by form feeds.
// - Spreadsheet: the title, the column header once, one row per detail band and the summary,
//   one band cell per column, numbers as numbers; ".xlsx" or else the Excel 97 format.
// - Metafile: each page an enhanced metafile; pages after the first go to "name_2.ext" and on.
TExportResult ExportReport(const TReportPages& pages, const QString& fileName, TReportFormat format,
    IProgress& progress, QString* error = nullptr);

// The files a metafile export of count pages writes.
QStringList MetafileNames(const QString& fileName, int count);
