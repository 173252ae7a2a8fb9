/*
 * Builds the window and fills it through repeated "Stat" calls to the server, whose arguments
 * choose between the load of one system, the lengths by diameter and one element count. The first
 * showing and the refresh button both run FillStat, which writes formatted text straight into the
 * grids and edits. That text is the only copy of the figures: ExportTo reads it back, so the
 * spreadsheet shows what the window shows and needs FillStat to have run before. The rows of a
 * call arrive in the shared data set cdsDop, so one answer is read to its end and closed before
 * the next call.
 */
#include "output/StatForm.h"

#include "platform/core/LocaleNumber.h"

#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace {

// One heat-use system: its caption in the grid and the code that asks "Stat" for its load and
// number.
struct TSystemRec
{
    const char* Cap;
    int ZaprN;
};
// The position sets the grid row, index + 1, so the order here is the order on screen and in the
// spreadsheet. The codes do not have to be consecutive.
const TSystemRec kSystems[10] = {{"Независимая система отопления", 19}, {"Зав. система отопления (элев.)", 10},
    {"Зав. система отопления (прямое)", 11}, {"ГВС параллельного включения", 12}, {"ГВС 2-ступенчатая смешанная", 13},
    {"ГВС 2-ступ. последоват. + ЗСО", 15}, {"ГВС открытая", 16}, {"Вентиляция НВ", 17}, {"Вентиляция ВВ", 18},
    {"Холодное водоснабжение", 20}};

// The counters: edit, caption, count code; in the order of the codes.
struct TCounter
{
    // Becomes the edit's object name. Counter() finds the edit by it and ExportTo repeats it in
    // its own list, so a change here has to be made there too.
    const char* Name;
    const char* Cap;
    int Code;
};
const TCounter kCounters[] = {{"PotrEdit", "Потребители", 101}, {"UchEdit", "Трубопроводы", 102}, {"TKedit", "ТК", 103},
    {"UzelEdit", "Узлы", 104}, {"IstokEdit", "Источники", 107}, {"ZadEdit", "Задвижки", 108},
    {"RegEdit", "Регуляторы", 109}, {"ShaibEdit", "Шайбы", 110}, {"PeremsEdit", "Перемычки", 111},
    {"SchetsEdit", "Счетчики", 112}};

// Row 0 holds the captions, so two rows mean one data row, still empty. The grid belongs to its Qt
// parent.
TXSGridPro* StatGrid(QWidget* parent, const char* name, const QStringList& caps)
{
    auto* g = new TXSGridPro(parent);
    g->setObjectName(QLatin1String(name));
    g->SetColCount(3);
    g->SetRowCount(2);
    g->SetCaptions(caps);
    g->SetRowHeights(0, 3);
    g->SetColWidths(0, 220);
    g->SetColWidths(1, 110);
    g->SetColWidths(2, 110);
    return g;
}

// The format must take exactly one double.
QString Formatted(const char* format, double v)
{
    return LocalePrintf(format, v);
}

} // namespace

