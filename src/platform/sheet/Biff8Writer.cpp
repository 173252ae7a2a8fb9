/*
 * Writes a one-sheet workbook in the binary Excel 97 format. Rows and cells are turned into
 * records as they arrive and gathered in one buffer, while the styles and fill colours they use
 * are collected in lists. Only on saving are the workbook-wide records made from those lists,
 * joined with the sheet's records and wrapped in a compound file. Cells refer to styles by
 * position, so the lists may grow but must not be reordered once a cell has been written.
 */
#include "platform/sheet/Biff8Writer.h"

#include <QSaveFile>

#include <cstring>
#include <tuple>

namespace {

// Record types.
constexpr quint16 kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031, kXf = 0x00E0,
                  kStyle = 0x0293, kPalette = 0x0092, kBoundSheet = 0x0085, kDimensions = 0x0200, kColInfo = 0x007D,
                  kRow = 0x0208, kNumber = 0x0203, kLabel = 0x0204, kWindow2 = 0x023E;
// The most data one record holds.
constexpr int kMaxRecordData = 8224;
// The first XF of cells; 0 to 14 are the style XFs every workbook has.
constexpr quint16 kDefaultXf = 15;
// Font records 0 to 3 are the regular font; index 4 is never used, so the fifth record is 5.
constexpr quint16 kBoldFont = 5;
// Palette entries 8 to 63; fills take them over from the end.
constexpr int kPaletteSize = 56;
constexpr int kMaxFills = 24;

// Low byte first, as the numbers in both the records and the compound file are little-endian.
void Put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void Put32(QByteArray& b, quint32 v)
{
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}

void PutDouble(QByteArray& b, double v)
{
    // The IEEE 754 bits as they are, low half first; memcpy reads them without breaking the
    // aliasing rules.
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(b, quint32(bits & 0xFFFFFFFFu));
    Put32(b, quint32(bits >> 32));
}

// The length is not checked here; callers keep the data within kMaxRecordData.
void Record(QByteArray& out, quint16 type, const QByteArray& data)
{
    Put16(out, type);
    Put16(out, quint16(data.size()));
    out.append(data);
}

// A string with an 8-bit or 16-bit length, always stored as UTF-16.
QByteArray UnicodeString(const QString& s, bool longLength)
{
    // The length counts UTF-16 units, not bytes, and the flag byte 1 after it says that the units
    // are 16 bits wide. With the short length a string may have at most 255 of them.
    QByteArray b;
    if (longLength)
        Put16(b, quint16(s.size()));
    else
        b.append(char(s.size()));
    b.append(char(1));
    for (QChar c : s)
        Put16(b, c.unicode());
    return b;
}

// Starts a substream; kind is 0x0005 for the workbook globals and 0x0010 for a worksheet.
QByteArray Bof(quint16 kind)
{
    QByteArray d;
    Put16(d, 0x0600); // BIFF8
    Put16(d, kind);
    Put16(d, 0x0DBB); // build
    Put16(d, 0x07CC); // year
    Put32(d, 0);
    Put32(d, 0x00000006);
    return d;
}

QByteArray Font(bool bold, int points = 10, bool italic = false)
{
    QByteArray d;
    // A twentieth of a point each, so 10 pt is 200.
    Put16(d, quint16(points * 20)); // in twips
    Put16(d, quint16((bold ? 0x0001 : 0) | (italic ? 0x0002 : 0))); // older readers take the weight from this bit
    Put16(d, 0x7FFF); // window text colour
    Put16(d, bold ? 700 : 400);
    Put16(d, 0);
    d.append(char(0)).append(char(2)).append(char(1)).append(char(0)); // underline, family, charset, reserved
    d.append(UnicodeString(QStringLiteral("Arial"), false));
    return d;
}

QByteArray XfRecord(quint16 font, bool style, bool wrap, int fillIndex)
{
    QByteArray d;
    Put16(d, font);
    Put16(d, 0); // General number format
    Put16(d, style ? 0xFFF5 : 0x0001); // style: locked, parent none; cell: locked, parent XF 0
    d.append(char(0x20 | (wrap ? 0x08 : 0))); // bottom aligned
    d.append(char(0));
    d.append(char(0));
    d.append(char(style ? 0x00 : 0xF8));
    Put32(d, 0); // no borders
    // Pattern 1, solid, in the top six bits. A solid fill shows its foreground colour, so the
    // palette index goes into the low seven bits below; without a fill the system colours 64 and
    // 65 stand there.
    Put32(d, fillIndex >= 0 ? (1u << 26) : 0u);
    Put16(d, quint16((fillIndex >= 0 ? fillIndex : 64) | (65 << 7)));
    return d;
}

// The palette every workbook starts with, entries 8 to 63.
constexpr QRgb kDefaultPalette[kPaletteSize] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
    0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366,
    0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080,
    0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966, 0x003300,
    0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

int FillPaletteIndex(int nth)
{
    // Fills take entries from 63 downwards: the first gets 63, the 24th gets 40. Entries below
    // that keep their default colours.
    return 8 + kPaletteSize - 1 - nth;
}

} // namespace

