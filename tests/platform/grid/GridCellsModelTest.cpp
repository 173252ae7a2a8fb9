// The cells of the string grid held by column: every way of writing, moving and dropping cells
// checked against a plain table of texts kept beside them, over long runs of mixed steps (texts
// rewritten shorter and longer, long texts, many rewrites that make the store pack its texts
// again), and the widget showing what a sort or a write of a cell in sight changes.

#include "platform/grid/GridCellsModel.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// The same cells as a plain table: rows of texts, every row as wide as the grid.
struct TPlainCells
{
    std::vector<QStringList> rows;
    int cols = 0;

    void SetRowCount(int n) { rows.resize(std::size_t(n), Blank()); }
    void SetColCount(int n)
    {
        cols = n;
        for (QStringList& r : rows)
            r.resize(n);
    }
    QStringList Blank() const
    {
        QStringList r;
        r.resize(cols);
        return r;
    }
};

void ExpectSame(const TGridCellsModel& m, const TPlainCells& plain, const char* step)
{
    SCOPED_TRACE(step);
    ASSERT_EQ(m.rowCount(), static_cast<int>(plain.rows.size()));
    ASSERT_EQ(m.columnCount(), plain.cols);
    for (int r = 0; r < m.rowCount(); ++r) {
        ASSERT_EQ(m.Row(r), plain.rows[std::size_t(r)]) << "row " << r;
        for (int c = 0; c < plain.cols; ++c)
            ASSERT_TRUE(m.CellView(c, r) == plain.rows[std::size_t(r)][c]) << "cell " << c << ", " << r;
    }
    // Each column's texts read at once, over rows that reach past the grid at both ends.
    const int n = m.rowCount() + 4;
    std::vector<std::size_t> at(std::size_t(n) + 1);
    for (int c = 0; c < plain.cols; ++c) {
        std::vector<char16_t> chars(m.CellsLength(c, -2, n));
        m.CopyCells(c, -2, n, chars.data(), at.data());
        ASSERT_EQ(at[std::size_t(n)], chars.size()) << "column " << c;
        for (int i = 0; i < n; ++i) {
            const int r = i - 2;
            const QString expected = r >= 0 && r < m.rowCount() ? plain.rows[std::size_t(r)][c] : QString();
            ASSERT_TRUE(QStringView(chars.data() + at[std::size_t(i)],
                            qsizetype(at[std::size_t(i) + 1] - at[std::size_t(i)])) == expected)
                << "cell " << c << ", " << r;
        }
    }
}

// A text of the given length, different for each seed.
QString Text(int length, quint32 seed)
{
    QString s(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        s[i] = QChar(i % 2 ? u'а' + (seed + i) % 32 : u'0' + (seed + i) % 10);
    return s;
}

} // namespace

TEST(GridCellsModel, EveryStepKeepsTheSameCellsAsAPlainTable)
{
    // Lengths that stay in the packed blocks, one at their limit and ones kept whole.
    const int lengths[] = {0, 1, 3, 7, 12, 40, 1024, 1025, 3000};
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator rnd(seed);
        TGridCellsModel m;
        TPlainCells plain;
        m.SetColCount(4);
        plain.SetColCount(4);
        m.SetRowCount(60);
        plain.SetRowCount(60);
        for (int step = 0; step < 4000; ++step) {
            const int rows = m.rowCount(), cols = m.columnCount();
            const int what = rnd.bounded(100);
            if (what < 70 && rows > 0 && cols > 0) {
                const int r = rnd.bounded(rows), c = rnd.bounded(cols);
                const QString t = Text(lengths[rnd.bounded(int(std::size(lengths)))], rnd.generate());
                m.SetCell(c, r, t);
                plain.rows[std::size_t(r)][c] = t;
            } else if (what < 76 && rows > 1) {
                const int a = rnd.bounded(rows), b = rnd.bounded(rows);
                m.SwapRows(a, b);
                std::swap(plain.rows[std::size_t(a)], plain.rows[std::size_t(b)]);
            } else if (what < 82 && rows > 1) {
                const int first = rnd.bounded(rows - 1);
                const int n = 1 + rnd.bounded(rows - first);
                std::vector<int> order(static_cast<std::size_t>(n));
                std::iota(order.begin(), order.end(), first);
                std::shuffle(order.begin(), order.end(), rnd);
                m.ReorderRows(first, order);
                std::vector<QStringList> moved;
                for (const int from : order)
                    moved.push_back(plain.rows[std::size_t(from)]);
                std::copy(moved.begin(), moved.end(), plain.rows.begin() + first);
            } else if (what < 86 && cols > 1) {
                const int from = rnd.bounded(cols), to = rnd.bounded(cols);
                m.MoveColumn(from, to);
                for (QStringList& r : plain.rows)
                    r.move(from, to);
            } else if (what < 91) {
                const int n = rnd.bounded(90);
                m.SetRowCount(n);
                plain.SetRowCount(std::min(n, rows));
                plain.rows.resize(std::size_t(n), plain.Blank());
            } else if (what < 94) {
                const int n = 1 + rnd.bounded(6);
                m.SetColCount(n);
                plain.SetColCount(std::min(n, cols)); // dropped columns come back empty
                plain.SetColCount(n);
            } else if (rows > 0) {
                const int r = rnd.bounded(rows);
                QStringList texts;
                for (int c = 0, n = rnd.bounded(cols + 2); c < n; ++c)
                    texts << Text(lengths[rnd.bounded(int(std::size(lengths)))], rnd.generate());
                m.SetRow(r, texts);
                QStringList row = texts.mid(0, cols);
                row.resize(cols);
                plain.rows[std::size_t(r)] = row;
            }
            if (step % 500 == 0)
                ExpectSame(m, plain, "on the way");
        }
        ExpectSame(m, plain, "at the end");
    }
}

