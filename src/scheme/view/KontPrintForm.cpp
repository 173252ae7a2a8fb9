/*
 * Reads the active model's contours through the shared cdsPotrSystem data set, turns their parent
 * links into a depth-first list of levelled lines and describes that list as a report. Build has
 * to run before Report, which works from the caption and lines Build leaves behind. The font size
 * given to the constructor sets the default row font and the row height.
 */
#include "scheme/view/KontPrintForm.h"

#include "platform/core/Color.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/ObjFonts.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace {

constexpr double kWidth = 190; // A4 less the 10 mm margins
// Band heights are given in screen pixels of 96 per inch.
double PxToMm(int px)
{
    // 12 px, for example, becomes 12 * 25.4 / 96 = 3.175 mm.
    return px * 25.4 / 96.0;
}

} // namespace

void TKontPrintForm::Build()
{
    const TWaitScope wait;
    fModelCaption.clear();
    fLines.clear();
    TClientDataSet& ds = *Dm->cdsPotrSystem;
    ds.Close();
    ServerCalls::ModelList(*Dm->SConnection1, QString::number(UserRoleId));
    ds.Open();
    // When the model is not in the list, the caption stays empty as cleared above.
    if (ds.Locate(QStringLiteral("Id"), ActiveObjectId))
        fModelCaption = ds.FieldByName(QStringLiteral("Caption"))->AsString();
    ds.Close();

    int model = ActiveObjectId;
    int role = UserRoleId;
    ServerCalls::KonturList(*Dm->SConnection1, model, role, 1);
    ds.Open();
    // Two lists per parent, filled in step: the id at position i of childIds belongs to the
    // caption at position i of children. Top-level contours sit under parent 0. The level stored
    // here is a placeholder; the walk below sets the real one.
    QHash<int, QList<TKontPrintLine>> children;
    QHash<int, QList<int>> childIds;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int from = ds.FieldByName(QStringLiteral("IdFrom"))->AsInteger();
        childIds[from].append(ds.FieldByName(QStringLiteral("Id"))->AsInteger());
        children[from].append(TKontPrintLine {0, ds.FieldByName(QStringLiteral("Caption"))->AsString()});
    }
    ds.Close();
    // Depth first from the top-level contours; a contour is printed once, so that parent links
    // that form a cycle cannot loop.
    QSet<int> printed;
    std::function<void(int, int)> add = [&](int parent, int level) {
        const QList<int> ids = childIds.value(parent);
        const QList<TKontPrintLine> rows = children.value(parent);
        for (int i = 0; i < ids.size(); ++i) {
            if (printed.contains(ids[i]))
                continue;
            // Marked before the descent, so that the same id met deeper down is already skipped.
            printed.insert(ids[i]);
            fLines.append(TKontPrintLine {level, rows[i].Caption});
            add(ids[i], level + 1);
        }
    };
    add(0, 1);
}

TReportRowStyle TKontPrintForm::LevelStyle(int level, const QList<TKontView>& views)
{
    TReportRowStyle style;
    if (level >= 1 && level <= views.size()) {
        // Levels count from 1 and the list from 0, so a line of level 2 takes views[1].
        const TKontView& v = views[level - 1];
        style.FontName = v.FontName;
        style.FontSize = v.FontSize;
        style.Color = ColorToQColor(v.FontColor).rgb();
    } else {
        style.FontName = QStringLiteral("Arial");
        style.FontSize = 10;
        style.Color = qRgb(0, 0, 0);
    }
    return style;
}

QString TKontPrintForm::Indent(int level)
{
    return QStringLiteral("   | ").repeated(level);
}

TReport TKontPrintForm::Report() const
{
    TReport r;
    r.Title = QStringLiteral("Структура контуров");
    r.TitleBand.MinHeight = 22;
    const QString printed = QStringLiteral("Распечатано: ") + PrintedDate(true);
    r.TitleBand.Cells = {
        {kWidth - 60, 60, printed, Qt::AlignRight | Qt::AlignTop, false, 7},
        {0, kWidth, QStringLiteral("СТРУКТУРА КОНТУРОВ"), Qt::AlignHCenter | Qt::AlignVCenter, true, 15},
        {0, 45, QStringLiteral("Наименование объекта:"), Qt::AlignLeft | Qt::AlignBottom, false, 10},
        {45, kWidth - 45, fModelCaption, Qt::AlignLeft | Qt::AlignBottom, true, 10},
    };
    r.Columns = {{0, kWidth, Qt::AlignLeft | Qt::AlignVCenter}};
    r.DetailFrame = false;
    r.DetailFontSize = fMaxFontSize == -1 ? 10 : fMaxFontSize + 2;
    // A largest font of 10 gives rows of 18 px, about 4.76 mm; without level fonts they get 12 px.
    r.DetailMinHeight = PxToMm(fMaxFontSize == -1 ? 12 : fMaxFontSize + 8);
    r.RowCount = int(fLines.size());
    // The callbacks hold copies and call static methods, so the report outlives this form.
    // PrintKonturs relies on that, as its form is a local variable.
    const QList<TKontPrintLine> lines = fLines;
    r.Text = [lines](int row, int) { return Indent(lines[row].Level) + lines[row].Caption; };
    if (ParamSet.PrintOpt.KontLevels) {
        const QList<TKontView> views = KontViews;
        r.RowStyle = [lines, views](int row) { return LevelStyle(lines[row].Level, views); };
    }
    r.PageFooter.MinHeight = 8;
    r.PageFooter.Cells = {
        {0, 120, QStringLiteral("ВЕЛТ \"Ведомир\""), Qt::AlignLeft | Qt::AlignVCenter, false, 10},
        {kWidth - 40, 40, QStringLiteral("Страница: %1"), Qt::AlignRight | Qt::AlignVCenter, false, 10, false, true},
    };
    return r;
}