TBiff8Writer::TBiff8Writer() : TSheetWriter(TSheetFormat::Excel97) {}

// The XF index of a style, which is added on first use. Globals writes the default XF as 15 and
// then the list in order, so the first style is 16, the second 17. With too many colours the
// writer is marked as failed and the cell falls back to the default format.
quint16 TBiff8Writer::Xf(const TSheetRowStyle& style)
{
    if (style == TSheetRowStyle {})
        return kDefaultXf;
    qsizetype i = fStyles.indexOf(style);
    if (i < 0) {
        // The alpha byte is masked off, so colours that differ only in it share one palette entry.
        if (style.Fill && !fColors.contains(*style.Fill & 0xFFFFFF)) {
            if (fColors.size() >= kMaxFills) {
                Fail(QStringLiteral("Слишком много цветов заливки для формата Excel 97."));
                return kDefaultXf;
            }
            fColors << (*style.Fill & 0xFFFFFF);
        }
        fStyles << style;
        i = fStyles.size() - 1;
    }
    return quint16(kDefaultXf + 1 + i);
}

void TBiff8Writer::DoBeginRow(int row, const TSheetRowStyle& style)
{
    // Noted for unstyled rows as well, since the sheet's dimensions are taken from it.
    fLastRow = row;
    if (style == TSheetRowStyle {})
        return;
    // A formatted row carries its format beyond the written cells too.
    QByteArray d;
    Put16(d, quint16(row));
    Put16(d, 0);
    Put16(d, 0);
    Put16(d, 0x00FF); // default height
    Put16(d, 0);
    Put16(d, 0);
    Put16(d, 0x0180); // reserved bit, row has a format of its own
    Put16(d, Xf(style));
    Record(fCells, kRow, d);
}

void TBiff8Writer::DoText(int row, int col, const QString& text, const TSheetRowStyle& style)
{
    fLastCol = std::max(fLastCol, col);
    // Row, column, XF, length and flag take 9 bytes, which leaves (8224 - 9) / 2 = 4107
    // characters, or 8223 bytes in all.
    QByteArray d;
    Put16(d, quint16(row));
    Put16(d, quint16(col));
    Put16(d, Xf(style));
    // A text cell is one record; longer texts keep as much as fits.
    d.append(UnicodeString(text.left((kMaxRecordData - 9) / 2), true));
    Record(fCells, kLabel, d);
}

void TBiff8Writer::DoNumber(int row, int col, double value, const TSheetRowStyle& style)
{
    fLastCol = std::max(fLastCol, col);
    QByteArray d;
    Put16(d, quint16(row));
    Put16(d, quint16(col));
    Put16(d, Xf(style));
    PutDouble(d, value);
    Record(fCells, kNumber, d);
}

void TBiff8Writer::DoColumnWidth(int col, double width)
{
    // In 1/256 of a character. The cap at 255 keeps the product, 65280 at most, within 16 bits. A
    // second width for a column replaces the first.
    fColWidths[col] = quint16(std::min(255.0, width) * 256);
}

