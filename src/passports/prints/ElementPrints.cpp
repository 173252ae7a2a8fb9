// The prints of the network element passports: each reads its passport's controls; the
// chamber's also reads its fittings from the server.

#include "passports/prints/PassportPrints.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "shell/ClientDataModul.h"

namespace {

// Control names are ASCII literals, so Latin-1 decoding is exact. The control is looked up by name
// when the print runs, so a misspelt name still compiles and shows up only then, as a design fault
// and an empty value.
QString T(const TPassportView& v, const char* control)
{
    return v.Text(QString::fromLatin1(control));
}

const QString kDopInfo = QStringLiteral("Дополнительная информация");
const QString kMainData = QStringLiteral("Основные данные");
const QString kPassportData = QStringLiteral("Паспортные данные:");

// The start of the small passports' prints: the title with the object kind's fixed name line,
// then "Основные данные" opened by the object's name.
TPrintBuilder SmallPrint(const TPassportView& v, const QString& nameLine)
{
    // The object's own name becomes the first body item because the title's name line is taken by
    // the object kind. Callers append their items to the returned builder and finish with Take.
    TPrintBuilder b;
    b.Title(kPassportData, nameLine);
    b.Heading(kMainData);
    b.Item(QStringLiteral("Наименование:"), T(v, "NameEdit"));
    return b;
}

QString YesNo(bool yes)
{
    return yes ? QStringLiteral("Да") : QStringLiteral("Нет");
}

} // namespace

// Supply and return values come from separate controls, and wherever a row or tuple pairs them the
// supply control stands first. Keep that order: in the heat loss lines only the position under
// "подающая" or "обратная" tells the two apart.
TReport PipePrint(const TPassportView& v)
{
    TPrintBuilder b;
    b.Title(kPassportData, QStringLiteral("Трубопровод"));
    b.Heading(QStringLiteral("Общие сведения"));
    const TPrintItem common[] = {{"Улица", "StreetsCBox"}, {"Принадлежность:", "PrinCBox"},
        {"Ответственный:", "OtvetCBox"}, {"Дата ввода:", "DBEdit16"}, {"Дата посл. ремонта:", "DBEdit17"},
        {"Режим работы:", "UchTypeCBox"}};
    PrintItems(b, v, common);
    b.Heading(kMainData);
    const TPrintItem ends[] = {
        {"Начальный узел:", "NuselEdit"}, {"Конечный узел:", "KuselEdit"}, {"Тип (материал):", "TipMaterCB"}};
    PrintItems(b, v, ends);
    // The widths add up to the 190 mm of kPrintWidth (20 + 40 + 5 * 26), so the table fills the
    // page. A new column has to take its width from the others.
    const QList<double> widths = {20, 40, 26, 26, 26, 26, 26};
    // The second column's caption ends with the text of the TipDiamsLab label, read from the form
    // at print time. Both rows must keep seven cells, in the order of the header.
    b.Table({QString(), QStringLiteral("Диам. мм ") + T(v, "TipDiamsLab"), QStringLiteral("Длина м"),
                QStringLiteral("Шерох. мм"), QStringLiteral("СКМС"), QStringLiteral("Доля потерь"),
                QStringLiteral("Сост.")},
        {{QStringLiteral("Под."), T(v, "DiamPCBox"), T(v, "DlinaPDBEdit"), T(v, "DBEdit6"), T(v, "DBEdit8"),
             T(v, "DBEdit23"), T(v, "CBox1")},
            {QStringLiteral("Обр."), T(v, "DiamOCBox"), T(v, "DlinaODBEdit"), T(v, "DBEdit7"), T(v, "DBEdit9"),
                T(v, "DBEdit24"), T(v, "CBox2")}},
        widths);
    // The two values share the 95 mm right of the caption, 47.5 mm each. No header line stands
    // above them, so each value carries its own "Под." or "Обр." prefix.
    b.Columns(QStringLiteral("Фактич. тепл. потрери: МКал/ч"),
        {QStringLiteral("Под. ") + T(v, "DBEdit10"), QStringLiteral("Обр. ") + T(v, "DBEdit11")});
    b.Item(QStringLiteral("Дренаж:"), T(v, "DrenCBox"));

    b.Heading(QStringLiteral("Тепловые потери"));
    // Acts as the header of the loss lines below: the empty caption keeps the left half free, and
    // two values give the same 47.5 mm columns as the lines of the loop.
    b.Columns(QString(), {QStringLiteral("подающая"), QStringLiteral("обратная")});
    const std::tuple<const char*, const char*, const char*> losses[] = {
        {"Степень покрытия по длине", "DBEdit3", "DBEdit15"}, {"Коэффициент потерь в арматуре", "DBEdit5", "DBEdit20"},
        {"Толщина изоляционного покрытия , мм", "DBEdit1", "DBEdit2"},
        {"Температура теплоносителя , °C ", "PodTempEdit", "ObrTempEdit"},
        {"Тип изоляционного покрытия", "P_IsolTypeCBox", "O_IsolTypeCBox"}};
    for (const auto& [caption, p, o] : losses)
        b.Columns(QString::fromUtf8(caption), {T(v, p), T(v, o)});
    b.Heading(QStringLiteral("Нормативные тепловые потери:"));
    b.Table({QString(), QStringLiteral("Норм. т/потери МКал/ч"), QStringLiteral("Коэф."),
                QStringLiteral("С учетом коэф. МКал/ч")},
        {{QStringLiteral("Под."), T(v, "NormPoteriPEdit"), T(v, "DBEdit12"), T(v, "NormPoteriKP")},
            {QStringLiteral("Обр."), T(v, "NormPoteriOEdit"), T(v, "DBEdit18"), T(v, "NormPoteriKO")}},
        {20, 56, 56, 58});
    b.Item(QStringLiteral("Суммарные норм. т/потери с учетом коэф. (МКал/ч) "), T(v, "NormKEdit"));
    b.Heading(QStringLiteral("Расчетные тепловые потери:"));
    // Only 76 mm wide: the widths 20 and 56 repeat the first two of the table above, so the
    // columns of both tables line up.
    b.Table({QString(), QStringLiteral("т/потери МКал/ч")},
        {{QStringLiteral("Под."), T(v, "PoteriPK")}, {QStringLiteral("Обр."), T(v, "PoteriOK")}}, {20, 56});
    b.Item(QStringLiteral("Суммарные МКал/ч"), T(v, "PoteriK"));
    b.Memo(kDopInfo, v.Lines(QStringLiteral("DBMemo1")));
    return b.Take();
}

