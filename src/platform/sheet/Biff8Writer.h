#pragma once

#include "platform/sheet/SheetWriter.h"

#include <QByteArray>
#include <QList>
#include <QMap>

// The Excel 97 format (BIFF8 records in a compound document), as much of it as an exported
// table needs: one worksheet of texts and numbers, bold and shaded rows, column widths.
// A text cell holds at most 4107 characters (one record's worth), a sheet 65536 rows.
class TBiff8Writer final : public TSheetWriter
{
public:
    TBiff8Writer();

protected:
    void DoBeginRow(int row, const TSheetRowStyle& style) override;
    void DoText(int row, int col, const QString& text, const TSheetRowStyle& style) override;
    void DoNumber(int row, int col, double value, const TSheetRowStyle& style) override;
    void DoColumnWidth(int col, double width) override;
    bool DoSave(QSaveFile& file, QString& error) override;

private:
    quint16 Xf(const TSheetRowStyle& style);
    QByteArray Globals(quint32 sheetOffset) const;
    QByteArray Sheet() const;

    // The cell formats beyond the default one, in the order of their XF records.
    QList<TSheetRowStyle> fStyles;
    QList<QRgb> fColors; // palette entries that the fills took over
    QByteArray fCells; // ROW and cell records, in row order
    QMap<int, quint16> fColWidths; // column -> width in 1/256 of a character
    int fLastRow = -1;
    int fLastCol = -1;
};

// A compound document holding one stream named name; a stream under the mini-stream cutoff is
// padded to it, which BIFF readers pass over after the last record.
QByteArray CompoundFileWithStream(const QString& name, QByteArray stream);
