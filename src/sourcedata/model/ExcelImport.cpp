/*
 * Turns workbook rows into UPDATE statements for the tables behind each kind of network object.
 * BuildImpElements writes the catalogue for one model and network: each kind carries its target
 * tables with prepared conditions, and the parameters a column can be mapped to. RowStatements
 * takes one kind, the column mapping and a row, gathers the assignments per table and puts the
 * row's key into the conditions. The two functions are tied together by the marks #COD# and
 * #VALUE# and by IdTable, a position in the kind's own table list. The SQL is only composed here,
 * and running it is left to the caller.
 */
#include "sourcedata/model/ExcelImport.h"

#include "platform/sheet/SheetReader.h"
#include "shell/SqlFormat.h"

#include <QRegularExpression>

namespace {

// A parameter written "caption:field:table:kind" with kind n (number), s (text) or a look-up
// expression after a fourth colon.
TVDField Param(const QString& caption, const char* field, int table, const char* lookup = nullptr)
{
    TVDField f;
    f.Cap = caption;
    f.Field = QString::fromLatin1(field);
    // A position in the IspTables of the kind that the parameter is listed under, not a global
    // table number. The same number therefore means different tables in different kinds: 1 is
    // Schem for consumers and Istochnik for boiler houses.
    f.IdTable = quint8(table);
    // Without a look-up the type stays tpNumber, so a cell that is neither blank nor a number
    // refuses its whole row.
    if (lookup) {
        f.aType = TVDField::TType::tpSubTable;
        f.SQLValue = QString::fromLatin1(lookup);
    }
    return f;
}
// Like Param, but the cell is written as a quoted text. House numbers need this, since one such as
// 12A is not a number.
TVDField Text(const QString& caption, const char* field, int table)
{
    TVDField f = Param(caption, field, table);
    f.aType = TVDField::TType::tpString;
    return f;
}

// Each look-up is a scalar subquery that stands to the right of "Field=". TOP 1 keeps it to a
// single row when several rows share a caption, because SQL Server rejects a scalar subquery with
// more than one; a caption that is not found gives NULL. The mark has no quotes around it because
// RowStatements puts in a literal that is already quoted.
const char* const kStreet = "(SELECT TOP 1 Str.[ID] FROM Streets Str WHERE Cap=#VALUE#)";
const char* const kOrg = "(SELECT TOP 1 Org.[ID] FROM Organizations Org WHERE Cap=#VALUE#)";
const char* const kNazn = "(SELECT TOP 1 N.[ID] FROM Nazn N WHERE Cap=#VALUE#)";
const char* const kElev = "(SELECT TOP 1 El.[ID] FROM ElevTypes El WHERE El.Caption=#VALUE#)";
const char* const kOtvet = "(SELECT TOP 1 Otv.[ID] FROM OtvetTable Otv WHERE FIO=#VALUE#)";

} // namespace