// With heat set, both the supply and the return side print, each under its own heading. Without it
// only the "P" controls are read, and neither the return head nor a side heading appears.
TReport RegulatorPrint(const TPassportView& v, bool heat)
{
    TPrintBuilder b;
    b.Title(QStringLiteral("Паспортные данные на регулятор:"), T(v, "NameEdit"));
    b.Heading(QStringLiteral("ОБЩИЕ СВЕДЕНИЯ"));
    b.Item(QStringLiteral("Геодезия:"), T(v, "DBEdit11"));
    b.Heading(QStringLiteral("Задание регулятора"));
    b.Item(QStringLiteral("Напор в подающей (м):"), T(v, "DBEdit3"));
    if (heat)
        b.Item(QStringLiteral("Напор в обратной (м):"), T(v, "DBEdit4"));
    // Control names are built from a common stem and the side's letter: "MarkaEdit" with "P" reads
    // MarkaEditP. Both sides must therefore keep the same four stems on the form, or the lookup
    // reports a design fault.
    auto side = [&](const QString& heading, const QString& s) {
        if (!heading.isEmpty())
            b.Heading(heading);
        b.Item(QStringLiteral("Марка:"), v.Text(QStringLiteral("MarkaEdit") + s));
        b.Item(QStringLiteral("Дата установки:"), v.Text(QStringLiteral("DataEdit") + s));
        b.Item(QStringLiteral("Дата последнего ремонта:"), v.Text(QStringLiteral("DataRemEdit") + s));
        b.Memo(kDopInfo, v.Lines(QStringLiteral("DopInfoMemo") + s));
    };
    // An empty heading makes the lambda skip the heading band, as a single side needs nothing to
    // set it apart.
    side(heat ? QStringLiteral("На подающей") : QString(), QStringLiteral("P"));
    if (heat)
        side(QStringLiteral("На обратной"), QStringLiteral("O"));
    return b.Take();
}

TReport WasherPrint(const TPassportView& v)
{
    TPrintBuilder b = SmallPrint(v, QStringLiteral("Магистральная шайба"));
    b.Item(QStringLiteral("Диаметр шайбы, мм:"), T(v, "DiamSEdit"));
    b.Item(QStringLiteral("Место установки:"), T(v, "CBox2"));
    // CBox1 is read here by its check state, while PipePrint reads a control of the same name as
    // text. Control names have a meaning only within one passport class.
    b.Item(QStringLiteral("Не учитывать в наладке:"), YesNo(v.Checked(QStringLiteral("CBox1"))));
    const TPrintItem rest[] = {
        {"Дата установки:", "DataUstEdit"}, {"Дата посл. ремонта:", "DataRemEdit"}, {"Геодезия, м:", "GeoEdit"}};
    PrintItems(b, v, rest);
    b.Memo(kDopInfo, v.Lines(QStringLiteral("DopInfoMemo")));
    return b.Take();
}