QByteArray TBiff8Writer::Globals(quint32 sheetOffset) const
{
    // Called twice by DoSave, so the size of what it builds must not vary with sheetOffset.
    QByteArray g;
    Record(g, kBof, Bof(0x0005));
    QByteArray cp;
    Put16(cp, 1200); // UTF-16
    Record(g, kCodepage, cp);
    QByteArray w1;
    for (quint16 v :
        {quint16(0x0168), quint16(0x001E), quint16(0x3A98), quint16(0x2328), quint16(0x0038), quint16(0), quint16(0)})
        Put16(w1, v);
    Put16(w1, 0x0001); // one tab selected
    Put16(w1, 0x0258);
    Record(g, kWindow1, w1);
    for (int i = 0; i < 4; ++i)
        Record(g, kFont, Font(false));
    Record(g, kFont, Font(true));
    // The fonts of other sizes and slants follow, one per size, weight and slant, from index 6 on.
    const auto keyOf = [](const TSheetRowStyle& s) {
        // Size 0 means the default of 10, so both give the same key and share a font.
        return std::tuple {s.Bold, s.FontSize > 0 ? s.FontSize : 10, s.Italic};
    };
    QList<std::tuple<bool, int, bool>> sized;
    for (const TSheetRowStyle& s : fStyles)
        if (((s.FontSize > 0 && s.FontSize != 10) || s.Italic) && !sized.contains(keyOf(s))) {
            sized.append(keyOf(s));
            Record(g, kFont, Font(s.Bold, std::get<1>(keyOf(s)), s.Italic));
        }
    const auto fontOf = [&](const TSheetRowStyle& s) {
        // Position in sized plus 6: the first such font has index 6, the next 7. A style that is
        // not in the list has the default size and no slant, and takes the bold font 5 or the
        // regular font 0.
        const qsizetype i = sized.indexOf(keyOf(s));
        return i >= 0 ? quint16(kBoldFont + 1 + i) : s.Bold ? kBoldFont : quint16(0);
    };
    for (int i = 0; i < kDefaultXf; ++i)
        Record(g, kXf, XfRecord(0, true, false, -1));
    Record(g, kXf, XfRecord(0, false, false, -1));
    // The order has to be that of fStyles, because the indexes Xf returned are already in the cell
    // records.
    for (const TSheetRowStyle& s : fStyles) {
        const int fill = s.Fill ? FillPaletteIndex(int(fColors.indexOf(*s.Fill & 0xFFFFFF))) : -1;
        Record(g, kXf, XfRecord(fontOf(s), false, s.Wrap, fill));
    }
    QByteArray style;
    Put16(style, 0x8000); // built-in style on XF 0
    style.append(char(0)).append(char(char(0xFF)));
    Record(g, kStyle, style);
    QByteArray palette;
    Put16(palette, kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i) {
        QRgb c = kDefaultPalette[i];
        // The inverse of FillPaletteIndex: entry 63 gives 0, the first fill, and entry 62 gives 1.
        // Entries beyond the fills in use keep the default colour.
        const qsizetype nth = FillPaletteIndex(0) - (8 + i);
        if (nth >= 0 && nth < fColors.size())
            c = fColors[nth];
        palette.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c))).append(char(0));
    }
    Record(g, kPalette, palette);
    QByteArray sheet;
    // Counted from the start of the stream to the sheet's BOF record.
    Put32(sheet, sheetOffset);
    Put16(sheet, 0); // visible worksheet
    sheet.append(UnicodeString(QStringLiteral("Лист1"), false));
    Record(g, kBoundSheet, sheet);
    Record(g, kEof, {});
    return g;
}

QByteArray TBiff8Writer::Sheet() const
{
    QByteArray s;
    Record(s, kBof, Bof(0x0010));
    QByteArray dim;
    Put32(dim, 0);
    // The end of the range is exclusive, hence the 1 added to the last row here and to the last
    // column below.
    Put32(dim, quint32(fLastRow + 1));
    Put16(dim, 0);
    Put16(dim, quint16(fLastCol + 1));
    Put16(dim, 0);
    Record(s, kDimensions, dim);
    for (auto it = fColWidths.cbegin(); it != fColWidths.cend(); ++it) {
        QByteArray c;
        // First and last column of the range the record covers; here it is one column each.
        Put16(c, quint16(it.key()));
        Put16(c, quint16(it.key()));
        Put16(c, it.value());
        Put16(c, kDefaultXf);
        Put16(c, 0x0002); // user-set width
        Put16(c, 0);
        Record(s, kColInfo, c);
    }
    s.append(fCells);
    QByteArray w2;
    Put16(w2, 0x06B6); // grid lines, headings, zeros, selected, active
    Put16(w2, 0);
    Put16(w2, 0);
    Put32(w2, 64);
    Put16(w2, 0);
    Put16(w2, 0);
    Put32(w2, 0);
    Record(s, kWindow2, w2);
    Record(s, kEof, {});
    return s;
}

