// The grid widget offscreen: cell colours read back from its painted pixels, wrapping and
// growing rows, the caption strip over the columns, hiding and showing columns through the
// column menu, and the layout kept in a settings file in a temporary folder.

#include "platform/grid/GridCellsModel.h"
#include "platform/grid/XSGridPro.h"
#include "platform/ini/IniFile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A shown grid of plain data cells: no fixed rows or columns, white cells, current cell (0, 0).
std::unique_ptr<TXSGridPro> DataGrid(int cols, int rows)
{
    // With no fixed rows or columns, cell (0, 0) is a data cell and can be the current one. Tests
    // that need fixed cells add them afterwards.
    auto g = std::make_unique<TXSGridPro>();
    g->SetFixedRows(0);
    g->SetFixedCols(0);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    // White serves the colour tests as the sign that nothing has coloured a cell.
    g->SetGridColor(clWhite);
    g->SetCol(0);
    g->SetRow(0);
    g->resize(500, 300);
    g->show();
    // The widget has to be on screen before its cells are measured or grabbed. EXPECT is used
    // because ASSERT needs a function returning void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    return g;
}

// The colour painted inside a cell, away from its text (which stands at the top left).
TColor PaintedColour(TXSGridPro& g, int col, int row)
{
    // The viewport is grabbed, not the whole widget, since CellRect counts from the viewport's
    // corner. grab() paints at once, so changes made just before it are in the picture.
    const QImage img = g.Grid->viewport()->grab().toImage();
    const QRect r = g.CellRect(col, row);
    // A hidden column or a row scrolled out of sight has an empty rectangle, and a pixel taken
    // from it would say nothing about the cell.
    EXPECT_FALSE(r.isEmpty());
    return QColorToColor(img.pixelColor(r.right() - 2, r.bottom() - 2));
}

} // namespace

// A column with conditions on picks one of three fills, or none, from the cell's number and two
// thresholds whose order matters.
TEST(XSGridPro, NumericConditionsColourCellsByTheirThresholds)
{
    struct Case
    {
        const char* text;
        double more, less;
        TColor expected;
    };
    // No colour is set below, so these are the ones a column starts with. The names follow the
    // properties, not the size of the number: a value above both thresholds is painted in `less`.
    const TColor more = 10921727, mid = 12251771, less = 16765606;
    // 12 lies above both thresholds whichever way round they stand, and 3 below both. Only 7
    // depends on their order: it is the middle with 5 and 10, and keeps the grid's white with 10
    // and 5.
    const Case cases[] = {
        {"0", 0, 0, mid}, // the defaults: zero is the middle
        {"5", 0, 0, less}, // positive values take LessColor
        {"-3", 0, 0, more}, // negative ones MoreColor
        {"abc", 0, 0, mid}, // no number counts as 0
        {"7", 5, 10, mid}, // between MoreValue and LessValue
        {"12", 5, 10, less}, // above MoreValue
        {"12", 10, 5, less}, // above MoreValue when it is the larger
        {"3", 10, 5, more}, // below LessValue
        {"7", 10, 5, clWhite}, // between them the other way round: the colour stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " more " + std::to_string(c.more) + " less " + std::to_string(c.less));
        auto g = DataGrid(2, 3);
        TColAttr* a = g->ColAttr(1);
        a->SetColType(ctNumeric);
        a->SetConditions(true);
        a->SetMoreValue(c.more);
        a->SetLessValue(c.less);
        // Cell (1, 1) is used because (0, 0) is the current cell, whose own colour would cover the
        // condition's.
        g->SetCells(1, 1, QString::fromUtf8(c.text));
        EXPECT_EQ(PaintedColour(*g, 1, 1), c.expected);
    }
}

