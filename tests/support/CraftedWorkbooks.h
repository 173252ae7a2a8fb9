#pragma once
// Crafted workbooks as an outsider would send them, made by the tests and the benches
// themselves: small files that declare or inflate to far more than any import reads. A part
// of any size is written piece by piece, so that making it costs one piece of memory.

#include "platform/sheet/SheetReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A package part: its head, its body repeated, then its tail. A body made anew for each
// repetition (from its number) when Make is set.
struct TStreamedPart
{
    QString Name;
    QByteArray Head;
    QByteArray Body;
    qint64 Repeat = 0;
    QByteArray Tail;
    std::function<QByteArray(qint64)> Make = {};
};

// Writes a zip package of those parts, each deflated as it is written.
bool WriteStreamedPackage(const QString& path, const QList<TStreamedPart>& parts);

// The head and tail of a worksheet part around its rows.
extern const QByteArray kSheetHead;
extern const QByteArray kSheetTail;

// An Excel 97 workbook of that many sheets, each declaring rows x columns in its dimensions
// record and holding the number 1 in A1 and "end" in its last declared cell.
bool WriteDeclaredXls(const QString& path, int sheets, quint32 rows, quint16 columns);

// The crafted ".xlsx" kinds, each a file of a few hundred kB at most:
enum class TCraftedXlsx {
    ManyShortCells, // 3.5 million one-digit cells in rows of a thousand
    TinyElements, // a sheet of 100 MB of "<x/>"
    SpreadTinyElements, // the workbook part, its relations and the sheet, 6 MB of "<x/>" each
    WorkbookPartBomb, // the workbook part alone 100 MB of "<x/>" before its sheet, the sheet well made
    DeepNesting, // a sheet of 4 million "<x>" open within one another
    CellsThenNesting, // 1.8 million one-digit cells in rows of a thousand, then 4 million "<x>"
    NestedSharedStrings, // a shared string of 4 million "<x>" open within one another
    NestedWorkbookPart, // the workbook part, 4 million "<x>" open within one another
    ManyParts, // 100 000 empty parts beside a well-made sheet
    HugeDirectory, // 1000 empty parts of 60 000 bytes of fields each in the directory alone (zip64)
    ManyNames, // a sheet of 4 million empty elements, each of a name of its own
};
// scale shrinks each (1 for the full size; a smoke run takes less).
bool WriteCraftedXlsx(const QString& path, TCraftedXlsx kind, double scale = 1);

// The reader's limits narrowed for the life of the object (crafted files scaled down with
// them run quickly under the sanitizers), the previous ones back after it.
class TScopedSheetLimits
{
public:
    explicit TScopedSheetLimits(const std::function<void(TSheetReader::TLimits&)>& narrow)
    {
        TSheetReader::TLimits l = TSheetReader::Limits();
        narrow(l);
        fBefore = TSheetReader::SetLimits(l);
    }
    ~TScopedSheetLimits() { TSheetReader::SetLimits(fBefore); }
    TScopedSheetLimits(const TScopedSheetLimits&) = delete;
    TScopedSheetLimits& operator=(const TScopedSheetLimits&) = delete;

private:
    TSheetReader::TLimits fBefore;
};
