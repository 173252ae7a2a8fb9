// Every caption whole and every number in one format, as a user reads the windows and their
// prints: the result and throttle windows opened by their commands after a run on the demo
// town, and every window of the window registry at its designed size, show no caption cut and
// no number or date that does not fit its cell; under either locale no window or print writes
// a number with the other decimal separator. Texts the program paints itself are read through the painted-text
// recorder; numbers in item views and prints count, names may elide.

#include "CaptionFit.h"
#include "ResultTablesFixture.h"

#include "accidents/UchDamForm.h"
#include "losses/CalcTeploPoteriForm.h"
#include "losses/SvPoteriForm.h"
#include "platform/grid/XSGridPro.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialog.h"
#include "shell/ClientDataModul.h"
#include "shell/MainWindows.h"
#include "shell/WindowRegistry.h"
#include "sourcedata/grids/IshTreeModel.h"
#include "sourcedata/grids/SourceGridForm.h"
#include "sourcedata/model/TabValue.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QStyleOptionViewItem>

#include <memory>
#include <optional>

namespace {

// The texts of a window and of its print that are cut, or that write a number with the other
// separator; one window's finding per line.
struct TFindings
{
    QStringList Cut;
    QStringList Separators;
    void Add(const QString& where, const QStringList& cut, const QStringList& separators)
    {
        for (const QString& c : cut)
            Cut << where + QStringLiteral(": ") + c;
        for (const QString& c : separators)
            Separators << where + QStringLiteral(": ") + c;
    }
};

// Every table of the window at its first row: the item views' first row chosen (the trees'
// first branch open), the grids' first row below their caption rows, as a user's click leaves
// them, with whatever the window shows for that row.
void ChooseFirstRows(QWidget& w)
{
    for (TXSGridPro* g : w.findChildren<TXSGridPro*>())
        if (g->isVisibleTo(&w) && g->RowCount() > g->FixedRows())
            g->SetRow(g->FixedRows());
    for (QAbstractItemView* v : w.findChildren<QAbstractItemView*>()) {
        if (!v->isVisibleTo(&w) || !v->model() || v->model()->rowCount() == 0 || v->inherits("TXSInnerGrid"))
            continue;
        const QModelIndex first = v->model()->index(0, 0);
        if (auto* tree = qobject_cast<QTreeView*>(v))
            tree->expand(first);
        const QModelIndex row = v->model()->hasChildren(first) ? v->model()->index(0, 0, first) : first;
        v->setCurrentIndex(row.isValid() ? row : first);
    }
    QCoreApplication::processEvents();
}

// A date in every date column of every data row of the grid, in the session's pattern as the
// grid writes it: the widest day and month, as a user's data has them. The number of columns.
int FillDates(TSourceGridForm& w)
{
    const TColsArr& cols = w.Model().Columns();
    const QDate date(2026, 12, 28);
    const QString shown = TabDateText(DateTimeToDays(QDateTime(date, QTime(0, 0))));
    int filled = 0;
    for (int c = 0; c < int(cols.size()); ++c) {
        if (cols[size_t(c)].fType != TFType::tpDate || w.Tree()->isColumnHidden(c))
            continue;
        ++filled;
        w.Model().ForEachRow([&](TIshRow& r) {
            if (r.Parent && size_t(c) < r.Node.Values.size()) {
                SetTabValueDate(r.Node.Values[size_t(c)], date, shown);
                w.Model().RowChanged(&r);
            }
        });
    }
    QCoreApplication::processEvents();
    return filled;
}

class CaptionsWholeTest : public ResultTablesTest
{
protected:
    void TearDown() override
    {
        QLocale::setDefault(fLocale);
        ResultTablesTest::TearDown();
    }