// Several rules can colour the same cell, and the cases put one over another to pin down which
// wins. Each case names the cell to look at, which need not be the cell that was written.
TEST(XSGridPro, BandingMarksColourColumnsFixedCellsAndTheCurrentCellColourInTheirOrder)
{
    const TColor band = 0x00E0F0FF, mark = 0x0000FFFF;
    struct Case
    {
        const char* name;
        // Runs on a grid of 4 columns and 6 rows that is already shown, with (0, 0) current, just
        // before the picture is taken.
        std::function<void(TXSGridPro&)> setUp;
        int col, row;
        TColor expected;
    };
    // The third value chooses rows (true) or columns (false) and the last one the step: with 2,
    // row 2 is banded and row 3 is not.
    auto banded = [&](TXSGridPro& g) { g.SetBGLine(TBGrc {true, band, true, 2}); };
    const Case cases[] = {
        {"a banded row", banded, 1, 2, band},
        {"a row between bands", banded, 1, 3, clWhite},
        {"columns banded",
            [&](TXSGridPro& g) {
                g.SetBGLine(TBGrc {true, band, false, 2});
            },
            2, 3, band},
        {"banding every 0 rows bands nothing",
            [&](TXSGridPro& g) {
                // A step of 0 has to be accepted and simply give no bands.
                g.SetBGLine(TBGrc {true, band, true, 0});
            },
            1, 2, clWhite},
        {"a marked row over a band",
            [&](TXSGridPro& g) {
                banded(g);
                g.SetMarkColor(mark);
                g.ColAttr(2)->SetColType(ctMark);
                // The mark is in column 2 while the colour is read in column 1, because a mark
                // colours its whole row.
                g.SetCells(2, 2, QStringLiteral("1"));
            },
            1, 2, mark},
        {"a mark other than 1",
            [&](TXSGridPro& g) {
                g.SetMarkColor(mark);
                g.ColAttr(2)->SetColType(ctMark);
                g.SetCells(2, 3, QStringLiteral("2"));
            },
            1, 3, clWhite},
        {"a colour column",
            [&](TXSGridPro& g) {
                g.ColAttr(1)->SetColType(ctColor);
                // The text is a decimal colour number: "255" is read as 0x000000FF.
                g.SetCells(1, 3, QStringLiteral("255"));
            },
            1, 3, 0x000000FF},
        {"an unreadable colour is white",
            [&](TXSGridPro& g) {
                // Row 2 is banded first, so white here can only come from the colour column itself
                // and not from a cell left unpainted.
                banded(g);
                g.ColAttr(1)->SetColType(ctColor);
                g.SetCells(1, 2, QStringLiteral("red"));
            },
            1, 2, clWhite},
        {"a logical cell holding 2 shows its fill only",
            [&](TXSGridPro& g) {
                banded(g);
                g.ColAttr(1)->SetColType(ctLogical);
                // The 2 is none of the values drawn as words or pictures, so the band stays
                // visible under it.
                g.SetCells(1, 2, QStringLiteral("2"));
            },
            1, 2, band},
        {"a fixed cell",
            [&](TXSGridPro& g) {
                g.SetFixedColor(0x00123456);
                g.SetFixedRows(1);
            },
            1, 0, 0x00123456},
        {"the current cell",
            [&](TXSGridPro& g) {
                g.SetCol(1);
                g.SetRow(3);
            },
            1, 3, clNavy},
        {"the current cell underlined only",
            [&](TXSGridPro& g) {
                // With a line as the mark of the current cell the fill is left alone, so the pixel
                // keeps the grid's white.
                g.SetSelectType(stLine);
                g.SetCol(1);
                g.SetRow(3);
            },
            1, 3, clWhite},
        {"the current row of a grid selecting rows",
            [&](TXSGridPro& g) {
                // The option is added to those already set. Column 2 is then read while the
                // current column is still 0, which shows that the whole row is filled.
                g.SetGridOptions(g.GridOptions() | goRowSelect);
                g.SetRow(3);
            },
            2, 3, clNavy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = DataGrid(4, 6);
        c.setUp(*g);
        EXPECT_EQ(PaintedColour(*g, c.col, c.row), c.expected);
    }
}

TEST(XSGridPro, LogicalCellsShowTheirWordsOrNothing)
{
    auto g = DataGrid(2, 4);
    g->ColAttr(1)->SetColType(ctLogical);
    g->SetCells(1, 1, QStringLiteral("1"));
    g->SetCells(1, 2, QStringLiteral("0"));
    g->SetCells(1, 3, QStringLiteral("-1"));
    // Looks at the whole cell and not at one pixel, since a word may cover only a small part of
    // it. Any pixel that is not white counts as ink, so the cells tested must have no band and
    // must not be current.
    auto inkInCell = [&](int row) {
        const QImage img = g->Grid->viewport()->grab().toImage();
        const QRect r = g->CellRect(1, row);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixelColor(x, y) != Qt::white)
                    return true;
        return false;
    };
    // Empty pictures without words: nothing at all.
    for (int row = 1; row <= 3; ++row)
        EXPECT_FALSE(inkInCell(row)) << row;
    // Words are switched on without giving any pictures; the values 1, 0 and -1 each then have
    // something to show.
    TPics words;
    words.ShowByWords = true;
    g->SetLogicalPics(words);
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(inkInCell(row)) << row;
}

