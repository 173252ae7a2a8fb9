// Sorting grid rows by a column: texts upper-cased, numbers with either decimal separator,
// whole rows moving, and kinds other than "s" and "n" leaving the grid alone.

#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

namespace {

// A grid whose column 0 holds the keys and column 1 the original row number.
std::unique_ptr<TXSGridPro> KeyGrid(const QStringList& keys)
{
    auto g = std::make_unique<TXSGridPro>();
    g->SetFixedRows(0);
    g->SetFixedCols(0);
    g->SetColCount(2);
    g->SetRowCount(static_cast<int>(keys.size()));
    for (int r = 0; r < keys.size(); ++r) {
        g->SetCells(0, r, keys[r]);
        g->SetCells(1, r, QString::number(r));
    }
    return g;
}

QStringList Column(const TXSGridPro& g, int col)
{
    QStringList out;
    for (int r = 0; r < g.RowCount(); ++r)
        out << g.Cells(col, r);
    return out;
}

// Where each row of keys should come from after a sort by text: the rows stably ordered by the
// locale's upper case of their keys.
QStringList TextOrder(const QStringList& keys, const QLocale& l)
{
    QStringList upper;
    for (const QString& k : keys)
        upper << l.toUpper(k);
    QList<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return upper[a] < upper[b]; });
    QStringList from;
    for (const int r : order)
        from << QString::number(r);
    return from;
}

// Sets the default locale for one test and puts the previous one back.
struct TLocaleScope
{
    explicit TLocaleScope(const QLocale& l) : fOld(QLocale()) { QLocale::setDefault(l); }
    ~TLocaleScope() { QLocale::setDefault(fOld); }
    QLocale fOld;
};

} // namespace

TEST(SortGrid, MixedKeysSortByTextAndByNumber)
{
    struct Case
    {
        const char* name;
        QLocale locale;
        QStringList keys;
        QString kind;
        QStringList expected; // column 1 after sorting: where each row came from
    };
    const QStringList mixed = {"1,5", "1.2", "abc", ""};
    const Case cases[] = {
        // As numbers "abc" and "" are 0 and keep their order; "1,5" is one and a half.
        {"numbers, point locale", QLocale::c(), mixed, "n", {"2", "3", "1", "0"}},
        {"numbers, comma locale", QLocale(QLocale::Russian, QLocale::Russia), mixed, "n", {"2", "3", "1", "0"}},
        // As texts by character codes: "" < "1,5" < "1.2" < "ABC".
        {"texts", QLocale::c(), mixed, "s", {"3", "0", "1", "2"}},
        {"texts ignore case", QLocale::c(), {"б", "А", "в", "Б"}, "s", {"1", "0", "3", "2"}},
        {"negative and large numbers", QLocale::c(), {"10", "-2,5", "9.75", "1e3"}, "n", {"1", "2", "0", "3"}},
        {"three rows", QLocale::c(), {"3", "1", "2"}, "n", {"1", "2", "0"}},
        {"two rows", QLocale::c(), {"b", "a"}, "s", {"1", "0"}},
        {"an unknown kind leaves the rows", QLocale::c(), mixed, "x", {"0", "1", "2", "3"}},
        {"an empty kind leaves the rows", QLocale::c(), mixed, "", {"0", "1", "2", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TLocaleScope scope(c.locale);
        auto g = KeyGrid(c.keys);
        SortGrid(g.get(), 0, 0, g->RowCount() - 1, c.kind);
        EXPECT_EQ(Column(*g, 1), c.expected);
    }
}

TEST(SortGrid, OnlyTheGivenRowsMoveAndEveryCellGoesWithItsRow)
{
    auto g = KeyGrid({"caption", "30", "10", "20", "5", "total"});
    g->SetColCount(3);
    for (int r = 0; r < g->RowCount(); ++r)
        g->SetCells(2, r, QStringLiteral("x") + g->Cells(0, r));
    SortGrid(g.get(), 0, 1, 4, QStringLiteral("n"));
    EXPECT_EQ(Column(*g, 0), (QStringList {"caption", "5", "10", "20", "30", "total"}));
    EXPECT_EQ(Column(*g, 2), (QStringList {"xcaption", "x5", "x10", "x20", "x30", "xtotal"}));
    // Rows past the grid's end are not there to sort.
    SortGrid(g.get(), 0, 0, 100, QStringLiteral("s"));
    EXPECT_EQ(g->Cells(0, 5), QStringLiteral("total"));
}

TEST(SortGrid, ManyEqualAndUnreadableKeysStaySortedAndComplete)
{
    QStringList keys;
    for (int i = 0; i < 5000; ++i)
        keys << (i % 3 == 0 ? QStringLiteral("нет") : QString::number((i * 7919) % 101));
    auto g = KeyGrid(keys);
    SortGrid(g.get(), 0, 0, g->RowCount() - 1, QStringLiteral("n"));
    double last = -1;
    QList<int> seen;
    for (int r = 0; r < g->RowCount(); ++r) {
        const double v = SortNumberKey(g->Cells(0, r), u'.');
        EXPECT_GE(v, last);
        last = v;
        seen << g->Cells(1, r).toInt();
    }
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], i);
}

