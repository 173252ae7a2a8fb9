/*
 * Builds the test workbooks on disk: zip packages through minizip, and an Excel 97 stream put
 * together record by record and wrapped in a compound file. WriteCraftedXlsx turns a kind into a
 * recipe of parts with scaled repeat counts. Most recipes go to WriteStreamedPackage, which
 * deflates a part piece by piece; those about the number of parts or the size of the directory go
 * to WriteManyParts. WriteDeclaredXls rests on small helpers that append little-endian fields to a
 * byte array of the caller. The writers return false on failure and may then leave a partial file
 * at the path.
 */
#include "CraftedWorkbooks.h"

#include "platform/sheet/Biff8Writer.h"

#include <QFile>

#include <minizip/zip.h>

#include <cmath>

// The head leaves worksheet and sheetData open, so a sheet is well-formed only when its part ends
// in kSheetTail. The extern declaration in the header gives these constants external linkage,
// which a const at namespace scope would otherwise not have.
const QByteArray kSheetHead = "<?xml version=\"1.0\"?><worksheet "
                              "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const QByteArray kSheetTail = "</sheetData></worksheet>";

bool WriteStreamedPackage(const QString& path, const QList<TStreamedPart>& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const TStreamedPart& p : parts) {
        zip_fileinfo info {};
        // The last argument asks for zip64 sizes, so that a part may pass 4 GB. On failure the
        // comma expression closes the archive first and still returns false.
        if (zipOpenNewFileInZip64(zip, p.Name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                Z_BEST_SPEED, 1) != ZIP_OK)
            return zipClose(zip, nullptr), false;
        // Once a write has failed, ok stays false and the short circuit skips the later ones.
        // minizip takes an unsigned length, so it is a single piece, not the whole part, that has
        // to stay below 4 GB.
        const auto put = [&](const QByteArray& d) {
            ok = ok && zipWriteInFileInZip(zip, d.constData(), unsigned(d.size())) == ZIP_OK;
        };
        put(p.Head);
        // A Repeat of 0 writes only head and tail. Make, when set, wins over Body and gets the
        // repetition's number counted from 0.
        for (qint64 i = 0; i < p.Repeat && ok; ++i)
            put(p.Make ? p.Make(i) : p.Body);
        put(p.Tail);
        zipCloseFileInZip(zip);
    }
    // zipClose stands first in the condition because it has to run even after a failed write: it
    // writes the archive's directory and frees the handle.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

namespace {

// Low byte first, as BIFF wants it: 0x0809 is stored as 09 08.
void Put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void Put32(QByteArray& b, quint32 v)
{
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}

// A record is its type, the length of its data and the data. The length has 16 bits and nothing
// here splits long data, so callers must keep a record small.
void Record(QByteArray& out, quint16 type, const QByteArray& data)
{
    Put16(out, type);
    Put16(out, quint16(data.size()));
    out.append(data);
}

// The body of a record that begins a substream, 16 bytes long; kind is 0x0005 for the workbook
// globals and 0x0010 for a sheet.
QByteArray Bof(quint16 kind)
{
    QByteArray b;
    Put16(b, 0x0600); // BIFF8
    Put16(b, kind);
    Put16(b, 0x0DBB);
    Put16(b, 0x07CC);
    Put32(b, 0);
    Put32(b, 0x06);
    return b;
}

// A cell record's head: row, column, the default format.
QByteArray CellHead(quint32 row, quint16 col)
{
    // BIFF8 keeps a row in 16 bits, so the index must not pass 65535.
    QByteArray b;
    Put16(b, quint16(row));
    Put16(b, col);
    Put16(b, 15);
    return b;
}

// The sheet names' boundary records point at the sheets: their size does not depend on the
// offsets, so the globals are made twice.
QByteArray Globals(int sheets, const QList<quint32>& offsets)
{
    QByteArray g;
    Record(g, 0x0809, Bof(0x0005));
    QByteArray codepage;
    Put16(codepage, 0x04B0);
    Record(g, 0x0042, codepage);
    for (int i = 0; i < sheets; ++i) {
        QByteArray s;
        // value(i) gives 0 for an offset not known yet, so the first pass, with an empty list, has
        // the same length as the second.
        Put32(s, offsets.value(i));
        Put16(s, 0);
        const QByteArray name = "Sheet" + QByteArray::number(i + 1);
        s.append(char(name.size())).append(char(0)).append(name);
        Record(g, 0x0085, s);
    }
    Record(g, 0x000A, {});
    return g;
}

} // namespace