// The break character stays at the end of its line, so joining the lines gives back the text. Only
// wrapping by symbols may cut inside a word.
TEST(XSGridPro, SplitCellLinesBreaksWordsOnlyAfterBreakCharactersAndSymbolsAnywhere)
{
    const QFont font;
    const QFontMetrics fm(font);
    // Widths are measured with the same metrics the splitter gets, so the expected lines do not
    // depend on the font of the machine.
    auto w = [&](const char* s) { return fm.horizontalAdvance(QString::fromLatin1(s)); };
    struct Case
    {
        const char* text;
        int width;
        TWrapType wrap;
        QStringList expected;
    };
    // In the first case "aaaa aaaa " with its trailing space is wider than the limit, so the first
    // line is "aaaa "; the remaining "aaaa aaaa" ends without a space and fits. In the second
    // "aa," fits but "aa,aa" does not.
    const Case cases[] = {
        {"aaaa aaaa aaaa", w("aaaa aaaa") + 1, wtWord, {"aaaa ", "aaaa aaaa"}},
        {"aa,aa,aa", w("aa,a"), wtWord, {"aa,", "aa,", "aa"}},
        {"aa.aa aa", w("aa.a"), wtWord, {"aa.", "aa ", "aa"}},
        {"aaaaaaaaaaaa", w("aaa"), wtWord, {"aaaaaaaaaaaa"}}, // no break character: one line
        {"aaaaaaaa", w("aaa"), wtSymbol, {"aaa", "aaa", "aa"}},
        {"aaaa aaaa", w("a"), wtNone, {"aaaa aaaa"}},
        {"", 10, wtWord, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList lines = SplitCellLines(QString::fromLatin1(c.text), fm, c.width, c.wrap);
        EXPECT_EQ(lines, c.expected);
        // Starts at the second line, as the first begins wherever the text does.
        for (int i = 1; i < lines.size(); ++i)
            EXPECT_FALSE(lines[i].startsWith(u',') || lines[i].startsWith(u'.'));
    }
}

// Row heights are fitted while painting, so each grab below is a step of the test and not just a
// look at the result. Between a change and the next grab the height is the default one again.
TEST(XSGridPro, WrappedRowsGrowToTheirLinesAndStartAgainWhenWrittenOrWidened)
{
    auto g = DataGrid(3, 5);
    g->SetRowAutoHeight(true);
    g->SetColWidths(1, 60);
    TColAttr* a = g->ColAttr(1);
    a->SetWrap(wtWord);
    const QString text = QStringLiteral("один два три четыре пять шесть");
    g->SetCells(1, 2, text);
    const QFontMetrics fm(a->Font());
    // The text gets the column's width less 2 pixels, and the row's height is its lines plus 2.
    // The same call with another width would count other lines.
    const int lines = static_cast<int>(SplitCellLines(text, fm, 60 - 2, wtWord).size());
    // Makes sure the row really has to grow; with a very narrow font the later comparisons could
    // hold for a row that was never fitted.
    ASSERT_GT(lines, 2);
    const int grown = lines * fm.height() + 2;
    g->Grid->viewport()->grab();
    EXPECT_EQ(g->RowHeights(2), grown);
    EXPECT_EQ(g->RowHeights(1), g->DefaultRowHeight());

    // Narrowing another column never shrinks the row.
    g->SetColWidths(2, 30);
    g->Grid->viewport()->grab();
    EXPECT_EQ(g->RowHeights(2), grown);

    // Writing the cell gives the row its default height until the next paint fits it again.
    g->SetCells(1, 2, QStringLiteral("один"));
    EXPECT_EQ(g->RowHeights(2), g->DefaultRowHeight());
    g->SetCells(1, 2, text);
    g->Grid->viewport()->grab();
    EXPECT_EQ(g->RowHeights(2), grown);

    // Widening the columns starts every row again; painting grows it to its new lines.
    g->SetColWidths(1, 200);
    EXPECT_EQ(g->RowHeights(2), g->DefaultRowHeight());
    g->Grid->viewport()->grab();
    // The wider column may need one line or several, depending on the font. A row grows only when
    // its lines exceed the default height by more than 2: with a default of 20 and lines of 15,
    // one line leaves 20, while two lines (30 > 22) give 32.
    const int wide = static_cast<int>(SplitCellLines(text, fm, 200 - 2, wtWord).size());
    EXPECT_EQ(g->RowHeights(2),
        wide * fm.height() > g->DefaultRowHeight() + 2 ? wide * fm.height() + 2 : g->DefaultRowHeight());
}

TEST(XSGridPro, CaptionsFollowColumnWidthsAndScrolling)
{
    auto g = DataGrid(6, 4);
    g->SetCaptions({QStringLiteral("Наименование"), QStringLiteral("Длина, м"), QStringLiteral("Диаметр")});
    // Six different widths, 90 to 140, add up to 690 in a grid 500 wide. There is something to
    // scroll, and a caption placed by the wrong column's width misses its cell.
    for (int c = 0; c < 6; ++c)
        g->SetColWidths(c, 90 + 10 * c);
    // Captions and cells sit in different child widgets, so both positions are brought to the
    // grid's own coordinates before they are compared.
    auto labelX = [&](int c) { return g->ColCapLabel(c)->mapTo(g.get(), QPoint(0, 0)).x(); };
    auto cellX = [&](int c) { return g->Grid->viewport()->mapTo(g.get(), g->CellRect(c, 0).topLeft()).x(); };
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(labelX(c), cellX(c)) << c;
        EXPECT_EQ(g->ColCapLabel(c)->width(), g->ColWidths(c) - 2 - 2) << c; // the bevel's client less 2
    }
    // A caption list shorter than the columns leaves the last labels empty.
    EXPECT_EQ(g->ColCapLabel(1)->text(), QStringLiteral("Длина, м"));
    EXPECT_TRUE(g->ColCapLabel(4)->text().isEmpty());
    EXPECT_TRUE(g->ColCapLabel(0)->wordWrap());

    g->SetLeftCol(2);
    // Fatal, because what follows assumes that column 2 really became the first one shown.
    ASSERT_EQ(g->LeftCol(), 2);
    EXPECT_EQ(labelX(2), cellX(2));
    EXPECT_EQ(cellX(2), g->Grid->viewport()->mapTo(g.get(), QPoint(0, 0)).x()); // now the first column shown
    EXPECT_LT(g->ColCapLabel(0)->x() + g->ColCapLabel(0)->width(), 1); // out of sight to the left

    QSignalSpy clicks(g.get(), &TXSGridPro::CaptionClick);
    // Column 3 has no caption text, yet its label still takes the click. The signal's second
    // argument is the column.
    QTest::mouseClick(g->ColCapLabel(3), Qt::LeftButton);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][1].toInt(), 3);
}

