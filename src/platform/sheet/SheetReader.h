#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Spreadsheet files the client reads: the first worksheet of an Excel 97 workbook (".xls",
// read through FreeXL) or of an Excel 2007 one (".xlsx", the archive through minizip and its XML
// parts through expat, as minizip inflates them). The format is told by the file's first bytes,
// not by its name. Every cell is kept as the text the user sees in it: numbers in their
// shortest form with '.' as separator ("0.25", "18"), texts as they are. A date reads as FreeXL
// writes it from an ".xls" ("YYYY-MM-DD") and as its stored serial number from an ".xlsx"
// ("45291"): no import takes a date. Whatever the file holds, reading it either succeeds or gives an error text:
// sizes, indexes and references are checked against the file and against the limits below,
// never trusted, and a limit stops the reading as soon as it is reached.
class TSheetReader
{
public:
    // What one read may hold and take, so that a hostile or broken file cannot take the memory
    // or the time: the bytes its cells and the workbook's shared strings hold,
    // the bytes the parts of an ".xlsx" package inflate to and the XML tokens they hold, all
    // parts together, the cells the sheets of an ".xls" declare (its reader allocates every one
    // of them at once), and the time of the whole read from the file's first bytes on. The
    // tokens are a few million and so many more for each cell kept: a part of nothing but
    // tiny elements stops soon, a real book of 100 000 rows of eight columns (about 25 MB held
    // and 5 million tokens) reads. The XML parser of a part holds its memory within a bound of
    // its own too: what it keeps for every name and attribute name it meets and every element
    // open.
    struct TLimits
    {
        qint64 HeldBytes = qint64(32) << 20;
        qint64 InflatedBytes = qint64(64) << 20;
        qint64 ParserBytes = qint64(16) << 20;
        qint64 Tokens = 4'000'000;
        qint64 TokensPerCell = 8;
        qint64 DeclaredCells = qint64(1) << 21;
        int TimeMs = 30'000;
    };
    // The characters of one cell, as spreadsheet programs keep them.
    static constexpr qint64 kMaxCellChars = 32'767;

    // The workbook in the file; nothing with error set when it cannot be read. A path that is
    // no regular file (a pipe, a device, a folder) is refused before anything is read from it.
    static std::optional<TSheetReader> Open(const QString& fileName, QString* error = nullptr);
    // The same on a thread of its own while this thread's event loop goes on (timers fire and
    // windows paint; the user's input waits for the end), for a window that must not freeze
    // while a workbook is read. The wait ends at the time limit whatever the read does.
    static std::optional<TSheetReader> OpenWaiting(const QString& fileName, QString* error = nullptr);
    // The same from the file's bytes.
    static std::optional<TSheetReader> FromBytes(const QByteArray& data, QString* error = nullptr);

    // The text of the cell at row and column, both counted from 1 as the user counts them;
    // empty for an empty cell and anywhere outside the sheet.
    QString Cell(int row, int col) const;
    // The last row and column that hold a cell (0 for an empty sheet).
    int RowCount() const { return fRows; }
    int ColumnCount() const { return fCols; }
    qint64 CellCount() const { return qint64(fCells.size()); }
    // The bytes the cells hold (their room is reserved as address space, taken as they fill it).
    qint64 HeldBytes() const { return qint64(fCells.size() * sizeof(TCell)) + qint64(fText.size()) * 2; }

    // The limits of the reads that start from now on; the previous ones. Tests narrow them.
    static TLimits Limits();
    static TLimits SetLimits(const TLimits& limits);
    // The reads going on now on any thread, for tests that watch a window stay alive meanwhile.
    static int ReadsGoingOn();
    // The peak resident memory of the last ".xls" read's child process in kB (it starts as a
    // copy of this process), for the benches.
    static long LastChildPeakKb();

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