TReport JumperPrint(const TPassportView& v)
{
    TPrintBuilder b = SmallPrint(v, QStringLiteral("ПЕРЕМЫЧКА"));
    // List position 0 prints "Открыта" and any other position "Закрыта", including the -1 that
    // Index gives when nothing is chosen. The five widths of 38 fill the 190 mm.
    b.Table({QStringLiteral("Длина., м"), QStringLiteral("Диам., мм"), QStringLiteral("Шерох., мм"),
                QStringLiteral("СКМС"), QStringLiteral("Сост.")},
        {{T(v, "DlinaEdit"), T(v, "DiamEdit"), T(v, "SherEdit"), T(v, "SkmsEdit"),
            v.Index(QStringLiteral("SostCBox")) == 0 ? QStringLiteral("Открыта") : QStringLiteral("Закрыта")}},
        {38, 38, 38, 38, 38});
    b.Item(QStringLiteral("Геодезия, м:"), T(v, "GeoEdit"));
    // Read once because it decides two items: the regulator line and the flow. With the box
    // cleared the flow prints "НЕТ" and RashodEdit is not read, so a number left in it stays off
    // the paper.
    const bool regul = v.Checked(QStringLiteral("IsRegulCB"));
    b.Item(QStringLiteral("Регулятор:"), regul ? QStringLiteral("ДА") : QStringLiteral("НЕТ"));
    b.Item(QStringLiteral("Расход, т/ч:"), regul ? T(v, "RashodEdit") : QStringLiteral("НЕТ"));
    b.Memo(kDopInfo, v.Lines(QStringLiteral("DopInfoMemo")));
    return b.Take();
}

TReport PumpStationPrint(const TPassportView& v)
{
    TPrintBuilder b = SmallPrint(v, QStringLiteral("ПНС"));
    // The head change prints only while its check box is set; otherwise dashes stand in its place,
    // whatever DBEdit3 holds.
    b.Item(QStringLiteral("Изменение приходящего напора, м:"),
        v.Checked(QStringLiteral("DBCheckBox1")) ? T(v, "DBEdit3") : QStringLiteral("---"));
    const TPrintItem items[] = {{"Напор на холостом ходу, м:", "DBEdit1"},
        {"Сопротивление рабочего колеса, м*ч²/т²:", "DBEdit2"}, {"Количество насосов:", "DBEdit5"},
        {"Схема включения:", "SchemCBox"}, {"Установлен:", "MestoCBox"}, {"Геодезия:", "DBEdit4"}};
    PrintItems(b, v, items);
    b.Item(
        QStringLiteral("Догревать температуру в подающ. магистрали"), YesNo(v.Checked(QStringLiteral("DBCheckBox2"))));
    b.Memo(kDopInfo, v.Lines(QStringLiteral("DBMemo1")));
    return b.Take();
}

TReport MeterPrint(const TPassportView& v)
{
    TPrintBuilder b;
    b.Title(kPassportData, QStringLiteral("Тепловой счетчик"));
    b.Heading(QStringLiteral("Параметры"));
    // One meter gives one row, its six cells in the order of the captions. The widths 40 + 40 + 25
    // + 28 + 28 + 29 make 190.
    b.Table({QStringLiteral("Наименование"), QStringLiteral("Марка"), QStringLiteral("Диаметр, мм"),
                QStringLiteral("Дата установки"), QStringLiteral("Дата поверки"),
                QStringLiteral("Дата последнего ремонта")},
        {{T(v, "NameEdit"), T(v, "MarkaCBox"), T(v, "DBEdit6"), T(v, "DBEdit4"), T(v, "DBEdit5"), T(v, "DBEdit1")}},
        {40, 40, 25, 28, 28, 29});
    b.Heading(QStringLiteral("С приборов"));
    b.Item(QStringLiteral("Агрегатное состояние"), T(v, "AgrSostEdit"));
    // Each entry holds a caption, then two pairs of label and control. The labels travel with the
    // entry because they differ by line: supply and return, inlet and outlet, or heating and hot
    // water in the last one.
    const std::tuple<const char*, const char*, const char*, const char*, const char*> pairs[] = {
        {"Напоры - отопление, м", "подающая", "PNaporOtopEdit", "обратная", "ONaporOtopEdit"},
        {"Напоры - ГВС, м", "подающая", "PNaporGVSEdit", "обратная", "ONaporGVSEdit"},
        {"Температуры - отопление (°С):", "на входе", "VhTempOtopEdit", "на выходе", "VihTempOtopEdit"},
        {"Температуры - ГВС (°С):", "на входе", "VhTempGVSEdit", "на выходе", "VihTempGVSEdit"},
        {"Расход в подающей магистрали: т/ч:", "отопление", "rOtopPEdit", "ГВС", "rGVSPEdit"}};
    // Label and value go into one cell, joined by a space, so Columns sees just two values per
    // line and all five lines share the same column positions.
    for (const auto& [caption, first, firstControl, second, secondControl] : pairs)
        b.Columns(QString::fromUtf8(caption),
            {QString::fromUtf8(first) + QLatin1Char(' ') + T(v, firstControl),
                QString::fromUtf8(second) + QLatin1Char(' ') + T(v, secondControl)});
    b.Item(QStringLiteral("Период"), T(v, "DispDatePic"));
    b.Memo(kDopInfo, v.Lines(QStringLiteral("DBMemo2")));
    return b.Take();
}

