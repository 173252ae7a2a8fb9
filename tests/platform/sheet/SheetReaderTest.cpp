// Workbooks read by our reader: files written by writers that are not ours (openpyxl, xlwt),
// files our own writers made, and broken or hostile files that must give an error, never a crash.
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/SheetWriter.h"

#include "CraftedWorkbooks.h"
#include "ExternalReaders.h"

#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <functional>
#include <string>
#include <thread>

namespace {

QJsonArray Row(std::initializer_list<QJsonValue> cells)
{
    return QJsonArray(cells);
}

// The rows the imports meet: captions, a decimal number, a whole one, "0", empty cells, a quote
// in a text, the end symbol, Cyrillic texts.
QJsonArray SampleRows()
{
    return QJsonArray {
        Row({QStringLiteral("Идентификатор"), QStringLiteral("Абонентский номер"), QStringLiteral("Нагрузка")}),
        Row({12, QStringLiteral("512"), 0.25}),
        Row({13, QStringLiteral("O'Brien"), QStringLiteral("0,5")}),
        Row({QJsonValue::Null, QJsonValue::Null, 0}),
        Row({QStringLiteral("#"), QJsonValue::Null, -1.5e-7}),
    };
}

class SheetReaderFormats : public ::testing::TestWithParam<const char*>
{};

TEST_P(SheetReaderFormats, ReadsWhatAnotherWriterWrote)
{
    const QString kind = QString::fromLatin1(GetParam());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.") + kind);
    const std::optional<bool> written = WriteSheetExternally(path, kind, SampleRows());
    if (!written)
        GTEST_SKIP() << "no independent writer for " << kind.toStdString();
    ASSERT_TRUE(*written);

    QString error;
    std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->RowCount(), 5);
    EXPECT_EQ(s->ColumnCount(), 3);
    struct TCase
    {
        int Row, Col;
        const char* Text;
    };
    const TCase cases[] = {
        {1, 1, "Идентификатор"},
        {1, 2, "Абонентский номер"},
        {2, 1, "12"},
        {2, 2, "512"},
        {2, 3, "0.25"},
        {3, 2, "O'Brien"},
        {3, 3, "0,5"},
        {4, 1, ""},
        {4, 3, "0"},
        {5, 1, "#"},
        {5, 3, "-1.5e-07"},
        {6, 1, ""},
        {1, 4, ""},
        {0, 1, ""},
        {1, 0, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(s->Cell(c.Row, c.Col), QString::fromUtf8(c.Text)) << c.Row << "," << c.Col;
}

TEST_P(SheetReaderFormats, ReadsWhatOurWriterWrote)
{
    const QString kind = QString::fromLatin1(GetParam());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("own.") + kind);
    auto w = TSheetWriter::Create(kind == u"xlsx" ? TSheetFormat::Excel2007 : TSheetFormat::Excel97);
    w->BeginRow(0, {true, false, std::nullopt});
    w->WriteText(0, QStringLiteral("Слой"));
    w->WriteText(2, QStringLiteral("Потребители"));
    w->BeginRow(3);
    w->WriteNumber(0, 7);
    w->WriteNumber(1, 12.75);
    ASSERT_TRUE(w->Save(path)) << w->Error().toStdString();

    QString error;
    std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->Cell(1, 1), QStringLiteral("Слой"));
    EXPECT_EQ(s->Cell(1, 2), QString());
    EXPECT_EQ(s->Cell(1, 3), QStringLiteral("Потребители"));
    EXPECT_EQ(s->Cell(4, 1), QStringLiteral("7"));
    EXPECT_EQ(s->Cell(4, 2), QStringLiteral("12.75"));
    EXPECT_EQ(s->RowCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SheetReaderFormats, ::testing::Values("xlsx", "xls"));

// The numbers of an Excel 97 book read with a point even in a program whose C library writes its
// numbers with a comma (one that did not set them back after Qt's start-up).
TEST(SheetReader, Excel97NumbersReadWithAPointWhateverTheCLibrarysNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numbers.xls"));
    auto w = TSheetWriter::Create(TSheetFormat::Excel97);
    w->BeginRow(0);
    w->WriteNumber(0, 12.75);
    w->WriteNumber(1, -1.5e-7);
    ASSERT_TRUE(w->Save(path)) << w->Error().toStdString();

    const std::string kept = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"))
        GTEST_SKIP() << "the C library has no ru_RU.UTF-8 (scripts/bootstrap generates it)";
    const auto restore = qScopeGuard([&] { std::setlocale(LC_NUMERIC, kept.c_str()); });
    QString error;
    const std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->Cell(1, 1), QStringLiteral("12.75"));
    EXPECT_EQ(s->Cell(1, 2), QStringLiteral("-1.5e-07"));
}

// A package of our own making with the given parts.
QByteArray Package(const QList<std::pair<QString, QByteArray>>& parts)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("p.zip")));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    for (const auto& [name, data] : parts) {
        zip_fileinfo info {};
        if (zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                Z_DEFAULT_COMPRESSION, 0) != ZIP_OK)
            return {};
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SheetXml(const QByteArray& cells)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
        cells + "</sheetData></worksheet>";
}