TStatForm::TStatForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("StatForm"));
    setWindowTitle(QStringLiteral("Параметры схемы"));
    resize(520, 460);
    auto* root = new QVBoxLayout(this);
    auto* sourceBox = new QGroupBox(QStringLiteral("Источник"), this);
    sourceBox->setObjectName(QStringLiteral("KontursRG"));
    auto* sl = new QHBoxLayout(sourceBox);
    const char* items[3] = {"Текущий", "Дочернии", "Все"};
    // The positions matter: SourceSelector reads button 0 as the active source, button 1 as its
    // children and anything else as all.
    for (int i = 0; i < 3; ++i) {
        fSource[std::size_t(i)] = new QRadioButton(QString::fromUtf8(items[i]), sourceBox);
        sl->addWidget(fSource[std::size_t(i)]);
    }
    sl->addStretch();
    // Buttons with a common parent exclude each other, so one is always chosen. No signal is
    // connected to them: a new choice takes effect at the next refresh.
    fSource[0]->setChecked(true);
    root->addWidget(sourceBox);

    auto* pages = new QTabWidget(this);
    auto* counts = new QWidget;
    auto* cl = new QFormLayout(counts);
    // The edits are kept in no field; they are reached later through their object names.
    for (const TCounter& k : kCounters) {
        auto* e = new QLineEdit(counts);
        e->setObjectName(QLatin1String(k.Name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        cl->addRow(QString::fromUtf8(k.Cap), e);
    }
    pages->addTab(counts, QStringLiteral("Кол-во элементов"));
    auto* pipes = new QWidget;
    auto* pl = new QVBoxLayout(pipes);
    // The first caption is provisional, as FillStat replaces it with the diameter kind from the
    // settings. The load caption of the systems grid likewise gets its unit there.
    fDiams = StatGrid(pipes, "DiamsGrid",
        {QStringLiteral("Диаметр (внутренний), мм"), QStringLiteral("Длина, м"), QStringLiteral("%")});
    pl->addWidget(fDiams, 1);
    auto* totals = new QFormLayout;
    fDlinAll = new QLineEdit(pipes);
    fDlinAll->setObjectName(QStringLiteral("DlinAllEdit"));
    fObem = new QLineEdit(pipes);
    fObem->setObjectName(QStringLiteral("ObemEdit"));
    for (QLineEdit* e : {fDlinAll, fObem}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
    }
    totals->addRow(QStringLiteral("Длина, м"), fDlinAll);
    totals->addRow(QStringLiteral("Объём, м³"), fObem);
    pl->addLayout(totals);
    pages->addTab(pipes, QStringLiteral("Трубопроводы"));
    auto* potr = new QWidget;
    auto* ul = new QVBoxLayout(potr);
    fSystems = StatGrid(potr, "SystemsGrid",
        {QStringLiteral("Наименование системы"), QStringLiteral("Нагрузка,"), QStringLiteral("Количество, шт.")});
    ul->addWidget(fSystems);
    pages->addTab(potr, QStringLiteral("Потребители"));
    root->addWidget(pages, 1);

    auto* buttons = new QHBoxLayout;
    auto* excel = new QPushButton(QStringLiteral("Экспорт"), this);
    excel->setObjectName(QStringLiteral("ToExcelBtn"));
    excel->setToolTip(QStringLiteral("Записать данные в файл формата MS Excel"));
    auto* refresh = new QPushButton(QStringLiteral("Обновить"), this);
    refresh->setObjectName(QStringLiteral("RefreshBtn"));
    refresh->setToolTip(QStringLiteral("Обновить данные"));
    buttons->addWidget(excel);
    buttons->addStretch();
    buttons->addWidget(refresh);
    root->addLayout(buttons);
    connect(refresh, &QPushButton::clicked, this, [this] { FillStat(); });
    connect(excel, &QPushButton::clicked, this, [this] { ToExcel(); });
    for (int c : {1, 2})
        fSystems->ColAttr(c)->SetAlignment(calRight);
    fDiams->ColAttr(0)->SetAlignment(calRight);
    fDiams->ColAttr(1)->SetAlignment(calRight);
    fDiams->ColAttr(2)->SetAlignment(calCenter);
}

// The search covers all nested children, so the tab an edit sits on does not matter. An unknown
// name gives a null pointer, which the callers do not test; pass only names from kCounters.
QLineEdit* TStatForm::Counter(const char* name) const
{
    return findChild<QLineEdit*>(QLatin1String(name));
}

// With an active source of id 7 the result is 7, -7 or 0. The sign carries the meaning, so the
// server needs no further argument for the choice.
int TStatForm::SourceSelector() const
{
    if (fSource[0]->isChecked())
        return ActiveIstok.Id;
    if (fSource[1]->isChecked())
        return -ActiveIstok.Id;
    return 0;
}

void TStatForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A show event comes with every showing, but the figures are fetched only at the first. The
    // flag is set before the call, so a nested show event cannot start a second fetch, and a fetch
    // that throws is not repeated until the user refreshes.
    if (!fShown) {
        fShown = true;
        FillStat();
    }
}

