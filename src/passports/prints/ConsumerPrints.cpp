// The consumer and CTP prints (their installed heat-use systems, each with its own server rows)
// and the tenant list of a building.

#include "passports/prints/PassportPrints.h"

#include "losses/TempSchedule.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <algorithm>

namespace {

// A directory entry: its caption and id.
struct TTeploPribor
{
    // The text printed for the entry. LookUp returns it unchanged, so it needs no further
    // formatting by the bands.
    QString Cap;
    // The key that a system row stores, such as its TeploPribor or ElevType value. LookUp compares
    // it as a plain number.
    int Id = 0;
};
using TDirectory = QList<TTeploPribor>;

// The caption of the first entry of the id; the design text when none has it.
QString LookUp(const TDirectory& list, int id)
{
    // A linear scan in list order, so when two entries share an id the earlier one decides.
    // Elevators relies on this for its own entry with id 0.
    for (const TTeploPribor& p : list)
        if (p.Id == id)
            return p.Cap;
    return kNo;
}

// Turns server rows into a directory, keeping their order. The id column is "Id" for both
// directories, while the caption column differs ("Cap" for appliances, "Caption" for elevators)
// and so comes from the caller.
TDirectory Directory(const QList<TPrintRow>& rows, const QString& capField)
{
    TDirectory list;
    for (const TPrintRow& r : rows)
        list << TTeploPribor {r.Text(capField), r.Int(QStringLiteral("Id"))};
    return list;
}

// The heat-use system kinds a print shows, in printing order.
enum class TSys { ZSO, NZSO, NV, VV, GVSPar, GVS2Smesh, GVSPosl3CO, GVSDros, GvsPred };

// The code that SystemRows passes to PotrSystem to select the kind of system. The codes don't
// follow the enumeration's order (NZSO is 310, the next kind NV is 240), so they can't be computed
// from the position. A new kind needs its own case here.
int OpenCode(TSys s)
{
    switch (s) {
    case TSys::ZSO:
        return 210;
    case TSys::NZSO:
        return 310;
    case TSys::NV:
        return 240;
    case TSys::VV:
        return 250;
    case TSys::GVSPar:
        return 220;
    case TSys::GVS2Smesh:
        return 260;
    case TSys::GVSPosl3CO:
        return 270;
    case TSys::GVSDros:
        return 280;
    case TSys::GvsPred:
        return 290;
    }
    // Reached just for a value outside the enumeration, since each kind returns above. The switch
    // has no default, which lets a compiler warn when a new kind is left out.
    return 0;
}

// The kinds the passport's combos and check boxes install, in printing order; the CTP print
// has no band for the hot-water position 5.
QList<TSys> InstalledSystems(const TPassportView& v, bool ctp)
{
    QList<TSys> kinds;
    // The combo's index picks one heating system at most: 1 the dependent one, 2 the independent
    // one. Any other index, including -1 for no choice, adds nothing.
    switch (v.Index(QStringLiteral("OtopCBox"))) {
    case 1:
        kinds << TSys::ZSO;
        break;
    case 2:
        kinds << TSys::NZSO;
        break;
    default:
        break;
    }
    // The two ventilation boxes are independent of the heating combo and of each other, so a print
    // may show both, one or neither.
    if (v.Checked(QStringLiteral("CheckBox6")))
        kinds << TSys::NV;
    if (v.Checked(QStringLiteral("CheckBox7")))
        kinds << TSys::VV;
    // The order of this array is the order of the items in GVSCBox, shifted by one because index 0
    // stands for no system. Reordering either side alone would print the wrong hot-water band.
    const TSys hot[] = {TSys::GVSPar, TSys::GVS2Smesh, TSys::GVSPosl3CO, TSys::GVSDros, TSys::GvsPred};
    const int gvs = v.Index(QStringLiteral("GVSCBox"));
    // The bounds also keep the array access in range. Index 3 gives hot[2], GVSPosl3CO; index 5
    // gives hot[4], GvsPred, for a consumer and nothing for a CTP; 0 and -1 give nothing for both.
    if (gvs >= 1 && gvs <= (ctp ? 4 : 5))
        kinds << hot[gvs - 1];
    return kinds;
}

// One system's rows: the system, its feeding section and the section's diameters.
struct TSystemRows
{
    // Chooses the band's layout in SystemBand, and with it which field names are read from the
    // rows below.
    TSys Kind;
    // Copies of the first row of each provider, or default rows where a provider returned none.
    TPrintRow System, Section, Diams;
};

// Returns one entry for each installed kind, in printing order. An entry is added even when the
// server has no rows for it, so the system still gets its band in the print.
QList<TSystemRows> SystemRows(const TPassportView& v, bool ctp)
{
    QList<TSystemRows> all;
    for (TSys s : InstalledSystems(v, ctp)) {
        // The request has to come before the three reads below. The same provider names serve each
        // system, so the rows are copied into the result before the next turn of the loop asks for
        // another system.
        PassportCalls::PotrSystem(v.Form().CurrObjId, ActiveObjectId, v.Form().IdKontur, OpenCode(s));
        // Takes the first row alone and ignores further ones. The empty check is needed because
        // first() on an empty list is invalid; a default row stands in, and the band is then laid
        // out from it.
        auto first = [](const QString& provider) {
            const QList<TPrintRow> rows = ReadRows(provider);
            return rows.isEmpty() ? TPrintRow() : rows.first();
        };
        all << TSystemRows {s, first(QStringLiteral("dspPotrSystem")), first(QStringLiteral("dspUchastki")),
            first(QStringLiteral("dspUchInfo"))};
    }
    return all;
}

// A system band's items, as the consumer and CTP prints lay them out.
class TSystemBand
{
public:
    // The elevators come as a pointer because the CTP print has none: null there makes Connection
    // leave out the elevator type. The appliances are a reference and must be given in both
    // prints.
    TSystemBand(TPrintBuilder& b, const TSystemRows& rows, const TDirectory& appliances, const TDirectory* elevators)
        : b(b), r(rows), fAppliances(appliances), fElevators(elevators)
    {}