// The model and network numbers are written into the conditions as digits, so the list holds for
// that pair only and has to be built again when either changes. Just #COD# stays open, to be
// filled for each row. The network enters only the conditions on Istochnik; the other tables are
// narrowed by model alone.
QList<TImpElement> BuildImpElements(int model, int network)
{
    const QString m = QString::number(model);
    const QString n = QString::number(network);
    // This is the tail of a condition and needs an expression for the input's id in front of it.
    // IN rather than "=" lets one subscriber number stand for several inputs, all of which are
    // then updated.
    const QString vvod = QStringLiteral(" IN (SELECT P.[ID] FROM VvodInfo P WHERE P.IdObject=") + m +
        QStringLiteral(" AND AbonNumber=#COD#)");
    // Consumer kinds are keyed by the subscriber number and the network elements by their scheme
    // code. A kind's code field has to agree with its conditions, which compare #COD# with
    // AbonNumber in the first case and with COD in the second.
    const TCodField abon {
        QStringLiteral("Абонентский номер"), QStringLiteral("AbonNumber"), QStringLiteral("VvodInfo"), 0};
    const TCodField cod {QStringLiteral("Код"), QStringLiteral("Cod"), QStringLiteral("Schem"), 0};
    // A system table of a consumer: its code from position pos holds the consumer input's id.
    const auto system = [&](const char* table, int pos) {
        // For model 7, system("ZavisimSource", 5) gives "IdObject=7 AND
        // SubString(ZavisimSource.COD,5,60) IN (...)": the first four characters of the code are
        // passed over and the rest is matched with the input ids. The arg call binds to its own
        // literal only, before the pieces are joined.
        const QString t = QString::fromLatin1(table);
        return TIspTable {t,
            QStringLiteral("IdObject=") + m + QStringLiteral(" AND SubString(") + t +
                QStringLiteral(".COD,%1,60)").arg(pos) + vvod};
    };
    // The feeding pipe of a consumer system whose end code starts with prefix.
    const auto feed = [&](const char* prefix, int len, int pos) {
        // len has to be the length of prefix, or the comparison fails for every pipe. In
        // feed("Zav", 3, 5) characters 1 to 3 are compared, the fourth is passed over and the id
        // is read from the fifth; feed("gvssp", 5, 7) skips the sixth in the same way.
        return TIspTable {QStringLiteral("Pipes"),
            QStringLiteral("IdObject=") + m +
                QStringLiteral(" AND Id2d=0 AND SubString(Kusel,1,%1)='%2'").arg(len).arg(QLatin1String(prefix)) +
                QStringLiteral(" AND SubString(Kusel,%1,60)").arg(pos) + vvod};
    };
    // The scheme row of an element by its code, and a table keyed by the scheme row's id.
    const auto schem = [&](const QString& tip) {
        return TIspTable {QStringLiteral("Schem"),
            QStringLiteral("IdObject=") + m + QStringLiteral(" AND ") + tip + QStringLiteral(" AND COD=#COD#")};
    };
    const auto byId = [&](const char* table, const QString& tip, const char* idField = "[Id]",
                          const QString& extra = QString()) {
        // The subquery finds the scheme row by code and type, and idField names the column of the
        // target table that refers to it: [Id] where the table shares the scheme row's id, [Id2D]
        // for the pipe that belongs to a valve, regulator, washer or jumper. extra adds a
        // condition on the target table itself, outside the subquery.
        return TIspTable {QString::fromLatin1(table),
            QStringLiteral("IdObject=") + m + extra + QStringLiteral(" AND ") + QLatin1String(idField) +
                QStringLiteral(" IN (SELECT S.[Id] FROM Schem S WHERE IdObject=") + m + QStringLiteral(" AND ") + tip +
                QStringLiteral(" AND COD=#COD#)")};
    };
    // Narrows Istochnik to the rows of the given network, so that importing heads and flows for
    // one network leaves the source's rows on the others alone.
    const QString istNet = QStringLiteral(" AND IdNetwork=") + n;
    const QString geo = QStringLiteral("Геодезия, м");
    const QString sopr = QStringLiteral("Внутреннее сопротивление, м");
    const QString kol = QStringLiteral("Количество шайб");
    const QString diam = QStringLiteral("Диаметр шайб, мм");
    const QString nagr = QStringLiteral("Нагрузка, МКал/ч");
    const QString nagrEs = QStringLiteral("Нагрузка договорная, МКал/ч");
    const QString tGvs = QStringLiteral("Температура горячей воды,°С");
    const QString numElev = QStringLiteral("Номер элеватора");
    const QString soplo = QStringLiteral("Диаметр сопла, мм");
    const QString kam = QStringLiteral("Диаметр камеры, мм");
    const QString elev = QStringLiteral("Тип элеватора");
    const QString podpor = QStringLiteral("Диаметр подпорной шайбы, мм");
    const QString street = QStringLiteral("Улица");
    const QString home = QStringLiteral("Дом");
    const QString visota = QStringLiteral("Высота, м");
    const QString dlina = QStringLiteral("Длина, м");
    const QString shirina = QStringLiteral("Ширина, м");
    const QString god = QStringLiteral("Год постройки");
    const QString prin = QStringLiteral("Принадлежность");
    // The heads, flows and make-up of a source on the network.
    const QList<TVDField> heads = {Param(QStringLiteral("Напор в подающей, м"), "NaporP", 1),
        Param(QStringLiteral("Напор в обратной, м"), "NaporO", 1),
        Param(QStringLiteral("Фиксированный расход"), "FixRashod", 1),
        Param(QStringLiteral("Максимальный расход"), "MaxRashod", 1),
        Param(QStringLiteral("Фиксированная подпитка"), "FixPodpitka", 1),
        Param(QStringLiteral("Максимальная подпитка"), "MaxPodpitka", 1)};
    // These type conditions are joined to others with AND and without brackets, so they may hold
    // only AND terms. Two types in one kind are therefore written with "in", as for the heat
    // chambers: an OR would cut the condition in two and let rows of other models through.
    const QString kot = QStringLiteral("Tip=7 AND Vid=1");
    const QString ctp = QStringLiteral("Tip=7 AND Vid=2");
    const QString pns = QStringLiteral("Tip=7 AND Vid=3");
    const QString tk = QStringLiteral("Tip in (3,4)");
    const QString zad = QStringLiteral("Tip=10");
    const QString reg = QStringLiteral("Tip=11");
    const QString shaib = QStringLiteral("Tip=12");
    const QString perem = QStringLiteral("Tip=13");
    using E = TElemType;
    // The order of a kind's tables is part of its meaning, since parameters point to them by
    // position. For valves, 0 is Schem, 1 is ZadInfo and 2 is Pipes: no parameter points to 1, so
    // ZadInfo gets no statement, yet removing it would send the diameters to a position that no
    // longer exists. The shared heads list is written for table 1, so Istochnik must stay second
    // in both kinds that use it. The position of a kind is not its enum value either: etGvsOpen is
    // at index 6 here but has the value 7.
    QList<TImpElement> r = {
        {E::etPotr, QStringLiteral("Потребители"),
            {{QStringLiteral("VvodInfo"), QStringLiteral("IdObject=") + m + QStringLiteral(" AND AbonNumber=#COD#")},
                {QStringLiteral("Schem"),
                    QStringLiteral("IdObject=") + m + QStringLiteral(" AND TIP=1 AND [ID]") + vvod}},
            {Param(geo, "Geo", 1), Param(QStringLiteral("№ввода"), "VvodNumber", 0),
                Param(QStringLiteral("Этажность"), "Etazh", 0), Param(visota, "Visota", 0)},
            abon},
        {E::etZSO, QStringLiteral("Зависимая система отопления"), {system("ZavisimSource", 5), feed("Zav", 3, 5)},
            {Param(nagr, "Nagr", 0), Param(nagrEs, "Nagr_ES", 0),
                Param(QStringLiteral("Требуемая темп-ра внутр. воздуха, °С"), "Temper", 0), Param(sopr, "Sopr", 0),
                Param(elev, "ElevType", 0, kElev), Param(numElev, "NumElev", 0), Param(soplo, "Soplo", 0),
                Param(kam, "DiamKam", 0), Param(kol, "Kol", 0), Param(diam, "Diam", 0), Param(podpor, "DiamPodpor", 1)},
            abon},
        {E::etNSO, QStringLiteral("Независимая система отопления"), {system("NezavisimSource", 5)},
            {Param(nagr, "Nagr", 0), Param(nagrEs, "Nagr_ES", 0),
                Param(QStringLiteral("Температура внутри помещения,°С"), "Temper", 0),
                Param(QStringLiteral("Внутр. сопрот., м"), "Sopr", 0), Param(kol, "Kol", 0), Param(diam, "Diam", 0)},
            abon},
        {E::etGvsPar, QStringLiteral("ГВС парал. включения"), {system("GVSparSource", 8)},
            {Param(nagr, "Nagr", 0), Param(tGvs, "Temper", 0), Param(sopr, "Sopr", 0),
                Param(QStringLiteral("Температура обрат.,°С"), "TempObr", 0), Param(kol, "Kol", 0),
                Param(diam, "Diam", 0)},
            abon},
        {E::etGvsSmesh, QStringLiteral("ГВС 2-ступ.смешанная"), {system("GVS2StupSource", 8)},
            {Param(nagr, "RNagr", 0),
                Param(QStringLiteral("Совмещенная расчетная тепловая нагрузка, МКал/ч"), "SNagr", 0),
                Param(tGvs, "Temper", 0), Param(sopr, "Sopr", 0), Param(kol, "Kol", 0), Param(diam, "Diam", 0)},
            abon},
        {E::etGvsElev, QStringLiteral("ГВС дроссель-открытая"), {system("GVSelevSource", 7)},
            {Param(QStringLiteral("Нагрузка ГВС, МКал/ч"), "NagrGVS", 0), Param(tGvs, "TempGVS", 0),
                Param(sopr, "Sopr", 0), Param(QStringLiteral("Количество шайб (цирк.)"), "KolShaib", 0),
                Param(QStringLiteral("Диаметр шайб (цирк.), мм"), "DiamShaib", 0),
                Param(QStringLiteral("Количество шайб (подпор.)"), "KolShaib_2", 0),
                Param(QStringLiteral("Диаметр шайб (подпор.), мм"), "DiamShaib_2", 0),
                Param(QStringLiteral("Коэффициент нагрузки п/сушителя"), "KoefPSush", 0),
                Param(QStringLiteral("Температура в помещении,°С"), "TempVoz", 0),
                Param(QStringLiteral("Доля от расхода ГВС"), "DolRashodCirk", 0),
                Param(QStringLiteral("Величина падения температуры"), "DeltaTemp", 0), Param(numElev, "NumElev", 0),
                Param(soplo, "Soplo", 0), Param(kam, "DiamKam", 0),
                Param(QStringLiteral("Темпер. смешения, °С"), "Tsmesh", 0)},
            abon},
        {E::etGvsOpen, QStringLiteral("ГВС открытая"), {system("GVSotkrSource", 7)},
            {Param(nagr, "Nagr", 0), Param(nagrEs, "Nagr_ES", 0), Param(tGvs, "Temper", 0)}, abon},
        {E::etGvsPosl, QStringLiteral("ГВС 2-ступ.послед.+ЗСО"), {system("GVSPoslZSOSource", 7), feed("gvssp", 5, 7)},
            {Param(QStringLiteral("Расчетная нагрузка, МКал/ч"), "NagrGVS_R", 0),
                Param(QStringLiteral("Расчетная температура горячей воды,°С"), "TempGVS_R", 0),
                Param(QStringLiteral("Нагрузка(сист. отоп.), МКал/ч"), "NagrO_R", 0),
                Param(QStringLiteral("Температура(сист. отоп.),°С"), "TempO_R", 0), Param(sopr, "Sopr", 0),
                Param(elev, "ElevType", 0, kElev), Param(numElev, "NumElev", 0), Param(soplo, "Soplo", 0),
                Param(kam, "DiamKam", 0), Param(kol, "Kol", 0), Param(diam, "Diam", 0), Param(podpor, "DiamPodpor", 1)},
            abon},
        {E::etVentNV, QStringLiteral("Вентиляция наружного воздуха"), {system("VentNVSource", 5)},
            {Param(nagr, "Nagr", 0), Param(QStringLiteral("Температура,°С"), "Temper", 0), Param(sopr, "Sopr", 0),
                Param(kol, "Kol", 0), Param(diam, "Diam", 0)},
            abon},
        {E::etVentVV, QStringLiteral("Вентиляция внутреннего воздуха"), {system("VentVVSource", 5)},
            {Param(nagr, "Nagr", 0), Param(QStringLiteral("Производительность, м3/ч"), "Proizv", 0),
                Param(QStringLiteral("Температура на входе,°С"), "Temp_vh", 0),
                Param(QStringLiteral("Температура на выходе,°С"), "Temp_vih", 0), Param(sopr, "Sopr", 0),
                Param(kol, "Kol", 0), Param(diam, "Diam", 0)},
            abon},
        {E::etKot, QStringLiteral("Котельные"),
            {schem(kot), byId("Istochnik", kot, "[Id]", istNet), byId("IstokInfo", kot)},
            QList<TVDField> {Param(geo, "Geo", 0), Param(street, "Street", 2, kStreet), Text(home, "Home", 2)} + heads,
            cod},
        {E::etCTP, QStringLiteral("ЦТП"), {schem(ctp), byId("Istochnik", ctp, "[Id]", istNet), byId("CTPInfo", ctp)},
            QList<TVDField> {Param(geo, "Geo", 0), Param(street, "Street", 2, kStreet), Text(home, "Home", 2),
                Param(prin, "Prin", 2, kOrg), Param(QStringLiteral("Назначение"), "Nazn", 2, kNazn),
                Param(god, "God", 2), Param(dlina, "Dlina", 2), Param(shirina, "Shirina", 2),
                Param(visota, "Visota", 2)} +
                heads,
            cod},
        {E::etPNS, QStringLiteral("ПНС"), {schem(pns), byId("PNSTable", pns)},
            {Param(geo, "Geo", 0), Param(QStringLiteral("Напор на холостом ходу, м"), "Napor", 1),
                Param(QStringLiteral("Сопротивление рабочего колеса"), "Sopr", 1),
                Param(QStringLiteral("Количество насосов"), "Kol", 1),
                Param(QStringLiteral("Изменение приходящего напора(величина), м"), "DopNapor", 1)},
            cod},
        {E::etTkUz, QStringLiteral("Тепловые камеры"), {schem(tk), byId("TkInfo", tk)},
            {Param(geo, "Geo", 0), Param(street, "Street", 1, kStreet), Param(dlina, "Dlina", 1),
                Param(shirina, "Shirina", 1), Param(visota, "Visota", 1),
                Param(QStringLiteral("Толщина стенок, м"), "TolSten", 1),
                Param(QStringLiteral("Высота над уровнем земли, м"), "NadZem", 1),
                Param(QStringLiteral("Количество люков"), "KolLukov", 1),
                Param(QStringLiteral("Залитие водами"), "Zalitie", 1),
                Param(QStringLiteral("Загазованность"), "Zagaz", 1), Param(god, "God", 1), Param(prin, "Prin", 1, kOrg),
                Param(QStringLiteral("Ответственный"), "Otvet", 1, kOtvet)},
            cod},
        {E::etZad, QStringLiteral("Запорная арматура"),
            {schem(zad), byId("ZadInfo", zad), byId("Pipes", zad, "[Id2D]")},
            {Param(geo, "Geo", 0), Param(QStringLiteral("Диаметр под., мм"), "DiamP", 2),
                Param(QStringLiteral("Диаметр обр., мм"), "DiamO", 2)},
            cod},
        {E::etReg, QStringLiteral("Регуляторы"), {schem(reg), byId("RegulInfo", reg), byId("Pipes", reg, "[Id2D]")},
            {Param(geo, "Geo", 0), Param(QStringLiteral("Напор в подающей, м"), "FixNaporP", 2),
                Param(QStringLiteral("Напор в обратной, м"), "FixNaporO", 2)},
            cod},
        {E::etShaib, QStringLiteral("Магистральные шайбы"),
            {schem(shaib), byId("ShaibaTable", shaib), byId("Pipes", shaib, "[Id2D]")},
            {Param(geo, "Geo", 0), Param(QStringLiteral("Диаметр, мм"), "DiamSh", 2)}, cod},
        {E::etPerem, QStringLiteral("Перемычки"),
            {schem(perem), byId("PeremTable", perem), byId("Pipes", perem, "[Id2D]")},
            {Param(geo, "Geo", 0), Param(dlina, "Dlina", 1), Param(QStringLiteral("Диаметр, мм"), "Diam", 1),
                Param(QStringLiteral("Шероховатость, мм"), "Sher", 1), Param(QStringLiteral("СКМС"), "SKMS", 1),
                Param(QStringLiteral("Расход, т/ч"), "Rashod", 1)},
            cod},
    };
    return r;
}