void TStatForm::FillStat()
{
    TWaitScope wait;
    TSocketConnection& conn = *Dm->SConnection1;
    TClientDataSet& ds = *Dm->cdsDop;
    // Local copies, because TArg::Ref hands over a variable that a call can write to; the active
    // network itself is not passed.
    int network = ActiveNetwork.Id;
    int s = SourceSelector();
    const int unit = ParamSet.Tables.EdIzm == 1 ? 1 : 0;
    // Keeps the setting usable as an index of IspDiamCaps; it is also the diameter kind sent to
    // the server.
    const int diamKind = std::clamp(ParamSet.Tables.IspDiam, 0, 2);
    QStringList dcaps = fDiams->Captions();
    dcaps[0] = QStringLiteral("Диаметр (") + IspDiamCaps[std::size_t(diamKind)] + QStringLiteral("), мм");
    fDiams->SetCaptions(dcaps);
    QStringList scaps = fSystems->Captions();
    scaps[1] = QStringLiteral("Нагрузка, ") + EdIzmCaps[std::size_t(unit)];
    fSystems->SetCaptions(scaps);

    // Loads of the ten systems and their total.
    fSystems->SetRowCount(12);
    double total = 0;
    int totalKol = 0;
    for (int i = 0; i < 10; ++i) {
        int zapr = kSystems[i].ZaprN;
        // The data set is closed before the call and opened after it, so that it reads the rows
        // this call has prepared and not those of the previous one.
        ds.Close();
        conn.Call(QStringLiteral("Stat"), {TArg::Ref(network), TArg::Ref(s), 0, TArg::Ref(zapr)});
        ds.Open();
        ds.First();
        // An answer without rows counts as no load and no consumers; the system still gets its
        // row.
        const float nagr = ds.Eof() ? 0.0f : float(ds.FieldByName(QStringLiteral("Nagr"))->AsFloat());
        const int kol = ds.Eof() ? 0 : ds.FieldByName(QStringLiteral("Kol"))->AsInteger();
        ds.Close();
        // The sum is kept in the server's unit and converted only for display, so it can differ
        // slightly from the sum of the rounded rows.
        total += nagr;
        totalKol += kol;
        fSystems->SetRows(i + 1,
            {QString::fromUtf8(kSystems[i].Cap),
                Formatted(EdIzmFormats[std::size_t(unit)], nagr * EdIzmKoefs[std::size_t(unit)]),
                QString::number(kol)});
    }
    fSystems->SetRows(11,
        {QStringLiteral("ИТОГО:"), Formatted(EdIzmFormats[std::size_t(unit)], total * EdIzmKoefs[std::size_t(unit)]),
            QString::number(totalKol)});

    // Lengths by diameter, the total length and the volume.
    int diam = diamKind;
    ds.Close();
    // Here the third argument is the diameter kind and the fourth is 1, whereas the load and count
    // calls pass 0 and their code.
    conn.Call(QStringLiteral("Stat"), {TArg::Ref(network), TArg::Ref(s), TArg::Ref(diam), 1});
    ds.Open();
    double length = 0;
    float volume = 0;
    // A first pass, since the percentages below need the total length. The volume is that of a
    // cylinder with the diameter in millimetres: 100 m of 200 mm pipe has a radius of 0.1 m and
    // holds about 3.14 m³.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const double d = ds.FieldByName(QStringLiteral("Diam"))->AsFloat();
        const double l = ds.FieldByName(QStringLiteral("Dlina"))->AsFloat();
        length += l;
        volume += float(l * std::numbers::pi * std::pow(d / 2 / 1000, 2));
    }
    // Drops the rows of the previous fetch and leaves one blank data row in case the answer is
    // empty.
    fDiams->SetRowCount(2);
    fDiams->SetRows(1, {QString(), QString(), QString()});
    int k = 1;
    for (ds.First(); !ds.Eof(); ds.Next(), ++k) {
        const double l = ds.FieldByName(QStringLiteral("Dlina"))->AsFloat();
        fDiams->SetRowCount(k + 1);
        // 50 m out of 200 m gives 25.00. The test of the total avoids a division by zero when all
        // lengths are zero.
        fDiams->SetRows(k,
            {ds.FieldByName(QStringLiteral("Diam"))->AsString(), LocaleLength(l),
                Formatted("%.2f", length > 0 ? l * 100 / length : 0.0)});
    }
    ds.Close();
    fDlinAll->setText(Formatted("%.1f", length));
    fObem->setText(Formatted("%.1f", volume));

    // The counts, in the order of their codes.
    for (const TCounter& c : kCounters) {
        int code = c.Code;
        // A count comes back as the result of the call itself, not through cdsDop; a null result
        // is shown as 0.
        const TRemoteValue v =
            conn.Call(QStringLiteral("Stat"), {TArg::Ref(network), TArg::Ref(s), 0, TArg::Ref(code)});
        Counter(c.Name)->setText(QString::number(v.IsNull() ? 0 : v.ToInt()));
    }
}