    // Takes the field as a number, not as text, because LoadText does the formatting of loads. The
    // caption goes through LoadCaption as well, so callers pass just its opening words.
    void Load(const QString& caption, const QString& field)
    {
        b.Item(LoadCaption(caption), LoadText(r.System.Number(field)));
    }
    void Field(const QString& caption, const QString& field) { b.Item(caption, r.System.Text(field)); }
    // The system row holds the appliance's id, not its name. An id that the directory lacks prints
    // the design text.
    void Appliance()
    {
        b.Item(
            QStringLiteral("Теплообменные приборы:"), LookUp(fAppliances, r.System.Int(QStringLiteral("TeploPribor"))));
    }
    // The description is printed whatever the flag says, so a text kept for a system without a
    // regulator still appears under "НЕТ".
    void Regulator()
    {
        b.Item(QStringLiteral("Регулятор:"),
            r.System.Flag(QStringLiteral("UseRegul")) ? QStringLiteral("ДА") : QStringLiteral("НЕТ"));
        Field(QStringLiteral("Описание:"), QStringLiteral("RegulInfo"));
    }
    // The supply temperature comes from the row's Tau1 for each system. The argument tells where
    // the return temperature comes from.
    void Drop(const QString& ret)
    {
        // The argument is a field name with one exception: "Tvod_o" is a marker for the
        // program-wide value of that name, which is not in the system row. The heating bands pass
        // the marker; the ventilation bands pass "Tau2", read from the row.
        const QString o = ret == QLatin1String("Tvod_o") ? NumberText(Tvod_o) : r.System.Text(ret);
        b.Columns(QStringLiteral("Температурный перепад в системе, °С:"),
            {QStringLiteral("Под.: ") + r.System.Text(QStringLiteral("Tau1")), QStringLiteral("Обр.: ") + o});
    }
    void Condition()
    {
        // The leading :: is required. Inside the class the name Condition finds this member, which
        // takes no arguments, and the call would not compile. The two steps are the same section
        // fields that Pipe shows as valve states, one for each side.
        b.Item(QStringLiteral("Состояние:"),
            ::Condition(r.Section.Number(QStringLiteral("StepP")), r.Section.Number(QStringLiteral("StepO"))));
    }
    void Podpor()
    {
        b.Heading(QStringLiteral("Подпорная шайба"));
        // The flag decides, not the diameter: a diameter still stored in the row is not shown once
        // the flag is off.
        b.Item(QStringLiteral("Диаметр (мм):"),
            r.Section.Flag(QStringLiteral("Podpor")) ? r.Section.Text(QStringLiteral("DiamPodpor")) : kNo);
    }
    // The connection: 0 elevator with its items, 1 direct; whatever is not an elevator leaves
    // the elevator items at their design text, and an unknown kind the kind's too.
    void Connection(const QString& camCaption, bool withType)
    {
        // Example: 0 prints "Элеваторное" with the row's elevator number, nozzle and chamber; 1
        // prints "Прямое" and the design text for those three; 2 prints the design text for all
        // four.
        const int sposob = r.System.Int(QStringLiteral("Sposob"));
        const bool elevator = sposob == 0;
        b.Item(QStringLiteral("Тип присоединения:"),
            elevator          ? QStringLiteral("Элеваторное")
                : sposob == 1 ? QStringLiteral("Прямое")
                              : kNo);
        // Keeps the elevator lines in the print for each kind of connection, so the layout stays
        // the same and just the values change.
        auto item = [&](const QString& caption, const QString& field) {
            b.Item(caption, elevator ? r.System.Text(field) : kNo);
        };
        item(QStringLiteral("Номер элеватора:"), QStringLiteral("NumElev"));
        item(QStringLiteral("Диаметр сопла (мм):"), QStringLiteral("Soplo"));
        item(camCaption, QStringLiteral("DiamKam"));
        // Both conditions matter: withType is the caller's choice of layout, and the pointer test
        // protects the dereference below when no elevator directory was given.
        if (withType && fElevators)
            b.Item(QStringLiteral("Тип элеватора:"),
                elevator ? LookUp(*fElevators, r.System.Int(QStringLiteral("ElevType"))) : kNo);
    }
    // The feeding pipe's grid, rows "Под." and "Обр.".
    void Pipe(bool withShare)
    {
        b.Heading(QStringLiteral("Подводящий трубопровод"));
        QStringList header = {QString(), QStringLiteral("Диам., мм"), QStringLiteral("Длина, м"),
            QStringLiteral("Шерох., мм"), QStringLiteral("СКМС")};
        // The share column must be added at the same place here and in the rows below, before the
        // valve state. Adding it in one of them alone would put the valve states under the wrong
        // heading.
        if (withShare)
            header << QStringLiteral("Доля потерь");
        header << QStringLiteral("Состояние задвижек");
        QList<QStringList> rows;
        // The side letter is both the switch for the row's caption and the suffix of the field
        // names: "P" reads UDiamP, DlinaP, SherP, SoprP, DolP and StepP. The diameter comes from
        // the Diams row, the other values from the section row.
        for (const QString& side : {QStringLiteral("P"), QStringLiteral("O")}) {
            QStringList row = {side == QLatin1String("P") ? QStringLiteral("Под.") : QStringLiteral("Обр."),
                r.Diams.Text(QStringLiteral("UDiam") + side), r.Section.Text(QStringLiteral("Dlina") + side),
                r.Section.Text(QStringLiteral("Sher") + side), r.Section.Text(QStringLiteral("Sopr") + side)};
            if (withShare)
                row << r.Section.Text(QStringLiteral("Dol") + side);
            row << ValveState(r.Section.Number(QStringLiteral("Step") + side));
            rows << row;
        }
        // The columns share the print width equally. There are seven with the share column and six
        // without it, so the table fills the same width in both cases.
        const double w = kPrintWidth / header.size();
        b.Table(header, rows, QList<double>(header.size(), w));
    }