TEST(GridCellsModel, RewritingOneCellOverAndOverKeepsTheOthersAndItsLastText)
{
    // Far more rewrites than the texts of the grid: the store packs what it holds again and
    // again, and every cell reads back.
    TGridCellsModel m;
    m.SetColCount(2);
    m.SetRowCount(1000);
    for (int r = 0; r < 1000; ++r)
        m.SetCell(0, r, Text(5 + r % 9, r));
    for (int i = 0; i < 300000; ++i)
        m.SetCell(1, i % 3, Text(3 + i % 50, i));
    for (int r = 0; r < 1000; ++r)
        ASSERT_EQ(m.Cell(0, r), Text(5 + r % 9, r));
    EXPECT_EQ(m.Cell(1, 0), Text(3 + 299997 % 50, 299997));
    EXPECT_EQ(m.Cell(1, 2), Text(3 + 299999 % 50, 299999));
    EXPECT_TRUE(m.Cell(1, 3).isEmpty());
}

TEST(GridCellsModel, TextsOfEveryAlphabetReadBackAfterEveryOtherInTheSameCell)
{
    // Digits, Latin-1, Russian with and without Ё, a mix of Latin-1 and Russian, signs beyond
    // both (№, the minus sign, a surrogate pair), lengths about the short head's limit.
    const QStringList texts {QStringLiteral("12.50"), QStringLiteral("Café 20°"), QStringLiteral("Ёлка ёж, дом 5"),
        QStringLiteral("ул. Садовая, 7"), QStringLiteral("«Дом» 5"), QStringLiteral("Котельная №3"),
        QStringLiteral("\u2212"
                       "4,5"),
        QStringLiteral("\U0001F525 огонь"), QString(62, u'ж'), QString(63, u'ж'), QString(64, u'z'),
        QString(300, u'\u00E9'), QStringLiteral("Ѐѿ"), QStringLiteral("Ѐѿ\u0480")};
    TGridCellsModel m;
    m.SetColCount(2);
    m.SetRowCount(3);
    for (const QString& before : texts) {
        for (const QString& after : texts) {
            m.SetCell(0, 1, before);
            m.SetCell(1, 1, after); // the neighbour written between
            m.SetCell(0, 1, after);
            ASSERT_EQ(m.Cell(0, 1), after) << "after " << before.toStdString();
            ASSERT_TRUE(m.CellView(0, 1) == after);
            ASSERT_EQ(m.CellLength(0, 1), after.size());
            ASSERT_EQ(m.Row(1), (QStringList {after, after}));
        }
    }
    EXPECT_TRUE(m.Cell(0, 2).isEmpty());
    // Characters written as they are, short and longer than a packed text.
    for (const QByteArray& chars : {QByteArray("-12.5"), QByteArray(70000, '7')}) {
        m.SetCell(0, 2, QString());
        m.WriteCell(0, 2, QLatin1String(chars));
        EXPECT_EQ(m.Cell(0, 2), QString::fromLatin1(chars));
    }
}