TEST(SortGrid, NumberKeysAreTheNumbersTheCLocaleReads)
{
    // Plain numbers of every length up to far more digits than a double holds, with either
    // separator, each the very double the C locale reads from it.
    std::mt19937 random(1812);
    const auto digits = [&](int n) {
        QString d;
        for (int k = 0; k < n; ++k)
            d += QChar(u'0' + char16_t(random() % 10));
        return d;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString whole = (random() % 3 == 0 ? QStringLiteral("-") : QString()) + digits(1 + int(random() % 24));
        const QString text = random() % 2 ? whole : whole + u'.' + digits(1 + int(random() % (i % 10 == 0 ? 40 : 18)));
        bool ok = false;
        const double expected = QLocale::c().toDouble(text, &ok);
        ASSERT_TRUE(ok) << text.toStdString();
        ASSERT_EQ(SortNumberKey(text, u'.'), expected) << text.toStdString();
        ASSERT_EQ(SortNumberKey(QString(text).replace(u'.', u','), u','), expected) << text.toStdString();
    }
    // Texts of other forms.
    const std::pair<const char*, double> others[] = {{" 12.5 ", 12.5}, {"1.", 1}, {".5", 0.5}, {"-.5", -0.5}, {"-", 0},
        {"", 0}, {"1e3", 1000}, {"+5", 5}, {"1,25", 1.25}, {"1.2.3", 0}, {"1,2,3", 0}, {"--1", 0}, {"12a", 0},
        {"inf", 0}, {"1e400", 0}};
    for (const auto& [text, expected] : others)
        EXPECT_EQ(SortNumberKey(QString::fromUtf8(text), u'.'), expected) << text;
}

TEST(SortGrid, TextsSortByTheLocalesUpperCaseWhateverTheirLetters)
{
    // Letters that upper-case one to one, ones that grow into two (ß, ligatures), the dotted and
    // dotless i, Greek with accents, letters beyond the basic plane, and texts longer than a
    // cell packs (one of them growing).
    QStringList texts = {"straße", "STRASSE", "strasse", "ﬁle", "FILE", "istanbul", "İstanbul", "Istanbul", "ıspanak",
        "έλα", "ΈΛΑ", "ελα", "ёж", "Ёж", "ежевика", "𐐨𐐯", "𐐀", "abc", "ABD", "", "123", "яблоко", "Яблоко", "àÿµ",
        "ÀŸΜ", "ǰab"};
    texts << QString(1500, u'ж') << QString(1500, u'ж') + QStringLiteral("ß")
          << QString(1499, u'Ж') + QStringLiteral("SS");
    for (const QLocale& l : {QLocale::c(), QLocale(QLocale::Russian), QLocale(QLocale::German),
             QLocale(QLocale::Turkish), QLocale(QLocale::Greek), QLocale(QLocale::Lithuanian)}) {
        SCOPED_TRACE(l.name().toStdString());
        const TLocaleScope scope(l);
        QStringList keys;
        for (int i = 0; i < 40; ++i)
            keys << texts[(i * 7) % texts.size()];
        auto g = KeyGrid(keys);
        SortGrid(g.get(), 0, 0, g->RowCount() - 1, QStringLiteral("s"));
        EXPECT_EQ(Column(*g, 1), TextOrder(keys, l));
    }
}

TEST(SortGrid, TextsOfSharedBeginningsManyLettersAndEqualKeysSortByCodeThenRow)
{
    // By the upper case's character codes: Ё (U+0401) before the other Russian capitals, Latin
    // before Russian, digits before letters, empty cells first; equal keys keep their rows' order.
    const QStringList keys = {"ёлка", "Ель", "елка", "Ёж", "apple", "Apple", "", "10", "9", "Потребитель 10",
        "потребитель 2", "Потребитель 1", "", "ЯБЛОКО", "z"};
    const QStringList pinned = {"6", "12", "7", "8", "4", "5", "14", "3", "0", "2", "1", "11", "9", "10", "13"};
    // Generated columns: texts that share long beginnings or none, that end where others go on,
    // of a few letters or of hundreds of kinds, many of them equal.
    std::mt19937 random(20261218);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QString letters = QStringLiteral("aAzZёЁеЕжЖяЯ09 .,-");
    const auto tail = [&](int length, int wide) {
        QString t;
        for (int k = 0; k < length; ++k)
            t += wide > 0 && pick(3) == 0 ? QChar(char16_t(0x4E00 + pick(wide))) : letters[pick(int(letters.size()))];
        return t;
    };
    const QStringList beginnings = {"", "Потребитель ", "потребитель ", "ПОТРЕБИТЕЛЬ 1", "ул. Садовая, ", "Ёлочная "};
    struct Case
    {
        const char* name;
        QStringList keys;
    };
    std::vector<Case> cases = {{"pinned", keys}, {"all equal", QStringList(50, QStringLiteral("Узел"))}};
    QStringList numbered, shared, wide, mixed, grouped;
    for (int i = 0; i < 3000; ++i) {
        numbered << QStringLiteral("Потребитель %1").arg((i * 7919) % 1500);
        shared << QStringLiteral("Тепловая камера ТК-") + tail(pick(24), 0);
        wide << tail(pick(12), 600);
        mixed << beginnings[pick(int(beginnings.size()))] + (pick(4) == 0 ? QString() : tail(pick(20), pick(2) * 40));
        grouped << beginnings[pick(int(beginnings.size()))].repeated(1 + pick(5)) +
                (pick(3) == 0 ? QString() : tail(pick(6), 0));
    }
    cases.push_back({"numbered", numbered});
    cases.push_back({"one shared beginning", shared});
    cases.push_back({"hundreds of letters", wide});
    cases.push_back({"mixed", mixed});
    cases.push_back({"groups of long beginnings", grouped});
    for (const QLocale& l :
        {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Russian, QLocale::Russia)}) {
        const TLocaleScope scope(l);
        for (const Case& c : cases) {
            SCOPED_TRACE(l.name().toStdString() + " " + c.name);
            auto g = KeyGrid(c.keys);
            SortGrid(g.get(), 0, 0, g->RowCount() - 1, QStringLiteral("s"));
            const QStringList from = Column(*g, 1);
            EXPECT_EQ(from, TextOrder(c.keys, l));
            if (c.keys == keys)
                EXPECT_EQ(from, pinned);
        }
    }
}