    // References, not copies: the builder and the rows must outlive this object. They do in
    // SystemBand, where it is a local variable.
    TPrintBuilder& b;
    const TSystemRows& r;

private:
    const TDirectory& fAppliances;
    // Null in the CTP print; see Connection, the one place that reads it.
    const TDirectory* fElevators;
};

// The system bands of the consumer print (ctp false) or the CTP print (ctp true).
void SystemBand(
    TPrintBuilder& b, const TSystemRows& rows, const TDirectory& appliances, const TDirectory* elevators, bool ctp)
{
    // The helper writes into the same builder as the direct b calls below, so the order of the
    // statements in each case is the order of the lines on paper.
    TSystemBand s(b, rows, appliances, elevators);
    // The lines that ZSO, NZSO and NV have in common; just the temperature's caption differs. VV
    // has an inlet and an outlet temperature instead and so writes its washer lines itself.
    auto common = [&](const QString& tempCaption) {
        s.Field(tempCaption, QStringLiteral("Temper"));
        s.Field(QStringLiteral("Количество шайб:"), QStringLiteral("Kol"));
        s.Field(QStringLiteral("Диаметр шайб (мм):"), QStringLiteral("Diam"));
    };
    // Whether the pipe table at the end has the loss share column. GVS2Smesh and GVSPosl3CO drop
    // it in the CTP print, and GvsPred drops it always.
    bool share = true;
    switch (rows.Kind) {
    case TSys::ZSO:
        b.Heading(QStringLiteral("Зависимая система отопления"));
        s.Load(QStringLiteral("Нагрузка "), QStringLiteral("Nagr"));
        s.Load(QStringLiteral("Нагрузка дог. "), QStringLiteral("Nagr_ES"));
        common(QStringLiteral("Треб. темп-ра внутр. воздуха ( °С):"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        // The CTP print leaves out the volume, the temperature drop and the appliances of this
        // system, and the elevator type below.
        if (!ctp) {
            s.Field(QStringLiteral("Объем системы, м3:"), QStringLiteral("ObemIspDoc"));
            s.Drop(QStringLiteral("Tvod_o"));
            s.Appliance();
        }
        s.Regulator();
        s.Connection(QStringLiteral("Диаметр кам. (мм):"), !ctp);
        s.Podpor();
        break;
    // The braces give the local list and index their own scope; without them the later case labels
    // would jump past their initialization, which C++ forbids.
    case TSys::NZSO: {
        b.Heading(QStringLiteral("Независимая система отопления"));
        s.Load(QStringLiteral("Нагрузка "), QStringLiteral("Nagr"));
        s.Load(QStringLiteral("Нагрузка дог. "), QStringLiteral("Nagr_ES"));
        common(QStringLiteral("Треб. темп-ра внутр. воздуха ( °С):"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        b.Heading(QStringLiteral("Температурный режим 2-го контура"));
        b.Columns(QStringLiteral("Расч. температуры , °С"),
            {QStringLiteral("под. ") + rows.System.Text(QStringLiteral("Tau1")),
                QStringLiteral("обр. ") + rows.System.Text(QStringLiteral("Tau2"))});
        const QStringList baks = {
            QStringLiteral("Не определено"), QStringLiteral("ЦТП"), QStringLiteral("Потребитель")};
        const int bak = rows.System.Int(QStringLiteral("Bak"));
        // value() returns the design text for an index outside the list, so an unknown place is
        // printed as such and not read out of range. Index 1, for instance, prints "ЦТП".
        b.Item(QStringLiteral("Место установки расширительного бака:"), baks.value(bak, kNo));
        // Printed in both prints, unlike the appliances of the dependent system.
        s.Appliance();
        s.Regulator();
        break;
    }
    case TSys::NV:
        b.Heading(QStringLiteral("ВЕНТИЛЯЦИЯ НВ"));
        s.Load(QStringLiteral("Нагрузка "), QStringLiteral("Nagr"));
        common(QStringLiteral("Температура, ( °С):"));
        s.Field(QStringLiteral("Внутреннее сопрот. (м):"), QStringLiteral("Sopr"));
        s.Field(QStringLiteral("Система предъявлена:"), QStringLiteral("Pred"));
        s.Field(QStringLiteral("Дата:"), QStringLiteral("Data"));
        if (!ctp) {
            // The return temperature comes from this system's own row here, not from the
            // program-wide value that the heating bands use.
            s.Drop(QStringLiteral("Tau2"));
            s.Appliance();
        }
        s.Field(QStringLiteral("Дополнительная информация:"), QStringLiteral("DopInfo"));
        s.Regulator();
        s.Condition();
        break;
    case TSys::VV:
        b.Heading(QStringLiteral("ВЕНТИЛЯЦИЯ ВВ"));
        s.Load(QStringLiteral("Нагрузка "), QStringLiteral("Nagr"));
        s.Field(QStringLiteral("Производительность (м³/ч):"), QStringLiteral("Proizv"));
        b.Columns(QStringLiteral("Температура ( °С):"),
            {QStringLiteral("Вх: ") + rows.System.Text(QStringLiteral("Temp_vh")),
                QStringLiteral("Вых: ") + rows.System.Text(QStringLiteral("Temp_vih"))});
        s.Field(QStringLiteral("Количество шайб:"), QStringLiteral("Kol"));
        s.Field(QStringLiteral("Диаметр шайб (мм):"), QStringLiteral("Diam"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        s.Field(QStringLiteral("Дата:"), QStringLiteral("Data"));
        s.Field(QStringLiteral("Система предъявлена:"), QStringLiteral("Pred"));
        if (!ctp) {
            s.Drop(QStringLiteral("Tau2"));
            s.Appliance();
        } else {
            // The CTP print keeps the caption with the design text here, while the НВ band above
            // drops the line altogether.
            b.Item(QStringLiteral("Теплообменные приборы:"), kNo);
        }
        s.Field(QStringLiteral("Дополнительная информация:"), QStringLiteral("DopInfo"));
        s.Regulator();
        s.Condition();
        break;
    case TSys::GVSPar:
        b.Heading(QStringLiteral("ГВС ПАРАЛЛЕЛЬНОГО ВКЛЮЧЕНИЯ"));
        s.Load(QStringLiteral("Расчетная тепловая нагрузка "), QStringLiteral("Nagr"));
        s.Field(QStringLiteral("Расчетная температура гоячей воды ( °С):"), QStringLiteral("Temper"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        s.Field(QStringLiteral("Количество шайб:"), QStringLiteral("Kol"));
        s.Field(QStringLiteral("Диаметр шайб (мм):"), QStringLiteral("Diam"));
        s.Regulator();
        break;
    case TSys::GVS2Smesh:
        b.Heading(QStringLiteral("ГВС 2-СТУПЕНЧАТАЯ СМЕШАННАЯ"));
        // This scheme has two loads, from RNagr and SNagr, and no plain Nagr field is read for it.
        s.Load(QStringLiteral("Расчетная тепловая нагрузка "), QStringLiteral("RNagr"));
        s.Load(QStringLiteral("Совмещенная тепловая нагрузка "), QStringLiteral("SNagr"));
        s.Field(QStringLiteral("Расчетная температура гоячей воды ( °С):"), QStringLiteral("Temper"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        s.Field(QStringLiteral("Количество шайб:"), QStringLiteral("Kol"));
        s.Field(QStringLiteral("Диаметр шайб (мм):"), QStringLiteral("Diam"));
        s.Regulator();
        share = !ctp;
        break;
    case TSys::GVSPosl3CO:
        b.Heading(QStringLiteral("ГВС 2-СТУПЕНЧАТАЯ ПОСЛЕД. +3СО"));
        // The scheme serves hot water and heating together, so the row keeps separate fields for
        // each: NagrGVS_R and TempGVS_R beside NagrO_R and TempO_R. The heating part is why it
        // also prints a connection and a support washer.
        s.Load(QStringLiteral("Расчетная тепловая нагрузка "), QStringLiteral("NagrGVS_R"));
        s.Load(QStringLiteral("Нагрузка "), QStringLiteral("NagrO_R"));
        s.Field(QStringLiteral("Расчетная температура гор. воды ( °С):"), QStringLiteral("TempGVS_R"));
        s.Field(QStringLiteral("Расчетные потери напора во 2-й ступени (м):"), QStringLiteral("Sopr2"));
        s.Field(QStringLiteral("Расчетные потери напора в 1-й ступени (м):"), QStringLiteral("Sopr1"));
        s.Field(QStringLiteral("Требуемая температура ( °С):"), QStringLiteral("TempO_R"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        s.Field(QStringLiteral("Диаметр шайб (мм):"), QStringLiteral("Diam"));
        s.Field(QStringLiteral("Количество шайб:"), QStringLiteral("Kol"));
        s.Connection(QStringLiteral("Диам. кам. элев. (мм):"), !ctp);
        if (!ctp) {
            s.Field(QStringLiteral("Объем системы, м3:"), QStringLiteral("ObemIspDoc"));
            s.Drop(QStringLiteral("Tvod_o"));
            s.Appliance();
        }
        s.Regulator();
        s.Podpor();
        share = !ctp;
        break;
    case TSys::GVSDros: {
        b.Heading(ctp ? QStringLiteral("ГВС - ОТКРЫТАЯ") : QStringLiteral("ГВС - ДРОССЕЛЬ/ОТКРЫТАЯ"));
        s.Load(QStringLiteral("Нагрузка ГВС "), QStringLiteral("NagrGVS"));
        s.Field(ctp ? QStringLiteral("Внутренняя температура ( °С):") : QStringLiteral("Темп-ра в помещении (°С):"),
            QStringLiteral("TempVoz"));
        s.Field(QStringLiteral("Расчетная температура гор. воды ( °С):"), QStringLiteral("TempGVS"));
        s.Field(QStringLiteral("Коэффициент нагрузки п/сушителя:"), QStringLiteral("KoefPSush"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        const QStringList draw = {QStringLiteral("Под + Обр"), QStringLiteral("Под"), QStringLiteral("Обр")};
        // An index outside the three entries prints the design text; 0 is the draw from both
        // pipes.
        b.Item(QStringLiteral("Тип водоразбора:"), draw.value(rows.System.Int(QStringLiteral("SmesType")), kNo));
        // The kind of calculation decides which of the two values below is shown; the other gets
        // the design text even if the row holds a number. With 1, the share line is blanked and
        // DeltaTemp is printed; with any number but 0 and 1, both are blanked.
        const int tip = rows.System.Int(QStringLiteral("TipRashod"));
        b.Item(QStringLiteral("Вычислить расход по:"),
            tip == 0       ? QStringLiteral("доле от расхода ГВС")
                : tip == 1 ? QStringLiteral("величине падения темп-ры")
                           : kNo);
        b.Item(
            QStringLiteral("Доля от расхода ГВС:"), tip == 0 ? rows.System.Text(QStringLiteral("DolRashodCirk")) : kNo);
        b.Item(QStringLiteral("Величина падения температуры ( °C):"),
            tip == 1 ? rows.System.Text(QStringLiteral("DeltaTemp")) : kNo);
        b.Heading(QStringLiteral("Шайбы на циркуляционной линии:"));
        // The washers of the circulation line have their own fields, KolShaib and DiamShaib, not
        // the Kol and Diam of the other bands.
        s.Field(QStringLiteral("Количество шайб:"), QStringLiteral("KolShaib"));
        s.Field(QStringLiteral("Диаметр шайб (мм):"), QStringLiteral("DiamShaib"));
        break;
    }
    // InstalledSystems yields this kind for the consumer print alone, which is why the elevator
    // type and the missing share column are fixed here and don't depend on ctp.
    case TSys::GvsPred:
        b.Heading(QStringLiteral("ГВС 1-СТУПЕНЧАТАЯ ПРЕДВКЛЮЧЕННАЯ + ЗСО"));
        s.Load(QStringLiteral("Расчетная тепловая нагрузка  - ГВС"), QStringLiteral("NagrGVS"));
        s.Load(QStringLiteral("Нагрузка - ЗСО"), QStringLiteral("NagrO"));
        s.Field(QStringLiteral("Расчетная температура гор. воды (°С):"), QStringLiteral("TempGVS"));
        s.Field(QStringLiteral("Расчетные потери напора (м):"), QStringLiteral("SoprGVS"));
        s.Field(QStringLiteral("Требуемая температура (°С):"), QStringLiteral("TempO"));
        s.Field(QStringLiteral("Внутреннее сопротивление (м):"), QStringLiteral("Sopr"));
        s.Connection(QStringLiteral("Диам. кам. элев. (мм):"), true);
        s.Field(QStringLiteral("Диаметр шайб (мм):"), QStringLiteral("Diam"));
        s.Field(QStringLiteral("Количество шайб:"), QStringLiteral("Kol"));
        s.Regulator();
        // Three sets of washers follow one another in this band: the system's own (Diam, Kol)
        // above, then those of the hot water and of the bypass. The captions repeat, so the
        // headings are what tells them apart.
        b.Heading(QStringLiteral("Шайбы ГВС"));
        s.Field(QStringLiteral("Диаметр (мм):"), QStringLiteral("DiamGVS"));
        s.Field(QStringLiteral("Количество:"), QStringLiteral("KolGVS"));
        b.Heading(QStringLiteral("Шайбы байпас"));
        s.Field(QStringLiteral("Диаметр (мм):"), QStringLiteral("DiamShBypass"));
        s.Field(QStringLiteral("Количество:"), QStringLiteral("KolBypass"));
        s.Podpor();
        share = false;
        break;
    }
    // Stands after the switch so that each kind ends with its pipe table, whichever case ran.
    s.Pipe(share);
}

// The appliance directory, then (consumer print) the elevator types after "Отсутствует".
TDirectory Appliances()
{
    // The request comes first because ReadRows is given just a provider's name and nothing about
    // which directory is wanted.
    PassportCalls::HeatAppliances();
    return Directory(ReadRows(QStringLiteral("dspSpisok")), QStringLiteral("Cap"));
}

TDirectory Elevators()
{
    PassportCalls::ElevatorTypes();
    // The added entry stands before the server's, so ElevType 0 prints "Отсутствует" even if the
    // server sends an entry with id 0 too. An id found nowhere still prints the design text.
    return TDirectory {{QStringLiteral("Отсутствует"), 0}} +
        Directory(ReadRows(QStringLiteral("dspDop")), QStringLiteral("Caption"));
}

const QString kSystemsHeading = QStringLiteral("Установленные системы теплопотребления");

} // namespace

TReport ConsumerPrint(const TPassportView& v)
{
    // Everything from the server first: the directories, then each installed system.
    const TDirectory appliances = Appliances();
    // Must live until the bands are written: SystemBand gets its address below.
    const TDirectory elevators = Elevators();
    const QList<TSystemRows> systems = SystemRows(v, false);

    TPrintBuilder b;
    const QString vvod = v.Text(QStringLiteral("VvodEdit"));
    QString name = v.Text(QStringLiteral("AddressEdit"));
    // An empty entry or "0" means there is none to name. Entry "2" turns an address into
    // "address,2", and the result serves both as the title and as the address line.
    if (!vvod.isEmpty() && vvod != QLatin1String("0"))
        name += QLatin1Char(',') + vvod;
    b.Title(QStringLiteral("Паспортные данные на потребителя"), name);
    b.Heading(QStringLiteral("Общие сведения"));
    const QString year = v.Text(QStringLiteral("YearEdit"));
    const std::pair<QString, QString> general[] = {{QStringLiteral("Адрес:"), name},
        {QStringLiteral("Абонентский номер:"), v.Text(QStringLiteral("AbonNumberDBEdit"))},
        {QStringLiteral("Этажность:"), v.Text(QStringLiteral("EtagiDBEdit"))},
        {QStringLiteral("Год постройки:"), year.isEmpty() ? QStringLiteral("нет") : year},
        {QStringLiteral("Объем (м³):"), v.Text(QStringLiteral("ObemEdit"))},
        {QStringLiteral("Общая площадь (м²):"), v.Text(QStringLiteral("AreaEdit"))},
        {QStringLiteral("Назначение:"), v.Text(QStringLiteral("NaznCBox"))},
        {QStringLiteral("Геодезия:"), v.Text(QStringLiteral("GeoDBEdit"))},
        {QStringLiteral("Высота, м:"), v.Text(QStringLiteral("VisotaDBEdit"))},
        {QStringLiteral("Номер договора:"), v.Text(QStringLiteral("DogNumberEdit"))},
        {QStringLiteral("Дата включения:"), v.Text(QStringLiteral("DateVvodEdit"))},
        {QStringLiteral("Принадлежность:"), v.Text(QStringLiteral("PrinCBox"))}};
    for (const auto& [caption, value] : general)
        b.Item(caption, value);
    // The heading is printed even when no system is installed; the loop below then adds nothing.
    b.Heading(kSystemsHeading);
    for (const TSystemRows& s : systems)
        SystemBand(b, s, appliances, &elevators, false);
    return b.Take();
}

// Reads just the passport's controls and asks the server for nothing. Unlike ConsumerPrint it
// takes the address without the entry number and prints no systems.
TReport BuildingPrint(const TPassportView& v)
{
    TPrintBuilder b;
    const QString address = v.Text(QStringLiteral("AddressEdit"));
    b.Title(QStringLiteral("Паспортные данные на потребителя"), address);
    b.Heading(QStringLiteral("Общие сведения"));
    const QString year = v.Text(QStringLiteral("YearEdit"));
    const std::pair<QString, QString> general[] = {{QStringLiteral("Адрес:"), address},
        {QStringLiteral("Год постройки:"), year.isEmpty() ? QStringLiteral("нет") : year},
        {QStringLiteral("Объем (м³):"), v.Text(QStringLiteral("ObemEdit"))},
        {QStringLiteral("Общая площадь (м²):"), v.Text(QStringLiteral("AreaEdit"))},
        {QStringLiteral("Назначение:"), v.Text(QStringLiteral("NaznCBox"))},
        {QStringLiteral("Номер договора:"), v.Text(QStringLiteral("DogNumberEdit"))},
        {QStringLiteral("Дата включения:"), v.Text(QStringLiteral("DateVvodEdit"))},
        {QStringLiteral("Принадлежность:"), v.Text(QStringLiteral("PrinCBox"))}};
    for (const auto& [caption, value] : general)
        b.Item(caption, value);
    return b.Take();
}

TReport CtpPrint(const TPassportView& v)
{
    // The elevator types are not requested here, as the CTP print has no line for them.
    const TDirectory appliances = Appliances();
    PassportCalls::IstokNetworks(v.Form().CurrObjId, 0, 4);
    // Copied now because SystemRows reads the same provider again for each system. Were the two
    // swapped, the network bands would be built from a system's section.
    const QList<TPrintRow> networks = ReadRows(QStringLiteral("dspUchastki"));
    // The systems reload the section rows after the networks have been read.
    const QList<TSystemRows> systems = SystemRows(v, true);

    TPrintBuilder b;
    b.Title(QStringLiteral("Паспортные данные на ЦТП"), v.Text(QStringLiteral("NameEdit")));
    b.Heading(QStringLiteral("Общие сведения"));
    const std::pair<const char*, const char*> general[] = {{"Адрес:", "AddressEdit"}, {"Год постройки:", "YearEdit"},
        {"Геодезия:", "DBEdit3"}, {"Принадлежность:", "PrinCBox"}, {"Длина, м:", "DBEdit2"}, {"Ширина, м:", "DBEdit4"},
        {"Высота, м:", "DBEdit7"}, {"Материал стен:", "MaterCBox"}, {"Количество электрических вводов:", "DBEdit8"},
        {"из них в рабочем состоянии:", "DBEdit9"}, {"Пристроенная насосная:", "PNasosCBox"},
        {"Наличие хозяйственных насосов:", "NasosCBox"}};
    // The captions are Cyrillic byte strings and need fromUtf8; the control names are plain ASCII,
    // for which fromLatin1 is enough.
    for (const auto& [caption, control] : general)
        b.Item(QString::fromUtf8(caption), v.Text(QString::fromLatin1(control)));
    b.Heading(QStringLiteral("Напоры и расходы"));

    // One detail band per network row, in the server's order.
    TReport& r = b.Report();
    // With no networks this is 0, so the heading above stands without any detail band.
    r.RowCount = int(networks.size());
    // The list is captured by value because the report calls this after the function has returned,
    // when the local list is gone. at() needs a row below RowCount, which is the size of that same
    // list.
    r.RowBand = [networks](int row) {
        const TPrintRow& n = networks.at(row);
        // Each row gets its own builder, so its items form a separate band and don't mix with the
        // report's fixed part.
        TPrintBuilder one;
        one.Item(QStringLiteral("Сеть:"), n.Text(QStringLiteral("CapNetwork")));
        one.Columns(QStringLiteral("Напоры, м"),
            {QStringLiteral("Подающая: ") + n.Text(QStringLiteral("NaporP")),
                QStringLiteral("Обратная: ") + n.Text(QStringLiteral("NaporO"))});
        one.Item(QStringLiteral("Фиксированный расход, т/ч:"), n.Text(QStringLiteral("FixRashod")));
        one.Item(QStringLiteral("Максимальный расход, т/ч:"), n.Text(QStringLiteral("MaxRashod")));
        return one.Stacked();
    };

    // The water heater after the networks, then the systems.
    b.AfterSummary();
    b.Heading(QStringLiteral("Водоподогреватель"));
    b.Item(QStringLiteral("Назначение:"), v.Text(QStringLiteral("VNaznCBox")));
    // An empty caption turns this line into the heading of the two value columns that the loop
    // below fills.
    b.Columns(QString(), {QStringLiteral("I-я ступень:"), QStringLiteral("II-я ступень:")});
    // Each entry holds a caption, the first stage's control and the second stage's. The numbers in
    // the control names follow no order (the section count is DBEdit11 and then DBEdit10), so a
    // pair can't be derived from its neighbours.
    const std::tuple<const char*, const char*, const char*> heater[] = {{"Марка:", "DBEdit13", "DBEdit22"},
        {"Дата установки:", "DBEdit21", "DBEdit29"}, {"Количество секций:", "DBEdit11", "DBEdit10"},
        {"Наружный диаметр секции, мм:", "DBEdit15", "DBEdit23"}, {"Длина секции, м:", "DBEdit16", "DBEdit24"},
        {"Количество трубок в секции:", "DBEdit17", "DBEdit25"},
        {"Количество заглушенных трубок:", "DBEdit18", "DBEdit26"},
        {"Дата установки последней заглушки:", "DBEdit19", "DBEdit27"},
        {"Масса секции без воды, кг:", "DBEdit20", "DBEdit28"}, {"Дополнительная информация", "DBMemo2", "DBMemo3"}};
    for (const auto& [caption, first, second] : heater)
        b.Columns(
            QString::fromUtf8(caption), {v.Text(QString::fromLatin1(first)), v.Text(QString::fromLatin1(second))});
    b.Heading(kSystemsHeading);
    // The null pointer is the missing elevator directory, and true selects the shorter CTP
    // layouts.
    for (const TSystemRows& s : systems)
        SystemBand(b, s, appliances, nullptr, true);
    return b.Take();
}

TReport TenantPrint(const TPassportView& v)
{
    // The rows come from the grid and not from a server request, so the print shows what the user
    // sees there.
    return TenantReport(v.Text(QStringLiteral("AddressEdit")), v.Rows(QStringLiteral("ArendGrid")));
}

// Works on a plain address and rows, without a passport view. Each row is expected to hold the id
// first and then the seven printed columns.
TReport TenantReport(const QString& address, const QList<QStringList>& rows)
{
    TPrintBuilder b;
    b.Title(QStringLiteral("Список арендаторов"), address);
    // The builder is used for the title alone. The finished report is then changed directly,
    // because this list needs columns, a column header and a footer of its own.
    TReport r = b.Take();
    r.Page.setMargins(QMarginsF(20, 20, 20, 20));
    // Must equal the sum of the column widths below: 40 + 17 + 17 + 22 + 20 + 30 + 24 = 170. The
    // title and the footer are fitted to it as well.
    const double width = 170;
    // The title over the narrower page, centred on it, its date at the margin.
    for (TReportCell& c : r.TitleBand.Cells)
        c.Width = std::min(c.Width, width);
    const QList<double> widths = {40, 17, 17, 22, 20, 30, 24};
    QList<TReportColumn> columns;
    // The running edge gives the columns' left sides: 0, 40, 57, 74, 96, 116 and 146, ending at
    // 170. The header cells below repeat these numbers by hand, so a changed width has to be
    // changed there too.
    double left = 0;
    for (double w : widths) {
        columns << TReportColumn {left, w, Qt::AlignLeft | Qt::AlignVCenter};
        left += w;
    }
    r.Columns = columns;
    // The last argument acts as a switch, not a position: above 0 it pushes the text down by two
    // empty lines and takes the frame away. The cell's own top is left as it is.
    auto header = [&](double l, double w, const QString& text, double top = 0) {
        TReportCell c;
        c.Left = l;
        c.Width = w;
        // The load's two columns stand under its two-line caption.
        c.Text = top > 0 ? QStringLiteral("\n\n") + text : text;
        c.Bold = true;
        c.FontSize = 8.5;
        c.Frame = top == 0;
        c.Align = Qt::AlignHCenter | Qt::AlignTop;
        return c;
    };
    TReportBand& h = r.ColumnHeader;
    h.MinHeight = 12;
    // The load caption spans both load columns, 40 to 74, in one frame. "Отоп." and "ГВС" are
    // unframed cells laid over its lower part. The unit is looked up while the report is built, so
    // EdIzm must be a valid index of EdIzmCaps at that moment.
    h.Cells << header(0, 40, QStringLiteral("Наименование"))
            << header(40, 34, QStringLiteral("Тепловая нагрузка, ") + EdIzmCaps[ParamSet.Tables.EdIzm])
            << header(40, 17, QStringLiteral("Отоп."), 1) << header(57, 17, QStringLiteral("ГВС"), 1)
            << header(74, 22, QStringLiteral("Договор")) << header(96, 20, QStringLiteral("Дата договора"))
            << header(116, 30, QStringLiteral("Ответ. лицо")) << header(146, 24, QStringLiteral("Контактный телефон"));
    // The rows as the passport's grid shows them, in its order (column 0, the id, not printed).
    const int count = std::max<int>(1, int(rows.size()));
    // At least one row, so an empty list still prints one blank line under the header.
    r.RowCount = count;
    // The rows are captured by value, as the report outlives the arguments. Column 0 reads grid
    // column 1, the name, and column 6 reads grid column 7. The size check serves the blank line
    // of an empty list, and value() gives empty text when a row is too short.
    r.Text = [rows](int row, int col) { return row < rows.size() ? rows[row].value(col + 1) : QString(); };
    // The footer is split into two halves of 85 each, so its texts can't overlap: this one on the
    // left, the page number at the right margin.
    TReportCell left0;
    left0.Width = width / 2;
    left0.Text = QStringLiteral("ВЕЛТ \"Ведомир\"");
    TReportCell page;
    page.Left = width / 2;
    page.Width = width / 2;
    // The %1 is left unfilled here; the flag on the next line marks the cell as the one that
    // carries the page number.
    page.Text = QStringLiteral("Страница: %1");
    page.PageNumber = true;
    page.Align = Qt::AlignRight | Qt::AlignVCenter;
    r.PageFooter.Cells << left0 << page;
    return r;
}