    // The window as the user sees it: painted once, its texts read; then its print, laid out on
    // paper, read the same way.
    void Look(QWidget& w, const QString& name, bool print)
    {
        QWidget* frame = w.window() == &w ? &w : w.parentWidget();
        fPainted.Clear();
        frame->repaint();
        (void)Picture(frame);
        fFound.Add(name, CutCaptions(w) + fPainted.Cut() + RawNumbers(ShownTexts(w) + fPainted.All()),
            NumbersWithOtherSeparator(ShownTexts(w) + fPainted.All()));
        if (!print)
            return;
        QAbstractButton* b = FindButton(&w, QStringLiteral("Печать"));
        if (!b || !b->isEnabled())
            return;
        fPainted.Clear();
        b->click();
        if (!PreviewForm)
            return;
        ASSERT_TRUE(PreviewForm->SaveTo(fDir.filePath(name + QStringLiteral(".pdf")), 0));
        const QStringList printed = fPainted.All("report");
        EXPECT_TRUE(printed.contains(QStringLiteral("Результаты гидравлического расчета")) ||
            printed.contains(QStringLiteral("Рекомендуемые диаметры")))
            << name.toStdString() << ": " << S(printed.mid(0, 5).join(QLatin1Char('|')));
        fFound.Add(name + QStringLiteral(" (print)"), fPainted.Cut("report"), NumbersWithOtherSeparator(printed));
        delete PreviewForm;
    }

    // Every result window the "Результаты" menu opens now, each looked at and closed.
    void EveryResultWindow(TMainCForm* f, const QStringList& actions)
    {
        for (const QString& a : actions) {
            SCOPED_TRACE(a.toStdString());
            const QList<TResultTableForm*> before = f->findChildren<TResultTableForm*>();
            QAction* action = f->Action(a);
            ASSERT_NE(action, nullptr);
            if (!action->isEnabled())
                continue;
            ASSERT_TRUE(Trigger(action));
            for (TResultTableForm* w : f->findChildren<TResultTableForm*>()) {
                if (before.contains(w) || !w->isVisible())
                    continue;
                w->Tree()->expandAll();
                if (w->Model().rowCount() > 0)
                    w->Tree()->setCurrentIndex(w->Model().index(0, 0, w->Model().index(0, 0)));
                Look(*w, w->objectName(), true);
                SaveArtefact(Picture(w->window() == w ? w : static_cast<QWidget*>(w->parentWidget())),
                    QStringLiteral("captions-%1.png").arg(w->objectName()));
            }
        }
    }

    void CommaLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    // The locales a user runs the client under: a point and a comma for decimals, dates of
    // either pattern.
    static QList<QLocale> BothLocales()
    {
        return {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Russian, QLocale::Russia)};
    }

    // Every window of the registry, made by name and shown at its designed size, its pages each
    // with the first row of its tables chosen, looked at under the locale.
    void EveryRegisteredWindow(const QLocale& locale);

    // The heat-loss summary as "Расчет тепловых потерь" for the active boiler house opens it,
    // in megacalories with the most decimals the settings allow, every node expanded, looked at.
    // The summary of a source of some thousand megacalories an hour: the widest figures.
    void LossSummary()
    {
        TMainCForm* f = ShowHeatingSource();
        ASSERT_NE(f, nullptr);
        ParamSet.WindMonitors.Poteri = 0;
        ParamSet.Tables.ZTeplPoteri = 6;
        ParamSet.Tables.EdIzm = 0;
        bool asked = false;
        fClient.Boxes.OnModal = [&](QDialog& d) {
            if (auto* form = qobject_cast<TCalcTeploPoteriForm*>(&d)) {
                asked = true;
                EXPECT_TRUE(Click(FindButton(form, QStringLiteral("Активный источник"))));
                EXPECT_TRUE(Click(FindButton(form, QStringLiteral("Расчет"))));
            }
        };
        const bool ran = Trigger(f->Action(QStringLiteral("acRaschPoteri")));
        fClient.Boxes.OnModal = nullptr;
        ASSERT_TRUE(ran && asked);
        auto* s = f->findChild<TSvPoteriForm*>();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->isVisible());
        const TPoteriTreeModel& m = *s->Model;
        ASSERT_EQ(m.Roots().size(), 1);
        EXPECT_GT(m.NodeCount(), 20);
        EXPECT_GT(m.Node(m.Roots().first()).kSumWKOef, 1000);
        s->PotUchVST->expandAll();
        Look(*s, QStringLiteral("SvPoteriForm"), false);
        SaveArtefact(Picture(s->window() == s ? s : s->parentWidget()), QStringLiteral("captions-SvPoteriForm.png"));
        // A caption of the band whose one word is wider than its box is cut at the sides.
        for (QLabel* l : s->CapsPanel->findChildren<QLabel*>())
            EXPECT_TRUE(TextFitsBox(l->text(), l->font(), l->contentsRect(), Qt::AlignCenter | Qt::TextWordWrap))
                << S(l->text());
        // Its print, laid out on paper.
        fPainted.Clear();
        ASSERT_TRUE(Click(FindButton(s, QStringLiteral("Печать"))));
        ASSERT_NE(PreviewForm, nullptr);
        ASSERT_TRUE(PreviewForm->SaveTo(fDir.filePath(QStringLiteral("SvPoteriForm.pdf")), 0));
        SaveArtefact(Picture(PreviewForm), QStringLiteral("captions-SvPoteriForm-print.png"));
        const QStringList printed = fPainted.All("report");
        EXPECT_TRUE(printed.contains(QStringLiteral("Итоговые результаты")));
        // The source's row, the first with its name: the name bold, the figures plain.
        const QString name = m.Node(m.Roots().first()).CapN;
        const QString figure = m.Text(m.Roots().first(), 7);
        std::optional<bool> nameBold, figureBold;
        for (const TPaintedText& t : fPainted.Texts()) {
            if (qstrcmp(t.Painter, "report") != 0)
                continue;
            if (t.Text == name && !nameBold)
                nameBold = t.Font.bold();
            if (t.Text == figure && !figureBold)
                figureBold = t.Font.bold();
        }
        EXPECT_EQ(nameBold, std::optional<bool>(true));
        EXPECT_EQ(figureBold, std::optional<bool>(false)) << S(figure);
        fFound.Add(QStringLiteral("SvPoteriForm (print)"), fPainted.Cut("report"), NumbersWithOtherSeparator(printed));
        delete PreviewForm;
    }

    QLocale fLocale;
    TPaintedTexts fPainted;
    TFindings fFound;
};