TEST(XSGridPro, HidingAColumnRemembersItsWidthAndTheMenuTogglesIt)
{
    auto g = DataGrid(4, 3);
    g->SetCaptions({QStringLiteral("Код"), QStringLiteral("Адрес"), QStringLiteral("Тип")});
    g->SetColWidths(1, 90);
    TColAttr* a = g->ColAttr(1);
    a->SetVisible(false);
    // A hidden column's width cancels its grid line: with a line of 1 the width is -1 and the
    // column takes 0 pixels, so the next one starts exactly where it stood.
    EXPECT_EQ(g->ColWidths(1), -g->GridLineWidths());
    EXPECT_TRUE(g->CellRect(1, 0).isEmpty());
    EXPECT_FALSE(g->ColCapLabel(1)->isVisible());
    // The next column's caption closes up over where the hidden one was.
    EXPECT_EQ(g->ColCapLabel(2)->mapTo(g.get(), QPoint(0, 0)).x(),
        g->Grid->viewport()->mapTo(g.get(), g->CellRect(2, 0).topLeft()).x());
    a->SetVisible(true);
    EXPECT_EQ(g->ColWidths(1), 90);
    EXPECT_TRUE(g->ColCapLabel(1)->isVisible());

    // Returns with the menu still open, which lets the test go on and choose from it.
    g->ShowPopupMenu(10, 10);
    QMenu* menu = g->ColumnMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    // One entry for each column in column order, so an entry's position is its column number. A
    // hidden column would keep its entry, or it could not be shown again.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1]->text(), QStringLiteral("Адрес"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("Column 3")); // no caption line for it
    EXPECT_TRUE(items[2]->isChecked());
    items[2]->trigger();
    EXPECT_FALSE(g->ColAttr(2)->Visible());
    menu->close();

    // The menu shows it unchecked; choosing it again shows the column.
    g->ShowPopupMenu(10, 10);
    // Taken from ColumnMenu() again, not from the list kept above, so nothing depends on the first
    // menu's entries living on.
    QAction* again = g->ColumnMenu()->actions()[2];
    EXPECT_FALSE(again->isChecked());
    again->trigger();
    EXPECT_TRUE(g->ColAttr(2)->Visible());
    // Column 2 was never given a width, so the one remembered while it was hidden is the default.
    EXPECT_EQ(g->ColWidths(2), g->DefaultColWidth());
    g->ColumnMenu()->close();
}