// One sheet substream is built and appended once per sheet; only the names and offsets in the
// globals differ. rows and columns must be at least 1, since the last cell lies at rows - 1 and
// columns - 1.
bool WriteDeclaredXls(const QString& path, int sheets, quint32 rows, quint16 columns)
{
    QByteArray sheet;
    Record(sheet, 0x0809, Bof(0x0010));
    QByteArray dim;
    // The ranges are given as first index and index after the last: 65536 rows declare the rows 0
    // to 65535.
    Put32(dim, 0);
    Put32(dim, rows);
    Put16(dim, 0);
    Put16(dim, columns);
    Put16(dim, 0);
    Record(sheet, 0x0200, dim);
    QByteArray number = CellHead(0, 0);
    const double one = 1;
    number.append(reinterpret_cast<const char*>(&one), sizeof one);
    Record(sheet, 0x0203, number);
    // The last declared cell, an 8-bit text.
    QByteArray label = CellHead(rows - 1, quint16(columns - 1));
    const QByteArray text = "end";
    Put16(label, quint16(text.size()));
    label.append(char(0)).append(text);
    Record(sheet, 0x0204, label);
    Record(sheet, 0x000A, {});
    QList<quint32> offsets;
    // Offsets count from the start of the stream. With two sheets the globals take 66 bytes and
    // each sheet 76, so the sheets begin at 66 and 142.
    const quint32 start = quint32(Globals(sheets, {}).size());
    for (int i = 0; i < sheets; ++i)
        offsets << start + quint32(i * sheet.size());
    QByteArray stream = Globals(sheets, offsets);
    for (int i = 0; i < sheets; ++i)
        stream += sheet;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(CompoundFileWithStream(QStringLiteral("Workbook"), stream)) > 0;
}

namespace {

// A package of that many empty stored parts, each with that many bytes of fields in the
// archive's directory alone, and then the sheet.
bool WriteManyParts(const QString& path, qint64 parts, int fieldBytes, const QByteArray& sheet)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // One field of a kind no reader knows, as long as asked.
    QByteArray field;
    // An extra field is a two-byte kind, a two-byte length and the data, so four of the asked
    // bytes are its head: 60 000 leaves 59 996 of data, stored as 5C EA. Less than 4 gives no
    // field at all.
    if (fieldBytes >= 4) {
        field.append(char(0xFE)).append(char(0xCA));
        field.append(char((fieldBytes - 4) & 0xFF)).append(char((fieldBytes - 4) >> 8));
        field.append(QByteArray(fieldBytes - 4, 'f'));
    }
    bool ok = true;
    for (qint64 i = 0; i < parts && ok; ++i) {
        zip_fileinfo info {};
        const QByteArray name = "xl/media/part" + QByteArray::number(i) + ".bin";
        // The field is passed as the directory's extra data, while the part's local header gets
        // none.
        ok = zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0,
                 field.isEmpty() ? nullptr : field.constData(), uInt(field.size()), nullptr, 0, 0, 1) == ZIP_OK &&
            zipCloseFileInZip(zip) == ZIP_OK;
    }
    zip_fileinfo info {};
    ok = ok &&
        zipOpenNewFileInZip64(zip, "xl/worksheets/sheet1.xml", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
            Z_BEST_SPEED, 1) == ZIP_OK &&
        zipWriteInFileInZip(zip, sheet.constData(), unsigned(sheet.size())) == ZIP_OK &&
        zipCloseFileInZip(zip) == ZIP_OK;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace

bool WriteCraftedXlsx(const QString& path, TCraftedXlsx kind, double scale)
{
    // Rounds and never falls below one repetition: at a scale of 0.01, 3500 becomes 35 and 16
    // becomes 1.
    const auto times = [scale](qint64 n) { return std::max<qint64>(1, qint64(std::llround(double(n) * scale))); };
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString workbook = QStringLiteral("xl/workbook.xml");
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    const QByteArray workbookHead =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    const QByteArray workbookTail = "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray relsHead = "<?xml version=\"1.0\"?><Relationships "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray relsTail = "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const QByteArray tiny = QByteArray("<x/>").repeated(1 << 18); // 1 MB
    const QByteArray goodRow = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    // The elements are never closed, so each repetition goes deeper: 16 of them leave 4 194 304
    // open.
    const QByteArray nested = QByteArray("<x>").repeated(1 << 18); // 262 144 levels
    switch (kind) {
    case TCraftedXlsx::ManyShortCells: {
        const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(1000) + "</row>";
        return WriteStreamedPackage(path, {{sheet, kSheetHead, row, times(3500), kSheetTail}});
    }
    case TCraftedXlsx::TinyElements:
        // The good row comes after the filler, so a reader finds its only cell after passing all
        // of it.
        return WriteStreamedPackage(path, {{sheet, kSheetHead, tiny, times(100), goodRow + kSheetTail}});
    case TCraftedXlsx::SpreadTinyElements:
        return WriteStreamedPackage(path,
            {{workbook, workbookHead, tiny, times(6), workbookTail}, {rels, relsHead, tiny, times(6), relsTail},
                {sheet, kSheetHead, tiny, times(6), goodRow + kSheetTail}});
    case TCraftedXlsx::WorkbookPartBomb:
        return WriteStreamedPackage(path,
            {{workbook, workbookHead, tiny, times(100), workbookTail}, {rels, relsHead, {}, 0, relsTail},
                {sheet, kSheetHead + goodRow + kSheetTail, {}, 0, {}}});
    case TCraftedXlsx::DeepNesting:
        return WriteStreamedPackage(path, {{sheet, kSheetHead, nested, times(16), kSheetTail}});
    case TCraftedXlsx::CellsThenNesting: {
        const QByteArray row = "<row>" + QByteArray("<c><v>1</v></c>").repeated(1000) + "</row>";
        // The nesting is the part's tail and so is held in memory whole, about 12.6 MB at full
        // scale.
        return WriteStreamedPackage(path, {{sheet, kSheetHead, row, times(1800), nested.repeated(int(times(16)))}});
    }
    case TCraftedXlsx::NestedSharedStrings:
        return WriteStreamedPackage(path,
            {{QStringLiteral("xl/sharedStrings.xml"), "<sst><si>", nested, times(16), "</si></sst>"},
                {sheet, kSheetHead + goodRow + kSheetTail, {}, 0, {}}});
    case TCraftedXlsx::NestedWorkbookPart:
        return WriteStreamedPackage(path,
            {{workbook, workbookHead, nested, times(16), workbookTail}, {rels, relsHead, {}, 0, relsTail},
                {sheet, kSheetHead + goodRow + kSheetTail, {}, 0, {}}});
    case TCraftedXlsx::ManyParts:
        return WriteManyParts(path, times(100'000), 0, kSheetHead + goodRow + kSheetTail);
    case TCraftedXlsx::HugeDirectory:
        return WriteManyParts(path, times(1000), 60'000, kSheetHead + goodRow + kSheetTail);
    case TCraftedXlsx::ManyNames: {
        TStreamedPart part {sheet, kSheetHead, {}, times(4000), goodRow + kSheetTail};
        // Piece 7 holds <n7_0/> to <n7_999/>; with the piece's number in the name, no name repeats
        // across the 4000 pieces.
        part.Make = [](qint64 i) {
            QByteArray names;
            const QByteArray stem = "<n" + QByteArray::number(i) + "_";
            for (int k = 0; k < 1000; ++k)
                names += stem + QByteArray::number(k) + "/>";
            return names;
        };
        return WriteStreamedPackage(path, {part});
    }
    }
    return false;
}
