#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Spreadsheet files the client reads: the first worksheet of an Excel 97 workbook (".xls",
// read through FreeXL) or of an Excel 2007 one (".xlsx", the archive through minizip and its XML
// parts read as a stream). The format is told by the file's first bytes, not by its name.
// Every cell is kept as the text the user sees in it: numbers in their shortest form with '.'
// as separator ("0.25", "18"), texts as they are. A date reads as FreeXL writes it from an
// ".xls" ("YYYY-MM-DD") and as its stored serial number from an ".xlsx" ("45291"): no import
// takes a date. Whatever the file holds, reading it either succeeds or gives an error text:
// sizes, indexes and references are checked against the file and against the limits below,
// never trusted, and a limit stops the reading as soon as it is reached.
class TSheetReader
{
public:
    // The cells kept at most, so that a hostile or broken file cannot take the memory or the
    // time: the cells of a sheet, the characters of one cell (as spreadsheet programs keep
    // them), the characters of all cells (and of all shared strings), the inflated bytes of one
    // part of an ".xlsx" package, and the time an ".xls" read may take.
    static constexpr qint64 kMaxCells = 4'000'000;
    static constexpr qint64 kMaxCellChars = 32'767;
    static constexpr qint64 kMaxChars = 16'000'000;
    static constexpr qint64 kMaxPartBytes = qint64(64) << 20;
    static constexpr int kXlsTimeLimitMs = 30'000;

    // The workbook in the file; nothing with error set when it cannot be read.
    static std::optional<TSheetReader> Open(const QString& fileName, QString* error = nullptr);
    // The same from the file's bytes.
    static std::optional<TSheetReader> FromBytes(const QByteArray& data, QString* error = nullptr);

    // The text of the cell at row and column, both counted from 1 as the user counts them;
    // empty for an empty cell and anywhere outside the sheet.
    QString Cell(int row, int col) const;
    // The last row and column that hold a cell (0 for an empty sheet).
    int RowCount() const { return fRows; }
    int ColumnCount() const { return fCols; }
    qint64 CellCount() const { return qint64(fCells.size()); }

    // The time an ".xls" read may take from now on, in milliseconds; the previous one. Tests
    // shorten it.
    static int SetXlsTimeLimit(int ms);

private:
    friend class TSheetBuilder;
    static quint64 Key(int row, int col) { return (quint64(quint32(row)) << 16) | quint16(col); }

    // A cell: its place and where its text lies in fText.
    struct TCell
    {
        quint64 Key;
        quint32 At;
        quint32 Size;
    };
    // Every cell's text one after another: a cell costs its characters and sixteen bytes, not
    // a string and a hash node of its own.
    QString fText;
    std::vector<TCell> fCells; // by place: rows, then columns
    int fRows = 0;
    int fCols = 0;
};
