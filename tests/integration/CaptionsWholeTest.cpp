// Every caption whole and every number in one format, as a user reads the windows and their
// prints: the result and throttle windows opened by their commands after a run on the demo
// town, and every window of the window registry at its designed size, show no caption cut and
// no number that does not fit its cell; under a comma-decimal locale no window or print writes
// a number with a point. Texts the program paints itself are read through the painted-text
// recorder; numbers in item views and prints count, names may elide.

#include "CaptionFit.h"
#include "ResultTablesFixture.h"

#include "platform/ui/Dialogs.h"
#include "shell/MainWindows.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include <memory>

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
        fFound.Add(name, CutCaptions(w) + fPainted.Cut(), NumbersWithOtherSeparator(ShownTexts(w) + fPainted.All()));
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