TEST(SheetReader, BrokenAndHostileFilesGiveAnErrorNotACrash)
{
    struct TCase
    {
        const char* What;
        QByteArray Data;
    };
    const QByteArray strings = "<sst><si><t>a</t></si></sst>";
    const TCase cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("Идентификатор;Нагрузка\n1;2\n")},
        {"ole header only", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')},
        {"zip header only", QByteArray("PK\x03\x04garbage")},
        {"no sheet", Package({{QStringLiteral("xl/other.xml"), "<a/>"}})},
        {"string index past the list",
            Package({{QStringLiteral("xl/sharedStrings.xml"), strings},
                {QStringLiteral("xl/worksheets/sheet1.xml"),
                    SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>")}})},
        {"negative string index",
            Package({{QStringLiteral("xl/sharedStrings.xml"), strings},
                {QStringLiteral("xl/worksheets/sheet1.xml"),
                    SheetXml("<row><c r=\"A1\" t=\"s\"><v>-1</v></c></row>")}})},
        {"column past the sheet",
            Package({{QStringLiteral("xl/worksheets/sheet1.xml"), SheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>")}})},
        {"row past the sheet",
            Package({{QStringLiteral("xl/worksheets/sheet1.xml"),
                SheetXml("<row><c r=\"A99999999999\"><v>1</v></c></row>")}})},
        {"bad reference",
            Package({{QStringLiteral("xl/worksheets/sheet1.xml"), SheetXml("<row><c r=\"1A\"><v>1</v></c></row>")}})},
        {"broken XML", Package({{QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row>"}})},
    };
    for (const TCase& c : cases) {
        QString error;
        EXPECT_FALSE(TSheetReader::FromBytes(c.Data, &error)) << c.What;
        EXPECT_FALSE(error.isEmpty()) << c.What;
    }

    // A well-made package of our own reads, rows and cells without references included.
    QString error;
    std::optional<TSheetReader> s = TSheetReader::FromBytes(
        Package({{QStringLiteral("xl/sharedStrings.xml"), strings},
            {QStringLiteral("xl/worksheets/sheet1.xml"),
                SheetXml("<row r=\"2\"><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><r><t>x</t></r><r><t>y</t></r>"
                         "</is></c><c t=\"b\"><v>1</v></c></row><row><c><v>3.50</v></c></row>")}}),
        &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->Cell(2, 1), QStringLiteral("a"));
    EXPECT_EQ(s->Cell(2, 2), QStringLiteral("xy"));
    EXPECT_EQ(s->Cell(2, 3), QStringLiteral("1"));
    EXPECT_EQ(s->Cell(3, 1), QStringLiteral("3.5"));
    EXPECT_EQ(s->RowCount(), 3);
}

// The first sheet is the one the workbook names first, through its relation, whatever prefix a
// writer binds the namespaces to (here "x" for the sheet's own, "rel" for the relations'), and
// not the part a book usually holds it in.
TEST(SheetReader, TheFirstSheetIsFoundThroughItsRelationWhateverThePrefixes)
{
    const QByteArray workbook =
        "<x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><x:sheets>"
        "<x:sheet name=\"Данные\" sheetId=\"2\" rel:id=\"rId7\"/><x:sheet name=\"Прочее\" sheetId=\"1\" "
        "rel:id=\"rId1\"/></x:sheets></x:workbook>";
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                            "<Relationship Id=\"rId7\" Target=\"/xl/worksheets/data.xml\"/></Relationships>";
    const QByteArray data = "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<x:sheetData><x:row x:r=\"1\"><x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>Нагрузка</x:t>"
                            "</x:is></x:c></x:row><x:row><x:c r=\"B2\"><x:v>0.250</x:v></x:c></x:row></x:sheetData>"
                            "</x:worksheet>";
    QString error;
    const std::optional<TSheetReader> s = TSheetReader::FromBytes(
        Package({{QStringLiteral("xl/workbook.xml"), workbook}, {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
            {QStringLiteral("xl/worksheets/sheet1.xml"), SheetXml("<row><c><v>99</v></c></row>")},
            {QStringLiteral("xl/worksheets/data.xml"), data}}),
        &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->Cell(1, 2), QStringLiteral("Нагрузка"));
    EXPECT_EQ(s->Cell(2, 2), QStringLiteral("0.25"));
    EXPECT_EQ(s->Cell(1, 1), QString());
    EXPECT_EQ(s->CellCount(), 2);
}

// A number cell reads as the general format shows it, whatever digits the file stores it in.
TEST(SheetReader, NumbersReadInTheirShortestForm)
{
    struct TCase
    {
        const char* Stored;
        const char* Shown;
    };
    const TCase cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"0.0", "0"},
        {"18", "18"},
        {"-18", "-18"},
        {"007", "7"},
        {"+5", "5"},
        {" 12 ", "12"},
        {"3.50", "3.5"},
        {"0.25", "0.25"},
        {"-0.125", "-0.125"},
        {"0.0001", "0.0001"},
        {"0.00012345", "0.00012345"},
        {"0.00001", "1e-05"},
        {"-0.0000015", "-1.5e-06"},
        {"123456789012345", "123456789012345"},
        {"1234567890123456", "1.23456789012346e+15"},
        {"99999999999999.9", "99999999999999.9"},
        {"999999999999999.9", "1e+15"},
        {"0.1234567890123456", "0.123456789012346"},
        {"0.30000000000000004", "0.3"},
        {"1E3", "1000"},
        {"2.5e-3", "0.0025"},
        {"12.", "12"},
        {".5", "0.5"},
        {"1,5", "1,5"},
        {"abc", "abc"},
    };
    QByteArray cells;
    int row = 1;
    for (const TCase& c : cases) {
        const QByteArray r = QByteArray::number(row++);
        cells += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + QByteArray(c.Stored) + "</v></c></row>";
    }
    QString error;
    const std::optional<TSheetReader> s =
        TSheetReader::FromBytes(Package({{QStringLiteral("xl/worksheets/sheet1.xml"), SheetXml(cells)}}), &error);
    ASSERT_TRUE(s) << error.toStdString();
    row = 1;
    for (const TCase& c : cases)
        EXPECT_EQ(s->Cell(row++, 1), QString::fromLatin1(c.Shown)) << c.Stored;
}

// Cells in any order, a cell written twice and shared strings used many times read as the sheet
// holds them.
TEST(SheetReader, CellsOutOfOrderAndRepeated)
{
    const QByteArray strings = "<sst><si><t>первая</t></si><si><r><t>вто</t></r><r><t>рая</t></r>"
                               "<rPh><t>фонетика</t></rPh></si></sst>";
    QString error;
    const std::optional<TSheetReader> s = TSheetReader::FromBytes(
        Package({{QStringLiteral("xl/sharedStrings.xml"), strings},
            {QStringLiteral("xl/worksheets/sheet1.xml"),
                SheetXml("<row r=\"3\"><c r=\"B3\" t=\"s\"><v>1</v></c><c r=\"A3\"><v>7</v></c></row>"
                         "<row r=\"1\"><c r=\"C1\" t=\"s\"><v>0</v></c></row>"
                         "<row r=\"3\"><c r=\"B3\" t=\"str\"><v>снова</v></c></row>"
                         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v> 0 </v></c><c t=\"s\"><v>1</v></c>"
                         "<c t=\"inlineStr\"><is><t>&lt;&amp;&gt;</t></is></c></row>")}}),
        &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->RowCount(), 3);
    EXPECT_EQ(s->ColumnCount(), 3);
    EXPECT_EQ(s->CellCount(), 6);
    EXPECT_EQ(s->Cell(1, 3), QStringLiteral("первая"));
    EXPECT_EQ(s->Cell(2, 1), QStringLiteral("первая"));
    EXPECT_EQ(s->Cell(2, 2), QStringLiteral("вторая"));
    EXPECT_EQ(s->Cell(2, 3), QStringLiteral("<&>"));
    EXPECT_EQ(s->Cell(3, 1), QStringLiteral("7"));
    EXPECT_EQ(s->Cell(3, 2), QStringLiteral("снова")) << "the later cell of the same place holds";
    EXPECT_EQ(s->Cell(1, 1), QString());
    EXPECT_EQ(s->Cell(3, 3), QString());
}

// Crafted workbooks stop at the limit they reach, as soon as they reach it, and say which:
// a text longer than a cell holds, a token or a part far larger than any workbook needs (so
// that a small file inflating to a huge text costs a megabyte, not its size), while a sheet of
// a million empty rows is a workbook like any other.
TEST(SheetReader, CraftedWorkbooksStopAtTheLimitTheyReach)
{
    const QByteArray cellHead = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>";
    const QByteArray cellTail = "</t></is></c></row>";
    const qint64 huge = qint64(64) << 20; // characters: well past every limit, far below the old one
    const QByteArray mb(1 << 20, 'x');
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString strings = QStringLiteral("xl/sharedStrings.xml");
    const QString longCell = QStringLiteral("текст ячейки длиннее 32767 знаков");
    struct TCase
    {
        const char* What;
        QList<TStreamedPart> Parts;
        const char* Error; // the end of the error text; nullptr: the book reads
    };
    const TCase cases[] = {
        {"an inline text of a cell's length",
            {{sheet, kSheetHead + cellHead, "x", TSheetReader::kMaxCellChars, cellTail + kSheetTail}}, nullptr},
        {"an inline text one character longer",
            {{sheet, kSheetHead + cellHead, "x", TSheetReader::kMaxCellChars + 1, cellTail + kSheetTail}},
            "текст ячейки длиннее 32767 знаков"},
        {"a rich inline text whose runs together are too long",
            {{sheet, kSheetHead + "<row><c t=\"inlineStr\"><is>", "<r><t>" + QByteArray(1000, 'y') + "</t></r>", 40,
                "</is></c></row>" + kSheetTail}},
            "текст ячейки длиннее 32767 знаков"},
        // A text is handed over in pieces: one in a cell stops at the cell's length, one
        // anywhere else, and a tag, at the length of a token.
        {"a huge inline text", {{sheet, kSheetHead + cellHead, mb, huge >> 20, cellTail + kSheetTail}},
            "текст ячейки длиннее 32767 знаков"},
        {"a huge text between rows", {{sheet, kSheetHead + "<row/>", mb, huge >> 20, "<row/>" + kSheetTail}},
            "лист: элемент или текст книги длиннее 1048576 байт"},
        {"a huge attribute",
            {{sheet, kSheetHead + "<row r=\"", QByteArray(1 << 20, '1'), huge >> 20, "\"/>" + kSheetTail}},
            "лист: элемент или текст книги длиннее 1048576 байт"},
        {"a document type declaring an entity",
            {{sheet, QByteArray(kSheetHead).replace("?><", "?><!DOCTYPE worksheet [<!ENTITY x \"xxxxxxxxxx\">]><"),
                "<row><c t=\"inlineStr\"><is><t>&x;&x;&x;&x;</t></is></c></row>", 10, kSheetTail}},
            "лист повреждён: объявление типа документа, которого в книге не бывает"},
        {"a shared string longer than a cell",
            {{strings, "<sst><si><t>", "z", 40'000, "</t></si></sst>"},
                {sheet, kSheetHead + "<row><c t=\"s\"><v>0</v></c></row>", {}, 0, kSheetTail}},
            "текст ячейки длиннее 32767 знаков"},
        {"a huge shared string",
            {{strings, "<sst><si><t>", mb, huge >> 20, "</t></si></sst>"}, {sheet, kSheetHead, {}, 0, kSheetTail}},
            "текст ячейки длиннее 32767 знаков"},
        {"a huge comment",
            {{sheet, kSheetHead + "<!--", QByteArray("<>").repeated(1 << 19), huge >> 20, "-->" + kSheetTail}},
            "лист: элемент или текст книги длиннее 1048576 байт"},
        {"a deflate bomb of short texts",
            {{sheet, kSheetHead, "<x>" + QByteArray(65536, 'b') + "</x>", TSheetReader::Limits().InflatedBytes >> 16,
                kSheetTail}},
            "лист: части книги вместе больше 64 МБ"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const TCase& c : cases) {
        const QString path = dir.filePath(QStringLiteral("crafted%1.xlsx").arg(n++));
        ASSERT_TRUE(WriteStreamedPackage(path, c.Parts)) << c.What;
        QString error;
        const std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
        if (!c.Error) {
            ASSERT_TRUE(s) << c.What << ": " << error.toStdString();
            EXPECT_EQ(s->Cell(1, 1).size(), TSheetReader::kMaxCellChars) << c.What;
        } else {
            EXPECT_FALSE(s) << c.What;
            EXPECT_TRUE(error.endsWith(QString::fromUtf8(c.Error))) << c.What << ": " << error.toStdString();
        }
        QFile::remove(path);
    }

    // A million empty rows between a caption and a last value.
    const QString rows = dir.filePath(QStringLiteral("rows.xlsx"));
    QByteArray empty;
    for (int r = 2; r < 1000; ++r)
        empty += "<row r=\"" + QByteArray::number(r) + "\"/>";
    QList<TStreamedPart> parts {{sheet,
        kSheetHead + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Идентификатор</t></is></c></row>", {}, 0, {}}};
    // Rows without a number follow the one before: a million of them in 1000-row pieces.
    parts.front().Body = QByteArray("<row/>").repeated(1000);
    parts.front().Repeat = 999;
    parts.front().Tail = "<row r=\"1000000\"><c r=\"B1000000\"><v>7</v></c></row>" + kSheetTail;
    ASSERT_TRUE(WriteStreamedPackage(rows, parts));
    QString error;
    const std::optional<TSheetReader> s = TSheetReader::Open(rows, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->RowCount(), 1'000'000);
    EXPECT_EQ(s->CellCount(), 2);
    EXPECT_EQ(s->Cell(1, 1), QStringLiteral("Идентификатор"));
    EXPECT_EQ(s->Cell(1'000'000, 2), QStringLiteral("7"));
}

// FreeXL allocates every cell the sheets of an ".xls" declare as soon as it opens the book: what
// they declare is read first, and a book declaring more than the import can take is refused
// before the library allocates anything, however few cells it really holds. One cell past the
// bound is refused, the bound itself reads.
TEST(SheetReader, AnExcel97BookDeclaringMoreCellsThanTheImportTakesIsRefusedFirst)
{
    struct TCase
    {
        int Sheets;
        quint32 Rows;
        quint16 Cols;
        bool Reads;
    };
    const TCase cases[] = {
        {1, 100, 8, true},
        {1, 65536, 32, true},
        {1, 65536, 33, false},
        {2, 65536, 16, true},
        {3, 65536, 16, false},
        {4, 65536, 256, false},
        {8, 65536, 256, false},
    };
    QTemporaryDir dir;
    const QString declared =
        QStringLiteral("листы книги объявлены больше чем на %1 ячеек, которые может прочесть импорт")
            .arg(TSheetReader::Limits().DeclaredCells);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Sheets << " x " << c.Rows << " x " << c.Cols);
        const QString path = dir.filePath(QStringLiteral("declared.xls"));
        ASSERT_TRUE(WriteDeclaredXls(path, c.Sheets, c.Rows, c.Cols));
        QString error;
        const std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
        if (c.Reads) {
            ASSERT_TRUE(s) << error.toStdString();
            EXPECT_EQ(s->Cell(1, 1), QStringLiteral("1"));
            EXPECT_EQ(s->Cell(int(c.Rows), c.Cols), QStringLiteral("end"));
            EXPECT_EQ(s->CellCount(), 2);
        } else {
            EXPECT_FALSE(s);
            EXPECT_EQ(error.toStdString(), declared.toStdString());
        }
    }
}

// What a read holds is bounded by its memory, whatever the count of cells or strings: a small
// file of many one-character cells, or of shared strings, stops when the cells and strings
// read so far hold the bound, and a read that succeeds holds less. (The bound is narrowed to
// 4 MB and the files with it, to a tenth of the crafted size.)
TEST(SheetReader, WhatAReadHoldsIsBoundedByMemoryNotByACount)
{
    const TScopedSheetLimits narrow([](TSheetReader::TLimits& l) { l.HeldBytes = qint64(4) << 20; });
    QTemporaryDir dir;
    const QString tooMuch = QStringLiteral("данные книги больше 4 МБ, которые может удержать импорт");
    const QString cells = dir.filePath(QStringLiteral("cells.xlsx"));
    ASSERT_TRUE(WriteCraftedXlsx(cells, TCraftedXlsx::ManyShortCells, 0.1));
    QString error;
    EXPECT_FALSE(TSheetReader::Open(cells, &error));
    EXPECT_EQ(error.toStdString(), tooMuch.toStdString());

    const QString strings = dir.filePath(QStringLiteral("strings.xlsx"));
    ASSERT_TRUE(WriteStreamedPackage(strings,
        {{QStringLiteral("xl/sharedStrings.xml"), "<sst>", "<si><t>a</t></si>", 500'000, "</sst>"},
            {QStringLiteral("xl/worksheets/sheet1.xml"), kSheetHead + "<row><c t=\"s\"><v>0</v></c></row>", {}, 0,
                kSheetTail}}));
    error.clear();
    EXPECT_FALSE(TSheetReader::Open(strings, &error));
    EXPECT_EQ(error.toStdString(), tooMuch.toStdString());

    // A fifth of the cells reads, within the bound.
    const QString fewer = dir.filePath(QStringLiteral("fewer.xlsx"));
    ASSERT_TRUE(WriteCraftedXlsx(fewer, TCraftedXlsx::ManyShortCells, 0.02));
    const std::optional<TSheetReader> s = TSheetReader::Open(fewer, &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->CellCount(), 70'000);
    EXPECT_EQ(s->Cell(70, 1000), QStringLiteral("1"));
    EXPECT_LE(s->HeldBytes(), TSheetReader::Limits().HeldBytes);
}

// A crafted kind at a scale, and the error that refuses it.
struct TCraftedCase
{
    TCraftedXlsx Kind;
    double Scale;
    QString Error;
};

// Each crafted workbook made and read: refused with its error.
void ExpectRefused(const QList<TCraftedCase>& cases)
{
    QTemporaryDir dir;
    for (const TCraftedCase& c : cases) {
        const QString path = dir.filePath(QStringLiteral("crafted.xlsx"));
        QFile::remove(path);
        ASSERT_TRUE(WriteCraftedXlsx(path, c.Kind, c.Scale));
        QString error;
        EXPECT_FALSE(TSheetReader::Open(path, &error)) << int(c.Kind);
        EXPECT_EQ(error.toStdString(), c.Error.toStdString()) << int(c.Kind);
    }
}

// Bombs of tiny elements spend one budget of the whole workbook (bytes inflated, elements
// read), wherever they lie: in the sheet, spread over the workbook part, its relations and the
// sheet (each within the bound alone), or in the workbook part alone, whose error refuses the
// book rather than leaving the usual sheet to be read. (The bound is narrowed to a quarter
// and the files with it, the spread one to a sixth: 1 MB of tiny elements in each part.)
TEST(SheetReader, TinyElementBombsSpendOneBudgetOfTheWholeWorkbook)
{
    const TScopedSheetLimits narrow([](TSheetReader::TLimits& l) { l.Tokens = 1'000'000; });
    const QString tokens = QStringLiteral("в книге намного больше элементов разметки, чем нужно её ячейкам");
    ExpectRefused({
        {TCraftedXlsx::TinyElements, 0.1, QStringLiteral("лист: ") + tokens},
        {TCraftedXlsx::SpreadTinyElements, 1 / 6.0, QStringLiteral("связи книги: ") + tokens},
        {TCraftedXlsx::WorkbookPartBomb, 0.1, QStringLiteral("список листов: ") + tokens},
    });
    // A broken workbook part refuses the book too.
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    ASSERT_TRUE(WriteStreamedPackage(broken,
        {{QStringLiteral("xl/workbook.xml"), "<workbook><sheets><oops></sheets>", {}, 0, {}},
            {QStringLiteral("xl/worksheets/sheet1.xml"), kSheetHead + "<row><c><v>1</v></c></row>" + kSheetTail, {}, 0,
                {}}}));
    QString error;
    EXPECT_FALSE(TSheetReader::Open(broken, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("список листов повреждён"))) << error.toStdString();
}

// Elements open within one another are bounded in every part, far below what would cost the
// parser memory or time: a worksheet, its shared strings or the workbook part nesting deeper is
// refused at once, also after a great many cells, while a sheet whose cells lie within extensions
// some dozens of levels deep still reads. The parser's memory is bounded whatever else makes it
// grow: a part of elements each named anew is refused too. (The crafted files scaled to a
// fortieth: a hundred thousand levels; the names to a tenth, 400 000.)
TEST(SheetReader, DeepNestingAndNamesWithoutEndAreRefusedInEveryPart)
{
    const QString deep = QStringLiteral("элементы разметки вложены друг в друга глубже, чем бывает в книге");
    ExpectRefused({
        {TCraftedXlsx::DeepNesting, 1 / 40.0, QStringLiteral("лист: ") + deep},
        {TCraftedXlsx::CellsThenNesting, 1 / 40.0, QStringLiteral("лист: ") + deep},
        {TCraftedXlsx::NestedSharedStrings, 1 / 40.0, QStringLiteral("список строк: ") + deep},
        {TCraftedXlsx::NestedWorkbookPart, 1 / 40.0, QStringLiteral("список листов: ") + deep},
        {TCraftedXlsx::ManyNames, 0.1,
            QStringLiteral("лист: в разметке намного больше разных имён, чем бывает в книге")},
    });

    // Fifty levels of extensions around the sheet's data: nine more than any part holds.
    const QByteArray open = QByteArray("<ext>").repeated(50);
    const QByteArray close = QByteArray("</ext>").repeated(50);
    QString error;
    const std::optional<TSheetReader> s =
        TSheetReader::FromBytes(Package({{QStringLiteral("xl/worksheets/sheet1.xml"),
                                    "<worksheet><extLst>" + open +
                                        "<sheetData><row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><r><t>глубоко</t>"
                                        "</r></is></c></row></sheetData>" +
                                        close + "</extLst></worksheet>"}}),
            &error);
    ASSERT_TRUE(s) << error.toStdString();
    EXPECT_EQ(s->Cell(2, 2), QStringLiteral("глубоко"));
}

// The archive's directory is walked once for the whole read, within its bounds: a package of far
// more parts than a workbook holds, or whose directory is far larger than a workbook's, is
// refused, while one of some thousands of parts reads. (The crafted files scaled: ten thousand
// and one parts; 80 parts of 60 000 bytes of fields.)
TEST(SheetReader, ThePackagesDirectoryIsBoundedAndWalkedOnce)
{
    QTemporaryDir dir;
    struct TCase
    {
        TCraftedXlsx Kind;
        double Scale;
        const char* Error; // nullptr: the book reads
    };
    const TCase cases[] = {
        {TCraftedXlsx::ManyParts, 0.10001, "в архиве намного больше частей, чем бывает в книге"},
        {TCraftedXlsx::HugeDirectory, 0.08, "оглавление архива намного больше, чем бывает у книги"},
        {TCraftedXlsx::ManyParts, 0.05, nullptr},
        {TCraftedXlsx::HugeDirectory, 0.05, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Kind) << " x " << c.Scale);
        const QString path = dir.filePath(QStringLiteral("parts.xlsx"));
        QFile::remove(path);
        ASSERT_TRUE(WriteCraftedXlsx(path, c.Kind, c.Scale));
        QString error;
        const std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
        if (c.Error) {
            EXPECT_FALSE(s);
            EXPECT_EQ(error.toStdString(), c.Error);
        } else {
            ASSERT_TRUE(s) << error.toStdString();
            EXPECT_EQ(s->Cell(1, 1), QStringLiteral("1"));
        }
    }
}

// A package of our own with the bytes of its archive changed by change.
QByteArray Spoilt(const QByteArray& package, const std::function<void(QByteArray&)>& change)
{
    QByteArray bytes = package;
    change(bytes);
    return bytes;
}

// Sets the 16 or 32 bits at an offset after every header of that signature ("PK\1\2" for the
// directory's entries, "PK\3\4" for the parts' own headers).
void SetInHeaders(QByteArray& zip, const QByteArray& signature, int offset, quint32 value, int bytes)
{
    for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
        for (int i = 0; i < bytes; ++i)
            zip[at + offset + i] = char((value >> (8 * i)) & 0xFF);
    }
}

// Every refusal says in words what is wrong with the file, never in the XML library's English
// nor by an internal count: a part that does not parse, a part the package holds but that cannot
// be read (its headers disagree, its data does not match its checksum, a method or encryption the
// reader does not know), too many elements for the cells read.
TEST(SheetReader, EveryRefusalSaysInWordsWhatIsWrong)
{
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const QByteArray good = Package({{sheet, SheetXml("<row><c><v>1</v></c></row>")}});
    ASSERT_TRUE(TSheetReader::FromBytes(good));
    const QByteArray local("PK\3\4"), central("PK\1\2");
    struct TCase
    {
        const char* What;
        QByteArray Data;
        const char* Error;
    };
    const TCase cases[] = {
        {"an unknown encoding",
            Package({{sheet, "<?xml version=\"1.0\" encoding=\"x-none\"?>" + SheetXml("<row/>").mid(21)}}),
            "лист повреждён: кодировка текста неизвестна или не совпадает с объявленной (строка 1)"},
        {"an invalid character", Package({{sheet, SheetXml("<row>\x01</row>")}}),
            "лист повреждён: в разметке недопустимый знак (строка 1)"},
        {"an attribute twice", Package({{sheet, SheetXml("<row r=\"1\" r=\"2\"/>")}}),
            "лист повреждён: у элемента два атрибута одного имени (строка 1)"},
        {"a tag closed by another name", Package({{sheet, SheetXml("<row></rows>")}}),
            "лист повреждён: элемент закрыт не тем именем, каким открыт (строка 1)"},
        {"a part cut short", Package({{sheet, "<worksheet><sheetData><row>"}}),
            "лист повреждён: в нём нет разметки или она обрывается (строка 1)"},
        {"headers that disagree", Spoilt(good, [&](QByteArray& z) { SetInHeaders(z, local, 14, 0x12345678, 4); }),
            "лист повреждён: его заголовки в архиве не сходятся (размер или контрольная сумма)"},
        {"data that does not match its checksum",
            Spoilt(good,
                [&](QByteArray& z) {
                    SetInHeaders(z, local, 14, 0x12345678, 4);
                    SetInHeaders(z, central, 16, 0x12345678, 4);
                }),
            "лист повреждён: его контрольная сумма не сходится: данные испорчены"},
        {"a method the reader does not know",
            Spoilt(good,
                [&](QByteArray& z) {
                    SetInHeaders(z, local, 8, 99, 2);
                    SetInHeaders(z, central, 10, 99, 2);
                }),
            "лист не читается: сжат способом, которого импорт не знает"},
        {"encrypted",
            Spoilt(good,
                [&](QByteArray& z) {
                    SetInHeaders(z, local, 6, 1, 2);
                    SetInHeaders(z, central, 8, 1, 2);
                }),
            "лист не читается: зашифрован паролем"},
        {"shared strings that disagree with their headers",
            Spoilt(Package({{QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>a</t></si></sst>"},
                       {sheet, SheetXml("<row><c t=\"s\"><v>0</v></c></row>")}}),
                [&](QByteArray& z) { SetInHeaders(z, local, 14, 0x12345678, 4); }),
            "список строк повреждён: его заголовки в архиве не сходятся (размер или контрольная сумма)"},
    };
    for (const TCase& c : cases) {
        QString error;
        EXPECT_FALSE(TSheetReader::FromBytes(c.Data, &error)) << c.What;
        EXPECT_EQ(error.toStdString(), c.Error) << c.What;
    }

    // Far more elements than the cells read need, with no count the user never set.
    const TScopedSheetLimits narrow([](TSheetReader::TLimits& l) { l.Tokens = 1000; });
    QString error;
    EXPECT_FALSE(TSheetReader::FromBytes(Package({{sheet, SheetXml(QByteArray("<x/>").repeated(2000))}}), &error));
    EXPECT_EQ(error.toStdString(), "лист: в книге намного больше элементов разметки, чем нужно её ячейкам");
}

// A row's number is a whole number within the sheet, or the row is refused, however far past
// the sheet or the machine's integers it lies; a row without one follows the one before. A
// relation's target is resolved within the package, through "." and "..", and one leading out
// of it refuses the book.
TEST(SheetReader, RowNumbersPastTheSheetAreRefusedAndTargetsResolveWithinThePackage)
{
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    for (const char* r : {"1048577", "4294967297", "99999999999999999999", "-1", "0", "x1", "1.5"}) {
        QString error;
        EXPECT_FALSE(TSheetReader::FromBytes(
            Package({{sheet,
                SheetXml("<row r=\"1\"><c><v>1</v></c></row><row r=\"" + QByteArray(r) + "\"><c><v>2</v></c></row>")}}),
            &error))
            << r;
        EXPECT_EQ(error.toStdString(), "номер строки неверен") << r;
    }
    QString error;
    const std::optional<TSheetReader> rows = TSheetReader::FromBytes(
        Package({{sheet,
            SheetXml("<row r=\" 2 \"><c><v>1</v></c></row><row r=\"\"/><row r=\"+5\"><c><v>2</v></c></row>"
                     "<row><c><v>3</v></c></row><row r=\"1048576\"><c><v>4</v></c></row>")}}),
        &error);
    ASSERT_TRUE(rows) << error.toStdString();
    EXPECT_EQ(rows->Cell(2, 1), QStringLiteral("1"));
    EXPECT_EQ(rows->Cell(5, 1), QStringLiteral("2"));
    EXPECT_EQ(rows->Cell(6, 1), QStringLiteral("3"));
    EXPECT_EQ(rows->Cell(1'048'576, 1), QStringLiteral("4"));
    EXPECT_EQ(rows->CellCount(), 4);

    const QByteArray workbook =
        "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"Данные\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    struct TCase
    {
        const char* Target;
        const char* Error; // nullptr: the sheet reads
    };
    const TCase cases[] = {
        {"../xl/worksheets/data.xml", nullptr},
        {"./worksheets/../worksheets/./data.xml", nullptr},
        {"/xl/worksheets/data.xml", nullptr},
        {"worksheets/d%61ta.xml", nullptr},
        {"../../xl/worksheets/data.xml", "связь книги ведёт к листу вне архива"},
        {"/../xl/worksheets/data.xml", "связь книги ведёт к листу вне архива"},
    };
    for (const TCase& c : cases) {
        const QByteArray rels =
            "<Relationships><Relationship Id=\"rId1\" Target=\"" + QByteArray(c.Target) + "\"/></Relationships>";
        const std::optional<TSheetReader> s = TSheetReader::FromBytes(
            Package(
                {{QStringLiteral("xl/workbook.xml"), workbook}, {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                    {QStringLiteral("xl/worksheets/data.xml"), SheetXml("<row><c><v>42</v></c></row>")},
                    {QStringLiteral("xl/worksheets/sheet1.xml"), SheetXml("<row><c><v>99</v></c></row>")}}),
            &error);
        if (c.Error) {
            EXPECT_FALSE(s) << c.Target;
            EXPECT_EQ(error.toStdString(), c.Error) << c.Target;
        } else {
            ASSERT_TRUE(s) << c.Target << ": " << error.toStdString();
            EXPECT_EQ(s->Cell(1, 1), QStringLiteral("42")) << c.Target;
        }
    }
}

// A path that is no regular file is refused before anything is read from it: a pipe (here one
// this test keeps open for writing, holding a workbook's first bytes, so that a read would wait
// for the rest), a folder, a device.
TEST(SheetReader, APathThatIsNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.xls"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int end = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(end, 0);
    const char head[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    ASSERT_EQ(::write(end, head, sizeof head), ssize_t(sizeof head));
    const TScopedSheetLimits narrow([](TSheetReader::TLimits& l) { l.TimeMs = 300; });
    for (const QString& path : {fifo, dir.path(), QStringLiteral("/dev/zero")}) {
        QString error;
        EXPECT_FALSE(TSheetReader::Open(path, &error)) << path.toStdString();
        EXPECT_EQ(error.toStdString(), "это не файл книги, а папка, канал или устройство") << path.toStdString();
    }
    ::close(end);
}

// The time limit holds over the whole read of either format, its first bytes included: with
// no time at all, a well-made book of each is refused, and with the usual limit it reads.
TEST(SheetReader, TheTimeLimitHoldsOverTheWholeReadOfEitherFormat)
{
    QTemporaryDir dir;
    for (const char* kind : {"xlsx", "xls"}) {
        const QString path = dir.filePath(QStringLiteral("book.") + QLatin1String(kind));
        auto w = TSheetWriter::Create(QLatin1String(kind) == u"xlsx" ? TSheetFormat::Excel2007 : TSheetFormat::Excel97);
        w->BeginRow(0);
        w->WriteNumber(0, 7);
        ASSERT_TRUE(w->Save(path));
        QString error;
        {
            const TScopedSheetLimits none([](TSheetReader::TLimits& l) { l.TimeMs = 0; });
            EXPECT_FALSE(TSheetReader::Open(path, &error)) << kind;
            EXPECT_EQ(error.toStdString(), "чтение книги не закончилось за 0 с") << kind;
        }
        const std::optional<TSheetReader> s = TSheetReader::Open(path, &error);
        ASSERT_TRUE(s) << kind << ": " << error.toStdString();
        EXPECT_EQ(s->Cell(1, 1), QStringLiteral("7"));
    }
}

TEST(SheetReader, AMissingFileSaysSo)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(TSheetReader::Open(dir.filePath(QStringLiteral("нет.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