TEST(GridCellsModel, NumbersReadAsTheLocaleWritesThem)
{
    // Halves of the last digit, a signed zero, negatives that round to zero, values beyond the
    // digits a double holds, no number at all, more decimals than usual, and a sweep of values.
    const double values[] = {0.0, -0.0, 0.5, -0.5, 2.5, 0.125, -0.125, 0.25, 1.005, 2.675, -0.001, -0.4, 9.995,
        999999.9995, 123456.789, 1e15, -1e16, 1e300, qQNaN(), qInf(), -qInf()};
    QRandomGenerator rnd(7);
    const QLocale saved;
    for (const QLocale& l : {QLocale::c(), QLocale(QLocale::Russian), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(l);
        QLocale expected;
        expected.setNumberOptions(expected.numberOptions() | QLocale::OmitGroupSeparator);
        TXSGridPro g;
        g.SetColCount(1);
        g.SetRowCount(2);
        const auto check = [&](double v, int decimals) {
            g.SetNumber(0, 1, v, decimals);
            ASSERT_EQ(g.Cells(0, 1), expected.toString(v, 'f', decimals))
                << l.name().toStdString() << " " << v << " to " << decimals;
        };
        for (const double v : values)
            for (int d = 0; d <= 12; ++d)
                check(v, d);
        for (int i = 0; i < 20000; ++i)
            check((rnd.bounded(2000001) - 1000000) / double(1 << rnd.bounded(12)), rnd.bounded(7));
        for (const qint64 v : {qint64(0), qint64(-7), qint64(120), std::numeric_limits<qint64>::min()}) {
            g.SetNumber(0, 1, v);
            ASSERT_EQ(g.Cells(0, 1), QString::number(v));
        }
    }
    QLocale::setDefault(saved);
}

TEST(GridCellsModel, WritesTellTheViewsOnlyWhatChanged)
{
    TGridCellsModel m;
    m.SetColCount(3);
    m.SetRowCount(10);
    QSignalSpy spy(&m, &QAbstractItemModel::dataChanged);
    m.SetCell(1, 4, QStringLiteral("а"));
    m.SetCell(1, 4, QStringLiteral("а")); // the same text: nothing to tell
    m.SetCell(2, 9, QString()); // an empty cell emptied
    m.SetCell(3, 0, QStringLiteral("вне")); // outside the grid
    m.SetCell(0, 10, QStringLiteral("вне"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toModelIndex(), m.index(4, 1));
    m.ReorderRows(2, std::vector<int> {5, 4, 3, 2});
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[1][0].toModelIndex(), m.index(2, 0));
    EXPECT_EQ(spy[1][1].toModelIndex(), m.index(5, 2));
    EXPECT_EQ(m.Cell(1, 3), QStringLiteral("а"));
    // Anything but a permutation of the range leaves the rows as they are.
    m.ReorderRows(2, std::vector<int> {2, 2, 3, 4});
    m.ReorderRows(8, std::vector<int> {8, 9, 10});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(m.Cell(1, 3), QStringLiteral("а"));
}

// A shown grid of a caption row and n numbered rows.
std::unique_ptr<TXSGridPro> ShownGrid(int n)
{
    auto g = std::make_unique<TXSGridPro>();
    g->SetColCount(3);
    g->SetRowCount(n + 1);
    for (int r = 1; r <= n; ++r) {
        g->SetCells(1, r, QString::number(n - r));
        g->SetCells(2, r, QStringLiteral("строка %1").arg(r));
    }
    g->resize(400, 300);
    g->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
    return g;
}

QImage Shot(TXSGridPro& g)
{
    QCoreApplication::processEvents();
    return g.Grid->viewport()->grab().toImage();
}

TEST(GridCellsModel, TheGridShowsASortAndACellWrittenInSightButNotOneWrittenFarBelow)
{
    const int n = 200000;
    auto g = ShownGrid(n);
    const QImage before = Shot(*g);

    // Sorted by the number column, the rows in sight are the other way round.
    SortGrid(g.get(), 1, 1, n, QStringLiteral("n"));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("0"));
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("строка %1").arg(n));
    const QImage sorted = Shot(*g);
    EXPECT_NE(sorted, before);

    // The same picture as a grid filled in that order from the start.
    auto same = std::make_unique<TXSGridPro>();
    same->SetColCount(3);
    same->SetRowCount(n + 1);
    for (int r = 1; r <= 40; ++r) {
        same->SetCells(1, r, QString::number(r - 1));
        same->SetCells(2, r, QStringLiteral("строка %1").arg(n - r + 1));
    }
    same->resize(400, 300);
    same->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(same.get()));
    EXPECT_EQ(Shot(*same), sorted);

    // A cell written in sight shows; one written far below leaves the picture as it was.
    g->SetCells(2, n - 5, QStringLiteral("далеко"));
    EXPECT_EQ(Shot(*g), sorted);
    g->SetCells(2, 2, QStringLiteral("здесь"));
    EXPECT_NE(Shot(*g), sorted);
    same->SetCells(2, 2, QStringLiteral("здесь"));
    EXPECT_EQ(Shot(*g), Shot(*same));
}

TEST(GridCellsModel, AnOpenEditorShowsTheNewTextOfItsCell)
{
    auto g = ShownGrid(50);
    g->SetGridOptions(g->GridOptions() | goEditing);
    g->SetCol(2);
    g->SetRow(3);
    g->SetEditorMode(true);
    ASSERT_TRUE(g->EditorMode());
    auto* editor = g->Grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("строка 3"));
    // Rows reordered under the editor: it shows what its cell now holds.
    std::vector<int> order(50);
    std::iota(order.rbegin(), order.rend(), 1);
    g->CellsModel()->ReorderRows(1, order);
    EXPECT_EQ(editor->text(), QStringLiteral("строка 48"));
    // The owner writes the cell under the editor, and a cell beside it that the editor ignores.
    g->SetCells(2, 3, QStringLiteral("новый текст"));
    g->SetCells(1, 3, QStringLiteral("рядом"));
    EXPECT_EQ(editor->text(), QStringLiteral("новый текст"));
    g->SetEditorMode(false);
}