const QStringList kHeatResults {QStringLiteral("acResPotrZSO"), QStringLiteral("acResPotrNZSO"),
    QStringLiteral("acResPotrGVS"), QStringLiteral("acResGVS2Stup"), QStringLiteral("acResGVSdros"),
    QStringLiteral("acResGVSposlZSO"), QStringLiteral("acResPredGVS"), QStringLiteral("acResVentVV"),
    QStringLiteral("acResVentNV"), QStringLiteral("acResUchastki"), QStringLiteral("acRecDiams")};
const QStringList kThrottles {QStringLiteral("acResDrosElev"), QStringLiteral("acResDrosNez"),
    QStringLiteral("acDrossEl"), QStringLiteral("acResDrosGVSpred"), QStringLiteral("acResDros")};

} // namespace

// The throttle-device windows after "Наладка" and the heating result windows: captions whole,
// numbers whole, on screen and on paper.
TEST_F(CaptionsWholeTest, TheResultAndThrottleWindowsAndTheirPrints)
{
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET Sposob = 0 WHERE SysType IN (1, 4, 10) AND Id % 2 = 0"));
    TMainCForm* f = Calculated(QStringLiteral("acDoNaladka"));
    ASSERT_NE(f, nullptr);
    ParamSet.MaxKolShaib = 3;
    ParamSet.Tables.ZDiamSoplo = 1;
    EveryResultWindow(f, kThrottles + kHeatResults);
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// The same under a comma-decimal locale: no number with a point.
TEST_F(CaptionsWholeTest, UnderACommaLocaleEveryNumberHasAComma)
{
    CommaLocale();
    fServer.Sql(QStringLiteral("UPDATE potr_systems SET Sposob = 0 WHERE SysType IN (1, 4, 10) AND Id % 2 = 0"));
    TMainCForm* f = Calculated(QStringLiteral("acDoNaladka"));
    ASSERT_NE(f, nullptr);
    EveryResultWindow(f, kThrottles + kHeatResults);
    EXPECT_TRUE(fFound.Separators.isEmpty()) << S(fFound.Separators.join(QLatin1Char('\n')));
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// The heat-loss summary of the demo town's boiler house: every figure of the tree and the total
// row and every caption of its header band whole in the designed columns.
TEST_F(CaptionsWholeTest, TheHeatLossSummaryWithTheTownsFigures)
{
    LossSummary();
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

TEST_F(CaptionsWholeTest, UnderACommaLocaleTheHeatLossSummaryHasCommas)
{
    CommaLocale();
    LossSummary();
    EXPECT_TRUE(fFound.Separators.isEmpty()) << S(fFound.Separators.join(QLatin1Char('\n')));
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// The cold-water tables after a run (a head above 99.99 in the narrow available-head column)
// and the wastewater tables: captions and numbers whole, the focused section underlined, the
// recommended diameters' buttons as glyphs, the wastewater pipe table as narrow as 200 pixels
// and both wastewater tables' columns resized by the user.
TEST_F(CaptionsWholeTest, TheColdWaterAndWastewaterTables)
{
    TMainCForm* f = ShowClient();
    ASSERT_NE(f, nullptr);
    ParamSet.WindMonitors.Res = 0;
    ASSERT_NO_FATAL_FAILURE(RunColdWater(f));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE calc_pipes SET NaporPK = 159.34 WHERE IdElem IN (SELECT IdElem "
                                           "FROM calc_pipes ORDER BY IdElem LIMIT 3)")));
    EveryResultWindow(
        f, {QStringLiteral("acResUchastki"), QStringLiteral("acResHolPotr"), QStringLiteral("acRecDiams")});

    TResultTableForm* pipes = f->findChild<TResultTableForm*>(QStringLiteral("UchResHolForm"));
    ASSERT_NE(pipes, nullptr);
    // The focused section's text underlined: more dark pixels in its row than unfocused.
    TResTreeModel& m = pipes->Model();
    QTreeView* tree = pipes->Tree();
    const QModelIndex first = m.index(0, 0, m.index(0, 0)), second = m.index(1, 0, m.index(0, 0));
    ASSERT_TRUE(second.isValid());
    const auto dark = [&](const QModelIndex& row) {
        const QRect r = tree->visualRect(row).united(tree->visualRect(m.index(row.row(), 1, row.parent())));
        const QImage shot = tree->viewport()->grab(r).toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
        return n;
    };
    tree->setCurrentIndex(second);
    const int plain = dark(first);
    tree->setCurrentIndex(first);
    EXPECT_GT(dark(first), plain + 40) << "the focused row is not underlined";
    TResultTableForm* diams = f->findChild<TResultTableForm*>(QStringLiteral("UchHolRecDiamsForm"));
    ASSERT_NE(diams, nullptr);
    for (const char* name : {"RefreshBtn", "ShowSelBtn", "ShowBtn", "ToExcelBtn", "PrintBtn"}) {
        auto* b = diams->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
        EXPECT_FALSE(b->toolTip().isEmpty()) << name;
    }

    // Wastewater.
    f->NetworksCB->setCurrentIndex(f->NetworksCB->findData(4));
    f->NetworksCBChange();
    f->SetActiveIstok(0, obDrClear);
    f->UpdateActions();
    ASSERT_EQ(ActiveNetwork.Base, 3);
    ASSERT_TRUE(Trigger(f->Action(QStringLiteral("acDoRaschet"))));
    EveryResultWindow(f, {QStringLiteral("acResUchastki"), QStringLiteral("acResDrainPotr")});
    TResultTableForm* drain = f->findChild<TResultTableForm*>(QStringLiteral("UchResDrainForm"));
    TResultTableForm* consumers = f->findChild<TResultTableForm*>(QStringLiteral("PotrDrainResForm"));
    ASSERT_NE(drain, nullptr);
    ASSERT_NE(consumers, nullptr);
    EXPECT_EQ(drain->minimumWidth(), 200);
    EXPECT_EQ(consumers->minimumWidth(), consumers->maximumWidth());
    for (TResultTableForm* w : {drain, consumers}) {
        SCOPED_TRACE(w->objectName().toStdString());
        QHeaderView* h = w->Tree()->header();
        EXPECT_EQ(h->sectionResizeMode(1), QHeaderView::Interactive);
        const int before = h->sectionSize(1);
        h->resizeSection(1, before + 30);
        EXPECT_EQ(h->sectionSize(1), before + 30);
    }
    EXPECT_EQ(
        FindButton(consumers, QStringLiteral("Обновить"))->toolTip(), QStringLiteral("Обновить содержимое таблицы"));
    EXPECT_TRUE(FindButton(consumers, QStringLiteral("Печать"))->toolTip().isEmpty());
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// The source-data grids of the heating network, each opened by its command on the demo town
// with the first row of its first group chosen and a date in every date column of every row
// (the town leaves most of them empty), under either locale: every header and every cell
// whole, every date in its locale's pattern, and every number in its column's format.
TEST_F(CaptionsWholeTest, TheSourceDataGridsWithARowChosen)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    ParamSet.ExpOpt.IsAbonent = true;
    ParamSet.Tables.ZDiamSoplo = 1;
    int dated = 0;
    for (const QLocale& locale : BothLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        for (const char* a :
            {"acSource_PotrVvod", "acSource_PotrMain", "acSource_PotrZSO", "acSource_PotrNZSO", "acSource_PotrGVSpar",
                "acSource_PotrGVS2stup", "acSource_PotrGVSdros", "acSource_PotrGVSposlZSO", "acSource_PotrGVSPred",
                "acSource_PotrVnv", "acSource_PotrVvv", "acSource_CTPZSO", "acSource_CTPNZSO", "acSource_CTPGVSpar",
                "acSource_Uch", "acSource_TeploPoteri", "acSource_TK", "acSource_Zad", "acSource_Regul"}) {
            SCOPED_TRACE(a);
            QAction* action = f->Action(QString::fromLatin1(a));
            ASSERT_NE(action, nullptr);
            if (!action->isEnabled())
                continue;
            // The grids shown before the command (a window closed earlier may be shown again).
            QList<TSourceGridForm*> before = f->findChildren<TSourceGridForm*>();
            before.removeIf([](TSourceGridForm* w) { return !w->isVisible(); });
            ASSERT_TRUE(Trigger(action));
            for (TSourceGridForm* w : f->findChildren<TSourceGridForm*>()) {
                if (before.contains(w) || !w->isVisible())
                    continue;
                dated += FillDates(*w);
                ChooseFirstRows(*w);
                const QString name = QString::fromLatin1(a).mid(QStringLiteral("acSource_").size());
                Look(*w, QStringLiteral("%1/%2 (%3)").arg(w->objectName(), name, locale.name()), false);
                QWidget* frame = w->window() == w ? static_cast<QWidget*>(w) : w->parentWidget();
                SaveArtefact(Picture(frame), QStringLiteral("captions-source-%1-%2.png").arg(name, locale.name()));
                frame->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
    EXPECT_GT(dated, 0) << "no grid has a date column";
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
    EXPECT_TRUE(fFound.Separators.isEmpty()) << S(fFound.Separators.join(QLatin1Char('\n')));
}

void CaptionsWholeTest::EveryRegisteredWindow(const QLocale& locale)
{
    QLocale::setDefault(locale);
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    ParamSet.WindMonitors.Res = 0;
    const TDialogAnswerer previous = SetDialogAnswerer([](const TDialogEvent& e) {
        return e.Kind == TDialogKind::Modal ? TDialogAnswer::Reject() : TDialogAnswer::OK();
    });
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    for (const QString& name : fWiring.Windows().ClassNames()) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QWidget> w = ShowRegistered(name, f);
        ASSERT_NE(w, nullptr);
        fPainted.Clear();
        SaveArtefact(Picture(w.get()),
            QStringLiteral("captions-%1%2%3.png")
                .arg(name, onX ? "-xvfb" : "", locale.language() == QLocale::Russian ? "-ru" : ""));
        QStringList cut = CutCaptions(*w) + fPainted.Cut();
        QStringList separators, seenSeparators;
        // Its pages, each with the first row of its tables chosen: its captions, the numbers of
        // its tables, edits and labels.
        QStringList seen = cut;
        const auto page = [&](const QString& path) {
            ChooseFirstRows(*w);
            fPainted.Clear();
            (void)Picture(w.get());
            const QStringList shown = ShownTexts(*w) + fPainted.All();
            for (const QString& c : CutCaptions(*w) + fPainted.Cut() + RawNumbers(shown))
                if (!seen.contains(c)) {
                    seen << c;
                    cut << path + QStringLiteral(": ") + c;
                }
            for (const QString& c : NumbersWithOtherSeparator(shown))
                if (!seenSeparators.contains(c)) {
                    seenSeparators << c;
                    separators << path + QStringLiteral(": ") + c;
                }
        };
        EveryPage(w.get(), page);
        // Smaller than its least size, a window cuts whatever its layout holds.
        if (w->width() < w->minimumWidth() || w->height() < w->minimumHeight())
            cut << QStringLiteral("shown at %1 x %2, less than its least %3 x %4")
                       .arg(w->width())
                       .arg(w->height())
                       .arg(w->minimumWidth())
                       .arg(w->minimumHeight());
        fFound.Add(name, cut, separators);
        w->hide();
    }
    SetDialogAnswerer(previous);
}

// Every window of the registry, made by name and shown at its designed size (the first showing
// fills what it can from the demo town): its captions whole, the window no smaller than its
// layout's least size and every number it shows (its tables', edits' and labels') written with
// the point of en_US (artefacts/captions-<class>.png; on an X server, as CaptionsUnderXvfb runs
// it, captions-<class>-xvfb.png).
TEST_F(CaptionsWholeTest, EveryRegisteredWindowAtItsDesignedSize)
{
    EveryRegisteredWindow(BothLocales().first());
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
    EXPECT_TRUE(fFound.Separators.isEmpty()) << S(fFound.Separators.join(QLatin1Char('\n')));
}

// The same under ru_RU: every number with a comma (captions-<class>-ru.png).
TEST_F(CaptionsWholeTest, UnderACommaLocaleEveryRegisteredWindowWritesCommas)
{
    EveryRegisteredWindow(BothLocales().last());
    EXPECT_TRUE(fFound.Separators.isEmpty()) << S(fFound.Separators.join(QLatin1Char('\n')));
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// "Аварии на участке" of a pipe with two records, under either locale, its first record chosen
// and the keyboard focus on a button: each date whole in the grid's font on its two lines, the
// chosen row still painted and its text readable on it, the length with the locale's separator
// (artefacts/captions-accidents-<locale>.png).
TEST_F(CaptionsWholeTest, TheAccidentListWithAChosenRecordUnderEitherLocale)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    const QString pipe =
        One(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 2 AND IdNetwork = 1 ORDER BY Id LIMIT 1"));
    ASSERT_GT(pipe.toInt(), 0);
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 12, day), QTime(hour, minute)).toMSecsSinceEpoch();
    };
    ASSERT_TRUE(fServer.Sql(
        QStringLiteral("INSERT INTO uch_dam (IdObject, IdUch, Data, DateEnd, Adres, Opisanie, Prichina, Dlina, Prim) "
                       "VALUES (%1, %2, %3, %3, 'ул. Садовая, 3', 'Подающий трубопровод', 'Свищ на подающей', 4.5, "
                       "'Заварен'), (%1, %2, %4, %4, 'ул. Садовая, 5', 'Обратный трубопровод', 'Разрыв', 12.25, '')")
            .arg(ActiveObjectId)
            .arg(pipe)
            .arg(at(18, 6, 7))
            .arg(at(28, 16, 48))));
    for (const QLocale& locale : BothLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        TUchDamForm w(f);
        w.IdObject = ActiveObjectId;
        w.IdUch = pipe.toInt();
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_EQ(w.SGrid1->RowCount(), 3);
        ASSERT_EQ(w.SGrid1->Cells(0, 1), QStringLiteral("18.12.2026 06:07"));
        w.SGrid1->SetRow(1);
        w.RefreshBtn->setFocus();
        QCoreApplication::processEvents();
        ASSERT_FALSE(w.SGrid1->isAncestorOf(QApplication::focusWidget()));
        Look(w, QStringLiteral("UchDamForm (%1)").arg(locale.name()), false);
        // The chosen row keeps its colour while the grid has no focus.
        QWidget* cells = w.SGrid1->Grid->viewport();
        const QImage shot = cells->grab().toImage();
        const QRect row = w.SGrid1->Grid->visualRect(w.SGrid1->Grid->model()->index(1, 5));
        ASSERT_TRUE(row.isValid());
        EXPECT_EQ(
            shot.pixelColor(row.right() - 3, row.bottom() - 3), ColorToQColor(ColorToRGB(w.SGrid1->SelectedColor())));
        SaveArtefact(Picture(&w), QStringLiteral("captions-accidents-%1.png").arg(locale.name()));
    }
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
    EXPECT_TRUE(fFound.Separators.isEmpty()) << S(fFound.Separators.join(QLatin1Char('\n')));
}

// The "Сохранить как" dialog the grids' export opens, on a folder with a file, as the desktop
// shows it without a dialog of its own: the file's date whole in its column as the list writes
// it (in the system's locale), every column in view without scrolling, its captions whole
// (artefacts/captions-save-dialog-<system locale>.png).
static void SaveDialogDatesWhole(TFindings& found)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("Аварии на участке.xls")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The widest day and time: written last, once the bytes are out.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 28), QTime(22, 48, 58)), QFileDevice::FileModificationTime));
    file.close();
    const std::unique_ptr<QFileDialog> d = MakeFileDialog(
        true, nullptr, QStringLiteral("Сохранить как"), dir.path(), QStringLiteral("Excel (*.xls);;Все файлы (*)"));
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr) << "the desktop gave a dialog of its own";
    ASSERT_TRUE(tree->isVisible()) << "the list in detail view";
    QAbstractItemModel* m = tree->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m->rowCount(tree->rootIndex()) == 1; }, 5000));
    QCoreApplication::processEvents();
    const QString where = QStringLiteral("save dialog (%1)").arg(QLocale::system().name());
    QStringList cut = CutCaptions(*d);
    const QModelIndex date = m->index(0, 3, tree->rootIndex());
    const QString text = date.data().toString();
    EXPECT_TRUE(text.contains(QStringLiteral("28")) && text.contains(QStringLiteral("48"))) << S(text);
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    const int needs = tree->fontMetrics().horizontalAdvance(text) + margin;
    if (needs > tree->visualRect(date).width())
        cut << QStringLiteral("date \"%1\": needs %2, has %3").arg(text).arg(needs).arg(tree->visualRect(date).width());
    const QHeaderView* h = tree->header();
    const int right = h->sectionViewportPosition(3) + h->sectionSize(3);
    if (tree->horizontalScrollBar()->isVisible() || right > tree->viewport()->width())
        cut << QStringLiteral("the columns end at %1 of %2").arg(right).arg(tree->viewport()->width());
    found.Add(where, cut, {});
    SaveArtefact(Picture(d.get()), QStringLiteral("captions-save-dialog-%1.png").arg(QLocale::system().name()));
}