void TStatForm::ToExcel()
{
    // An empty name means the dialog was cancelled, so neither a file nor a message follows.
    const QString chosen = GetSaveFileName(this, QString(), QString(), QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (!chosen.isEmpty() && !ExportTo(chosen))
        ShowMessageBox(QStringLiteral("Не удалось записать файл."), this);
}

bool TStatForm::ExportTo(const QString& chosen)
{
    TWaitScope wait;
    const TSheetTarget target = SheetTargetForName(chosen);
    std::unique_ptr<TSheetWriter> w = TSheetWriter::Create(target.Format);
    const TSheetRowStyle bold {true, false, std::nullopt, 12};
    w->BeginRow(0, TSheetRowStyle {true, false, std::nullopt, 14});
    w->WriteText(2, QStringLiteral("Параметры схемы"));
    w->BeginRow(1, bold);
    w->WriteText(0, QStringLiteral("Количество элементов"));
    // A selection of the counters with captions and an order of its own, so it is kept apart from
    // kCounters. Its nine entries fill rows 2 to 10, and the fixed row 12 below relies on that.
    const std::pair<const char*, const char*> counts[] = {{"Потребители", "PotrEdit"}, {"Участки", "UchEdit"},
        {"Источники", "IstokEdit"}, {"ТК", "TKedit"}, {"Узлы", "UzelEdit"}, {"Задвижки", "ZadEdit"},
        {"Регуляторы", "RegEdit"}, {"Маг. шайбы", "ShaibEdit"}, {"Перемычки", "PeremsEdit"}};
    int row = 2;
    for (const auto& [cap, edit] : counts) {
        w->BeginRow(row++);
        w->WriteText(0, QString::fromUtf8(cap));
        XLSWriteCell(*w, 1, Counter(edit)->text());
    }
    w->BeginRow(12, bold);
    w->WriteText(0, QStringLiteral("Диаметры:"));
    w->BeginRow(13);
    w->WriteText(0, QStringLiteral("Диаметр, мм"));
    w->WriteText(1, QStringLiteral("Длина, м"));
    w->WriteText(2, QStringLiteral("%"));
    // Data rows without the caption row, at least 1. Everything below is placed relative to n:
    // with n = 3 the diameters take rows 15 to 17, the totals 19 and 20, the consumers' heading
    // 22, its captions 23 and the systems 24 to 34.
    const int n = std::max(1, fDiams->RowCount() - 1);
    for (int r = 1; r <= n; ++r) {
        w->BeginRow(14 + r);
        for (int c = 0; c < 3; ++c)
            XLSWriteCell(*w, c, fDiams->Cells(c, r));
    }
    w->FitColumn(0);
    w->BeginRow(16 + n);
    w->WriteText(0, QStringLiteral("Длина (сумм), м"));
    XLSWriteCell(*w, 1, fDlinAll->text());
    w->BeginRow(17 + n);
    w->WriteText(0, QStringLiteral("Объем, м3"));
    XLSWriteCell(*w, 1, fObem->text());
    w->BeginRow(19 + n, bold);
    w->WriteText(0, QStringLiteral("Потребители:"));
    w->BeginRow(20 + n, TSheetRowStyle {false, true, std::nullopt});
    const QStringList caps = fSystems->Captions();
    // value() gives an empty text for a missing caption instead of reading past the list.
    for (int c = 0; c < 3; ++c)
        w->WriteText(c, caps.value(c));
    // The ten systems and the total row that FillStat writes as row 11.
    for (int r = 1; r <= 11; ++r) {
        w->BeginRow(20 + n + r);
        w->WriteText(0, fSystems->Cells(0, r));
        XLSWriteCell(*w, 1, fSystems->Cells(1, r));
        XLSWriteCell(*w, 2, fSystems->Cells(2, r));
    }
    // A false result makes ToExcel report the failure.
    return w->Save(target.FileName);
}