TEST(XSGridPro, ARightPressOpensTheColumnMenuOnlyWhenAskedTo)
{
    auto g = DataGrid(3, 3);
    QTest::mousePress(g->Grid->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    // The menu is created on demand: a press that does not open it leaves no menu object at all.
    EXPECT_EQ(g->ColumnMenu(), nullptr);
    g->SetColsMenuOnMouse(true);
    QTest::mousePress(g->Grid->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    ASSERT_NE(g->ColumnMenu(), nullptr);
    EXPECT_EQ(g->ColumnMenu()->actions().size(), 3);
    g->ColumnMenu()->close();
}

// One grid saves, the file is read directly to pin its keys, and a second grid loads it. Reading
// the file in between tells a fault in saving from one in loading.
TEST(XSGridPro, TheLayoutGoesToTheNamedFileAndComesBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grids.ini"));
    TIni ini;
    ini.IniFileName = file;
    ini.Section = QStringLiteral("Потребители");
    // These choose which parts of the position are kept in the file along with the column widths.
    ini.TopRow = ini.Row = ini.LeftCol = ini.Col = ini.ColsVisible = true;

    auto g = DataGrid(4, 200);
    g->SetFixedRows(1);
    g->SetIniFile(ini);
    g->SetColWidths(0, 70);
    g->SetColWidths(2, 130);
    g->ColAttr(2)->SetVisible(false); // saved hidden: its remembered width is written
    g->SetTopRow(40);
    g->SetRow(45);
    g->SetCol(3);
    ASSERT_TRUE(g->Save());

    const TIniFile f(file);
    EXPECT_EQ(f.ReadInteger(ini.Section, QStringLiteral("ColWidth_0"), 0), 70);
    EXPECT_EQ(f.ReadInteger(ini.Section, QStringLiteral("ColWidth_2"), 0), 130);
    // The fallback is 9 because 0 is the value expected; with 0 a missing key would pass
    // unnoticed.
    EXPECT_EQ(f.ReadInteger(ini.Section, QStringLiteral("ColVisible_2"), 9), 0);
    EXPECT_EQ(f.ReadInteger(ini.Section, QStringLiteral("ColVisible_1"), 9), 1);
    EXPECT_EQ(f.ReadInteger(ini.Section, QStringLiteral("Row"), 0), 45);
    EXPECT_EQ(f.ReadInteger(ini.Section, QStringLiteral("Col"), 0), 3);
    // Compared with the grid's present top row and not with 40, as choosing the current row and
    // column may have scrolled it.
    EXPECT_EQ(f.ReadInteger(ini.Section, QStringLiteral("TopRow"), 0), g->TopRow());

    // A separate grid with its own starting layout, so what it shows after Load comes from the
    // file.
    auto h = DataGrid(4, 200);
    h->SetFixedRows(1);
    h->SetIniFile(ini);
    h->Load();
    EXPECT_EQ(h->ColWidths(0), 70);
    EXPECT_EQ(h->ColWidths(1), h->DefaultColWidth());
    EXPECT_FALSE(h->ColAttr(2)->Visible());
    // Showing the column brings back 130, the width it had before the first grid hid it and saved.
    h->ColAttr(2)->SetVisible(true);
    EXPECT_EQ(h->ColWidths(2), 130);
    EXPECT_EQ(h->Row(), 45);
    EXPECT_EQ(h->Col(), 3);
    EXPECT_LE(h->TopRow(), 45);
    // With the line above, this places the loaded row 45 within the visible rows, whatever the
    // window's height allows.
    EXPECT_GT(h->TopRow() + h->VisibleRowCount(), 45);
}

TEST(XSGridPro, LoadKeepsWhatTheFileDoesNotSayAndDoesNothingWithoutAName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("grids.ini"));
    {
        // In a block of its own, so that this object is gone before the grid opens the same file.
        TIniFile f(file);
        ASSERT_TRUE(f.WriteInteger(QStringLiteral("G"), QStringLiteral("ColWidth_1"), 111));
        ASSERT_TRUE(f.WriteInteger(QStringLiteral("G"), QStringLiteral("Row"), 5000)); // beyond the grid
    }
    auto g = DataGrid(3, 10);
    g->SetColWidths(0, 77);
    g->Load(); // no name yet
    EXPECT_EQ(g->ColWidths(0), 77);
    // With no file named, saving has nothing to do and still reports success.
    EXPECT_TRUE(g->Save());
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".none")));

    TIni ini;
    ini.IniFileName = file;
    ini.Section = QStringLiteral("G");
    // Only the row is asked for, but the column width is read from the file all the same.
    ini.Row = true;
    g->SetIniFile(ini);
    g->Load();
    EXPECT_EQ(g->ColWidths(0), 77); // no key: unchanged
    EXPECT_EQ(g->ColWidths(1), 111);
    // 5000 is cut down to 9, the last index of 10 rows.
    EXPECT_EQ(g->Row(), 9); // clamped to the last row
}