// Works on its own copy of text and moves forward only, so it ends after one pass. what must not
// be empty, because an empty text is found at every position and the loop would never finish; the
// calls here pass fixed marks.
QString ReplaceNoCase(QString text, const QString& what, const QString& by)
{
    // The replacement is inserted as it is: a "#VALUE#" inside a value is not looked at again.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(what, from, Qt::CaseInsensitive);
        if (at < 0)
            return text;
        text.replace(at, what.size(), by);
        // Continues behind the inserted text, whose length may differ from that of the mark.
        from = at + by.size();
    }
}

// Works in two passes: the mapped cells are first sorted into one SET list per target table, then
// each list that is not empty becomes a statement. A row is all or nothing, as a single unusable
// cell drops what was already gathered. With no mapped columns the list is also empty, but key is
// then filled and refused is false, which sets it apart from a skipped row.
QList<TImpStatement> RowStatements(const TImpElement& e, const QList<TColumnCap>& cols, const TSheetReader& book, int r,
    int keyCol, QString& key, bool& refused)
{
    refused = false;
    key = book.Cell(r, keyCol);
    // Trimming serves only to recognise a blank key. A key with text in it is passed on with its
    // outer spaces, both to the caller and into the condition.
    if (key.trimmed().isEmpty()) {
        key.clear();
        return {};
    }
    // One buffer per target table, under the same index as in IspTables.
    QStringList buffers(e.IspTables.size());
    for (const TColumnCap& c : cols) {
        // Mappings count from 1 and 0 means an unmapped column, hence the subtraction below. A
        // number past the end of this kind's parameters is ignored rather than refused.
        if (c.NVDField <= 0 || c.NVDField > e.ImpParams.size())
            continue;
        const TVDField& p = e.ImpParams[c.NVDField - 1];
        if (p.IdTable >= buffers.size())
            continue;
        const QString v = book.Cell(r, c.N);
        const QString t = v.trimmed();
        // An empty cell and a plain "0" are treated alike: a number column gets 0 and a text
        // column gets an empty text. "0,0" does not count as blank and goes through the number
        // conversion.
        const bool blank = t.isEmpty() || t == u"0";
        QString& buffer = buffers[p.IdTable];
        // Look-ups are handled before the blank rule applies, so an empty cell or "0" is searched
        // for as a caption. The cell is used untrimmed, and outer spaces take part in the
        // comparison.
        if (p.aType == TVDField::TType::tpSubTable) {
            const std::optional<QString> literal = SqlText(v);
            if (!literal) {
                refused = true;
                return {};
            }
            // Only the expression's own mark takes the value: a text written before it that happens
            // to hold the mark stays the literal it is.
            buffer += p.Field + QLatin1Char('=') + ReplaceNoCase(p.SQLValue, QStringLiteral("#VALUE#"), *literal) +
                QLatin1Char(',');
            continue;
        }
        // Texts keep the cell as it was typed, while numbers use the trimmed form. Every type
        // other than tpString and tpSubTable takes the number path.
        std::optional<QString> value;
        if (p.aType == TVDField::TType::tpString)
            value = blank ? QStringLiteral("''") : SqlText(v);
        else
            value = blank ? QStringLiteral("0") : SqlNumberFromText(t);
        if (!value) {
            refused = true;
            return {};
        }
        buffer += p.Field + QLatin1Char('=') + *value + QLatin1Char(',');
    }
    const std::optional<QString> keyLiteral = SqlText(key);
    if (!keyLiteral) {
        refused = true;
        return {};
    }
    QList<TImpStatement> r2;
    // Statements come out in the order of the kind's tables, and each carries its table's index.
    for (int t = 0; t < e.IspTables.size(); ++t) {
        // A table without assignments must be passed over: there would be no final comma to chop
        // and the statement would have nothing to set.
        if (buffers[t].isEmpty())
            continue;
        // Take a consumer row whose cells for the input number and the storeys are blank. The
        // buffer "VvodNumber=0,Etazh=0," loses its last comma and becomes "UPDATE VvodInfo SET
        // VvodNumber=0,Etazh=0 WHERE ...", and a mapped Geo column adds a second statement for
        // Schem. The key is put into the condition alone, so a cell text that contains #COD# is
        // left as it is.
        r2.append({t,
            QStringLiteral("UPDATE ") + e.IspTables[t].Cap + QStringLiteral(" SET ") + buffers[t].chopped(1) +
                QStringLiteral(" WHERE ") + ReplaceNoCase(e.IspTables[t].Where, QStringLiteral("#COD#"), *keyLiteral)});
    }
    return r2;
}