TEST_F(CaptionsWholeTest, TheSaveDialogShowsItsDatesWhole)
{
    SaveDialogDatesWhole(fFound);
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// The same on a Russian desktop, whose list writes "28.12.2026 22:48".
TEST_F(CaptionsWholeTest, UnderACommaLocaleTheSaveDialogShowsItsDatesWhole)
{
    ASSERT_EQ(QLocale::system().language(), QLocale::Russian) << "the check runs on a Russian desktop";
    SaveDialogDatesWhole(fFound);
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// The source-data grids of a kind of consumer, the pipes and the CTPs, each as a window tiled
// beside another on a 1280-pixel screen (640 pixels wide), under either locale: every button's
// caption whole (artefacts/captions-source-tiled-<window>-<locale>.png).
TEST_F(CaptionsWholeTest, TheSourceDataGridsTiledAtHalfTheScreen)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    for (const QLocale& locale : BothLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        for (const char* a : {"acSource_PotrZSO", "acSource_Uch", "acSource_CTPZSO"}) {
            SCOPED_TRACE(a);
            QAction* action = f->Action(QString::fromLatin1(a));
            ASSERT_NE(action, nullptr);
            const QWidgetList before = f->findChildren<QWidget*>();
            ASSERT_TRUE(Trigger(action));
            QWidget* w = nullptr;
            for (QWidget* c : f->findChildren<QWidget*>())
                if (!before.contains(c) && c->isVisible() &&
                    (c->inherits("TSourceGridForm") || c->inherits("TSourceCTPForm")))
                    w = c;
            ASSERT_NE(w, nullptr);
            QWidget* frame = w->window() == w ? w : w->parentWidget();
            frame->resize(640, frame->height());
            QCoreApplication::processEvents();
            EXPECT_LE(frame->width(), 640);
            fFound.Add(QStringLiteral("%1 at 640 (%2)").arg(w->objectName(), locale.name()), CutCaptions(*w), {});
            SaveArtefact(
                Picture(frame), QStringLiteral("captions-source-tiled-%1-%2.png").arg(w->objectName(), locale.name()));
            frame->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// The selection window at its designed size, under either locale, each kind chosen by a click
// in the kinds' tree: every parameter's name whole in "Наименование" beside its check box, the
// other columns at their designed widths, all in view (artefacts/captions-selection-<locale>.png).
TEST_F(CaptionsWholeTest, TheSelectionWindowShowsEveryParameterNameWhole)
{
    TMainCForm* f = ShowHeatingSource();
    ASSERT_NE(f, nullptr);
    for (const QLocale& locale : BothLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        std::unique_ptr<QWidget> w = ShowRegistered(QStringLiteral("TGetElemsForm"), f);
        ASSERT_NE(w, nullptr);
        auto* kinds = w->findChild<QTreeWidget*>(QStringLiteral("ObjectTV"));
        auto* params = w->findChild<QTreeWidget*>(QStringLiteral("ParamsVST"));
        ASSERT_NE(kinds, nullptr);
        ASSERT_NE(params, nullptr);
        QStringList cut;
        int names = 0;
        for (QTreeWidgetItemIterator it(kinds); *it; ++it) {
            QTreeWidgetItem* kind = *it;
            kinds->scrollToItem(kind);
            QTest::mouseClick(kinds->viewport(), Qt::LeftButton, {}, kinds->visualItemRect(kind).center());
            QCoreApplication::processEvents();
            QStyleOptionViewItem o;
            o.initFrom(params);
            o.font = params->font();
            o.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
            for (int i = 0; i < params->topLevelItemCount(); ++i) {
                const QModelIndex name = params->model()->index(i, 0);
                const int needs = params->itemDelegate()->sizeHint(o, name).width();
                ++names;
                if (needs > params->columnWidth(0))
                    cut << QStringLiteral("%1 \"%2\": needs %3, has %4")
                               .arg(kind->text(0), name.data().toString())
                               .arg(needs)
                               .arg(params->columnWidth(0));
            }
            const QHeaderView* h = params->header();
            const int right = h->sectionViewportPosition(5) + h->sectionSize(5);
            if (right > params->viewport()->width())
                cut << QStringLiteral("%1: the columns end at %2 of %3")
                           .arg(kind->text(0))
                           .arg(right)
                           .arg(params->viewport()->width());
            EXPECT_EQ(h->sectionSize(5), 70) << S(kind->text(0));
            EXPECT_EQ(h->sectionSize(4), 100) << S(kind->text(0));
        }
        EXPECT_GT(names, 50);
        fFound.Add(QStringLiteral("GetElemsForm (%1)").arg(locale.name()), cut, {});
        SaveArtefact(Picture(w.get()), QStringLiteral("captions-selection-%1.png").arg(locale.name()));
        w->close();
    }
    EXPECT_TRUE(fFound.Cut.isEmpty()) << S(fFound.Cut.join(QLatin1Char('\n')));
}

// On a 1280 x 720 screen (CaptionsOnA720Screen) the main window's docks and tool bars leave the
// scheme at least half of the window's height, and the tool bars take no more rows than they
// need (artefacts/main-window-720.png).
TEST_F(CaptionsWholeTest, TheSchemeKeepsHalfTheWindowsHeight)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(SchemForm, nullptr);
    const QRect area = f->screen()->availableGeometry();
    f->setGeometry(area.adjusted(0, 30, 0, 0));
    QCoreApplication::processEvents();
    QWidget* scheme = SchemForm->isWindow() ? static_cast<QWidget*>(SchemForm) : SchemForm->parentWidget();
    const int shown = scheme->height();
    EXPECT_GE(2 * shown, f->height()) << shown << " of " << f->height();
    SaveArtefact(Picture(f), QStringLiteral("main-window-720.png"));

    // The tool bars lie whole in the fewest rows that hold them in their order: a row is the bars
    // at one height, and no row could take the first bar of the next.
    QMap<int, QList<QToolBar*>> rows;
    for (QToolBar* b : f->findChildren<QToolBar*>())
        if (b->isVisible() && f->toolBarArea(b) == Qt::TopToolBarArea)
            rows[b->y()].append(b);
    ASSERT_FALSE(rows.isEmpty());
    int widest = 0;
    QList<QToolBar*> previous;
    for (QList<QToolBar*>& row : rows) {
        std::sort(row.begin(), row.end(), [](QToolBar* a, QToolBar* b) { return a->x() < b->x(); });
        int used = 0;
        for (QToolBar* b : std::as_const(row)) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << S(b->objectName()) << " is shown whole";
            used += b->sizeHint().width();
        }
        widest = std::max(widest, used);
        if (!previous.isEmpty()) {
            int before = 0;
            for (QToolBar* b : std::as_const(previous))
                before += b->sizeHint().width();
            EXPECT_GT(before + row.first()->sizeHint().width(), f->width())
                << S(row.first()->objectName()) << " fits the row above";
        }
        previous = row;
    }
    EXPECT_LE(widest, f->width());
}