TEST(XSGridPro, ANameStartingWithABackslashIsAFileInTheProgramFolder)
{
    // The process number keeps test programs running at the same time from sharing a file.
    const QString name = QStringLiteral("xsgrid-layout-%1.ini").arg(QCoreApplication::applicationPid());
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    auto g = DataGrid(2, 3);
    g->SetColWidths(1, 55);
    TIni ini;
    // The string holds a single backslash before the name. The file is then read back by its full
    // path, which shows where it was put.
    ini.IniFileName = QStringLiteral("\\") + name;
    ini.Section = QStringLiteral("S");
    g->SetIniFile(ini);
    ASSERT_TRUE(g->Save());
    EXPECT_EQ(TIniFile(path).ReadInteger(QStringLiteral("S"), QStringLiteral("ColWidth_1"), 0), 55);
    // The program folder is not a temporary one, so the file has to be removed by hand.
    QFile::remove(path);
}

TEST(XSGridPro, FixedRowsAndColumnsStayWhileTheRestScrollsByWholeRows)
{
    auto g = DataGrid(8, 1000);
    g->SetFixedRows(1);
    g->SetFixedCols(1);
    g->SetFirstRowHeight(3);
    EXPECT_EQ(g->RowHeights(0), 3);
    // The current cell was (0, 0); fixing that row and column pushes it to the first data cell.
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 1);
    g->SetTopRow(500);
    EXPECT_EQ(g->TopRow(), 500);
    EXPECT_EQ(g->CellRect(0, 0).top(), 0); // the fixed row stays on top
    // The first scrolling row starts below the fixed one: 3 pixels of height and 1 of grid line.
    EXPECT_EQ(g->CellRect(2, 500).top(), 3 + 1);
    EXPECT_TRUE(g->CellRect(2, 499).isEmpty());
    // Starts outside the grid, so results that were not filled in cannot pass for a cell.
    int col = -1, row = -1;
    const QRect r = g->CellRect(3, 502);
    ASSERT_TRUE(g->MouseToCell(r.center().x(), r.center().y(), col, row));
    EXPECT_EQ(col, 3);
    EXPECT_EQ(row, 502);

    // A click in a data cell makes it current; a click in a fixed one does not.
    QTest::mouseClick(g->Grid->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(g->Row(), 502);
    EXPECT_EQ(g->Col(), 3);
    // Row 505 differs from the current 502, so the key press further down, which gives 503, also
    // shows that this click left the row alone.
    QTest::mouseClick(g->Grid->viewport(), Qt::LeftButton, {}, g->CellRect(0, 505).center());
    EXPECT_EQ(g->Col(), 3);

    g->SetTopRow(5000); // clamped so that the last row stands at the bottom
    EXPECT_EQ(g->TopRow() + g->VisibleRowCount(), 1000);
    // The current row is far above the view by now. The key moves on from 502, not from the rows
    // in sight, and the grid scrolls back to it.
    QTest::keyClick(g->Grid, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 503);
    EXPECT_GE(503, g->TopRow());
}

TEST(XSGridPro, WritingTheRowCountTellsTheOwner)
{
    auto g = DataGrid(2, 3);
    // Attached after the grid is built, so the row count set there is not among the signals
    // counted.
    QSignalSpy spy(g.get(), &TXSGridPro::RowCountChanged);
    g->SetRowCount(100000);
    // A single signal for the whole jump from 3 to 100000 rows, not one for each row added.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(g->RowCount(), 100000);
    g->SetCells(1, 99999, QStringLiteral("последняя"));
    EXPECT_EQ(g->Rows(99999), (QStringList {QString(), QStringLiteral("последняя")}));
    g->SetRowCount(10);
    // Reading a row that no longer exists gives an empty text, not the one written there before
    // the grid shrank.
    EXPECT_TRUE(g->Cells(1, 99999).isEmpty());
}