namespace {

// A fitting's connection code as the list of connections names it; other codes the design text.
QString ConnectionText(int code)
{
    // The position in the list is the code: 1 gives "фланц.", 3 gives "приварное". Add new names
    // at the end only, since an insertion would shift the codes after it.
    static const QStringList names = {
        QStringLiteral("???"), QStringLiteral("фланц."), QStringLiteral("муфтовое"), QStringLiteral("приварное")};
    // The lower bound matters as much as the upper one: ChamberPrint passes -1 when the data set
    // has no Prisoed field, and that must not index the list.
    return code >= 0 && code < names.size() ? names[code] : kNo;
}

} // namespace

TReport ChamberPrint(const TPassportView& v)
{
    // The fittings first: a failed call shows no preview.
    PassportCalls::ChamberFittingsForPrint(ActiveObjectId, v.Form().IdKontur, v.Form().CurrObjId);
    QList<QStringList> fittings;
    for (const TPrintRow& r : ReadRows(QStringLiteral("dspSpisok")))
        fittings << QStringList {r.Text(QStringLiteral("Cap")), r.Text(QStringLiteral("ArmCap")),
            r.Text(QStringLiteral("Diam")), r.Text(QStringLiteral("DiamVn")), r.Text(QStringLiteral("Privod")),
            ConnectionText(r.Has(QStringLiteral("Prisoed")) ? r.Int(QStringLiteral("Prisoed")) : -1)};

    TPrintBuilder b;
    b.Title(kPassportData, T(v, "NameEdit"));
    b.Heading(QStringLiteral("Общие сведения"));
    const TPrintItem common[] = {{"Улица:", "StreetsCBox"}, {"Принадлежность:", "PrinCBox"},
        {"Ответственный:", "OtvetCBox"}, {"Год постройки:", "GodEdit"}, {"Дата посл. ремонта:", "DataRemEdit"}};
    PrintItems(b, v, common);
    b.Heading(kMainData);
    const TPrintItem main[] = {{"Длина (м):", "DlinaEdit"}, {"Ширина (м):", "ShirinaEdit"},
        {"Высота (м):", "VisotaEdit"}, {"Толщина стенок (м):", "TolStenEdit"}, {"Материал:", "MatCBox"},
        {"Дренаж:", "DrenCBox"}, {"Загазованность:", "ZagazEdit"}, {"Залитие водами:", "ZalitieEdit"},
        {"Кол. люков:", "KolLukovEdit"}, {"Высота над уровнем земли (м):", "NadzemEdit"}, {"Геодезия:", "GeoEdit"}};
    PrintItems(b, v, main);
    // With no fittings the header row prints alone. The six widths add up to 190.
    b.Table({QStringLiteral("Объект"), QStringLiteral("Тип арматуры"), QStringLiteral("Диам. усл. (мм)"),
                QStringLiteral("Диам. вн. (мм)"), QStringLiteral("Привод"), QStringLiteral("Факт. присоед.")},
        fittings, {48, 40, 24, 24, 30, 24});
    b.Memo(kDopInfo, v.Lines(QStringLiteral("DopInfoMemo")));
    return b.Take();
}