bool TBiff8Writer::DoSave(QSaveFile& file, QString& error)
{
    // The sheet starts where the globals end; their size does not depend on the offset.
    const quint32 offset = quint32(Globals(0).size());
    // Globals and sheet share one stream, so the length of the globals is the sheet's position in
    // it.
    const QByteArray doc = CompoundFileWithStream(QStringLiteral("Workbook"), Globals(offset) + Sheet());
    if (file.write(doc) != doc.size()) {
        error = QStringLiteral("Ошибка записи файла \"%1\": %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

namespace {

constexpr int kSector = 512;
constexpr quint32 kFree = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC,
                  kNoStream = 0xFFFFFFFF;
constexpr int kMiniCutoff = 4096;
constexpr int kHeaderDifat = 109;
constexpr int kIdsPerSector = kSector / 4;

QByteArray DirEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    // An entry is 128 bytes, four to a sector. The name field is 64 bytes with the terminating
    // zero, so a name may have 31 characters; its length is given in bytes with the terminator, 18
    // for "Workbook".
    QByteArray e;
    QByteArray n;
    for (QChar c : name)
        Put16(n, c.unicode());
    if (!name.isEmpty())
        Put16(n, 0);
    n.resize(64, '\0');
    e.append(n);
    Put16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
    e.append(char(type));
    e.append(char(1)); // black
    Put32(e, kNoStream);
    Put32(e, kNoStream);
    Put32(e, child);
    e.append(QByteArray(16 + 4 + 8 + 8, '\0')); // class id, state, times
    Put32(e, start);
    Put32(e, size);
    Put32(e, 0);
    return e;
}

} // namespace

QByteArray CompoundFileWithStream(const QString& name, QByteArray stream)
{
    // The format puts streams below 4096 bytes into a separate area of mini sectors. Padding a
    // short stream to the limit avoids needing one, and the padded size is the one recorded.
    if (stream.size() < kMiniCutoff)
        stream.resize(kMiniCutoff, '\0');
    const quint32 streamSize = quint32(stream.size());
    // Fills up the last sector: 5000 bytes become 5120, ten sectors, while streamSize stays 5000.
    stream.resize((stream.size() + kSector - 1) / kSector * kSector, '\0');
    const quint32 dataSectors = quint32(stream.size() / kSector);
    // Sectors: the stream, one directory sector, the allocation table, its overflow list.
    quint32 fatSectors = 0, difSectors = 0;
    // The allocation table also lists its own sectors, so its size is found by repeating until it
    // settles. With 127 data sectors the total is 128 and needs one table sector, then 129 and
    // needs two, then 130 and still two.
    for (;;) {
        const quint32 total = dataSectors + 1 + fatSectors + difSectors;
        const quint32 needFat = (total + kIdsPerSector - 1) / kIdsPerSector;
        // The header lists 109 table sectors and each overflow sector 127 more, rounded up: 236
        // need one overflow sector, 237 need two.
        const quint32 needDif =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kIdsPerSector - 2) / (kIdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDif == difSectors)
            break;
        fatSectors = needFat;
        difSectors = needDif;
    }
    // Sector numbers follow the order in which the parts are appended below; moving one means
    // changing both places.
    const quint32 dirSector = dataSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDif = firstFat + fatSectors;

    QList<quint32> fat(fatSectors * kIdsPerSector, kFree);
    // Each entry holds the number of the next sector in the chain. The stream lies in one run, so
    // that is always i + 1 until the last.
    for (quint32 i = 0; i < dataSectors; ++i)
        fat[i] = i + 1 < dataSectors ? i + 1 : kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSect;
    for (quint32 i = 0; i < difSectors; ++i)
        fat[firstDif + i] = kDifSect;

    QByteArray out;
    // The extra 1 is the header, 512 bytes that have no sector number, so sector 0 starts at byte
    // 512.
    out.reserve(int((1 + dataSectors + 1 + fatSectors + difSectors) * kSector));
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(QByteArray(16, '\0'));
    Put16(out, 0x003E);
    Put16(out, 0x0003);
    Put16(out, 0xFFFE);
    Put16(out, 9); // 512-byte sectors
    Put16(out, 6); // 64-byte mini sectors
    out.append(QByteArray(6, '\0'));
    Put32(out, 0);
    Put32(out, fatSectors);
    Put32(out, dirSector);
    Put32(out, 0);
    Put32(out, kMiniCutoff);
    Put32(out, kEndOfChain); // no mini allocation table
    Put32(out, 0);
    Put32(out, difSectors ? firstDif : kEndOfChain);
    Put32(out, difSectors);
    // Unused slots are filled as free, which also brings the header to exactly 512 bytes.
    for (int i = 0; i < kHeaderDifat; ++i)
        Put32(out, quint32(i) < fatSectors ? firstFat + quint32(i) : kFree);

    out.append(stream);
    QByteArray dir;
    // The root's child is entry 1, the stream, which starts in sector 0.
    dir.append(DirEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    dir.append(DirEntry(name, 2, kNoStream, 0, streamSize));
    // Two empty entries complete the directory sector; without them the allocation table would not
    // start on its sector boundary.
    dir.append(DirEntry(QString(), 0, kNoStream, 0, 0));
    dir.append(DirEntry(QString(), 0, kNoStream, 0, 0));
    out.append(dir);
    for (quint32 id : std::as_const(fat))
        Put32(out, id);
    // Allocation-table sectors beyond the header's 109, 127 to a sector, each ending in the next.
    for (quint32 d = 0; d < difSectors; ++d) {
        for (int i = 0; i < kIdsPerSector - 1; ++i) {
            // Goes on where the header stopped: the first overflow sector begins with table sector
            // 109, the second with 109 + 127 = 236.
            const quint32 k = kHeaderDifat + d * (kIdsPerSector - 1) + quint32(i);
            Put32(out, k < fatSectors ? firstFat + k : kFree);
        }
        Put32(out, d + 1 < difSectors ? firstDif + d + 1 : kEndOfChain);
    }
    return out;
}