TReport ValvePrint(const TPassportView& v, bool heat)
{
    TPrintBuilder b;
    b.Title(kPassportData, T(v, "NameEdit"));
    b.Heading(QStringLiteral("ОБЩИЕ СВЕДЕНИЯ"));
    b.Item(QStringLiteral("Тип задвижки:"),
        v.Checked(QStringLiteral("InfoZadCBox")) ? QStringLiteral("Информационная")
                                                 : QStringLiteral("Не информационная"));
    // A side prints only where a valve is installed; the return side follows whatever printed
    // before it.
    struct TSide
    {
        // Members hold control names, apart from Heading, which is printed text. Installed names
        // the check box that decides whether the side prints. BrandConnection and Connection are
        // different controls, though both print under "Присоединение:".
        const char* Heading;
        const char *Installed, *State, *Marka, *Material, *Gost, *BrandConnection, *Sopr, *Diam, *Connection, *Data,
            *DataRem, *Memo;
    };
    // The names are spelled out because they follow no common suffix: PrisoedCBox on the supply
    // side pairs with PrisoedOCBox on the return side. Initialisation is positional, so the
    // entries must keep the order of the members.
    static const TSide sides[] = {
        {"На подающей", "PodCheck", "ZakrPCBox", "MarkaPCBox", "MatLabP", "GostLabP", "PrisoedLabP", "SoprLabP",
            "DiamPEdit", "PrisoedCBox", "DataPEdit", "DataRemPEdit", "InfoPMemo"},
        {"На обратной", "ObrCBox", "ZakrOCBox", "MarkaOCBox", "MatLAbO", "GostLabO", "PrisoedLabO", "SoprLabO",
            "DiamOEdit", "PrisoedOCBox", "DataOEdit", "DataRemOEdit", "InfoOMemo"},
    };
    // Supply has to stay at index 0, as it is the only side visited when heat is false.
    for (int i = 0; i < (heat ? 2 : 1); ++i) {
        const TSide& s = sides[i];
        // A skipped side leaves no heading or blank line. With no valve on either side the print
        // ends after the valve type.
        if (!v.Checked(QString::fromLatin1(s.Installed)))
            continue;
        if (heat)
            b.Heading(QString::fromUtf8(s.Heading));
        b.Item(QStringLiteral("Состяние:"), T(v, s.State));
        // An empty brand, which is also what a list with nothing chosen reads as, turns all five
        // brand items into kNo. Their controls are then not read, so leftover label texts cannot
        // reach the paper.
        const bool brand = !T(v, s.Marka).isEmpty();
        const std::pair<const char*, const char*> brandItems[] = {{"Марка:", s.Marka}, {"Материал:", s.Material},
            {"Обозначение по ГОСТ:", s.Gost}, {"Присоединение:", s.BrandConnection}, {"Сопротивление:", s.Sopr}};
        for (const auto& [caption, control] : brandItems)
            b.Item(QString::fromUtf8(caption), brand ? T(v, control) : kNo);
        // These items belong to the installed valve and not to its brand, so they print as shown
        // even when no brand is chosen.
        const TPrintItem rest[] = {{"Диаметр (мм):", s.Diam}, {"Присоединение:", s.Connection},
            {"Дата установки:", s.Data}, {"Дата последнего ремонта:", s.DataRem}};
        PrintItems(b, v, rest);
        b.Memo(kDopInfo, v.Lines(QString::fromLatin1(s.Memo)));
    }
    return b.Take();
}

// The table is built on the first call and kept. Keys must match the passport declaration's key
// exactly. Valves and regulators appear twice, with lambdas fixing the heat flag, because their
// functions take a second argument that TPassportPrintFn lacks.
TPassportPrintFn PassportPrintOf(const QString& key)
{
    static const QHash<QString, TPassportPrintFn> prints = {
        {QStringLiteral("TPotrForm"), ConsumerPrint},
        {QStringLiteral("TCTPForm"), CtpPrint},
        {QStringLiteral("TPotrGlobalForm"), BuildingPrint},
        {QStringLiteral("TIstKotelDatForm"), SourcePrint},
        {QStringLiteral("TPipeDatForm"), PipePrint},
        {QStringLiteral("TRegulDatForm"), [](const TPassportView& v) { return RegulatorPrint(v, true); }},
        {QStringLiteral("TRegulHydroDatForm"), [](const TPassportView& v) { return RegulatorPrint(v, false); }},
        {QStringLiteral("TShaibaDatForm"), WasherPrint},
        {QStringLiteral("TPeremDatForm"), JumperPrint},
        {QStringLiteral("TPNSDatForm"), PumpStationPrint},
        {QStringLiteral("TSchetDatForm"), MeterPrint},
        {QStringLiteral("TTkDatForm"), ChamberPrint},
        {QStringLiteral("TZadDatForm"), [](const TPassportView& v) { return ValvePrint(v, true); }},
        {QStringLiteral("TZadHydroDatForm"), [](const TPassportView& v) { return ValvePrint(v, false); }},
    };
    // An unknown key yields an empty function; calling it would throw std::bad_function_call, so
    // test the result first.
    return prints.value(key);
}
