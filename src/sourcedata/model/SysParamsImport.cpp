/*
 * Composes the UPDATE that writes one workbook row into the table of a heat-use system. Kinds
 * declares each system's table, its parameters and the workbook layout. FillParams loads one
 * declaration into the object by its index, and GenerateSQL then turns the ticked parameters of a
 * row into a statement keyed by subscriber number or by record id. FillParams therefore has to
 * come first. A row that cannot be written in full gives no statement, but a reason.
 */
#include "sourcedata/model/SysParamsImport.h"

#include "platform/sheet/SheetReader.h"
#include "shell/SqlFormat.h"

namespace {

struct TKindDecl
{
    const char* Caption;
    const char* Table;
    // The position in Cod, counted from 1, where the id of the consumer input begins: with 5, the
    // first four characters are passed over.
    quint8 CodSize;
    // The workbook column that holds the record id. It comes right after the parameters, which
    // start in column 3: 11 parameters fill columns 3 to 13 and the id is in 14. Adding or
    // removing a parameter has to move this number too.
    quint8 FieldId;
    QList<std::pair<const char*, const char*>> Params; // caption, column
};

// The position in this list is the index that FillParams takes, and SysKindCaptions keeps the same
// order. The order of a kind's parameters matters as well, because it decides their workbook
// columns.
const QList<TKindDecl>& Kinds()
{
    static const QList<TKindDecl> kinds = {
        {"Зависимая система отопления", "ZavisimSource", 5, 14,
            {{"Расчетная тепловая нагрузка, МКал/ч", "Nagr"}, {"Договор. тепловая нагрузка, МКал/ч", "Nagr_ES"},
                {"Требуемая температура, °С", "Temper"}, {"Внутреннее сопротивление, м", "Sopr"},
                {"Тип присоединения", "Sposob"}, {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"},
                {"Номер элеватора", "NumElev"}, {"Диам. камеры смеш. элев., мм", "DiamKam"},
                {"Диаметр сопла, мм", "Soplo"}, {"Высота, м", "Visota"}}},
        {"ГВС - параллельная", "GVSParSource", 8, 8,
            {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Температура горячей воды, °С", "Temper"},
                {"Внутреннее сопротивление, м", "Sopr"}, {"Количество шайб, шт.", "Kol"},
                {"Диаметр шайб, мм", "Diam"}}},
        {"ГВС - 2-ступ. смешанная", "GVS2StupSource", 8, 9,
            {{"Тепловая нагрузка, МКал/ч", "RNagr"}, {"Совмещ. тепловая нагрузка, МКал/ч", "SNagr"},
                {"Температура горячей воды, °С", "Temper"}, {"Внутреннее сопротивление, м", "Sopr"},
                {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"}}},
        {"ГВС - дроссель-открытая", "GVSElevSource", 7, 16,
            {{"Тепловая нагрузка, МКал/ч", "NagrGVS"}, {"Температура горячей воды, °С", "TempGVS"},
                {"Наличие циркуляции", "UseCirkLine"}, {"Коэф. п/сушителя, Доля", "KoefPSush"},
                {"Температура в помещении, °С", "TempVoz"}, {"Внутреннее сопротивление, м", "Sopr"},
                {"Расход по", "TipRashod"}, {"Доля от расхода ГВС", "DolRashodCirk"},
                {"Величина падения температуры, °С", "DeltaTemp"}, {"Количество циркуляц. шайб, шт.", "KolShaib"},
                {"Диаметр циркуляционных шайб, мм.", "DiamShaib"}, {"Количество подпорных шайб, шт.", "KolShaib_2"},
                {"Диаметр подпорных шайб, мм.", "DiamShaib_2"}}},
        {"ГВС - 2-ступ. послед. + ЗСО", "GVSPoslZSOSource", 7, 17,
            {{"Нагрузка ГВС, МКал/ч", "NagrGVS_R"}, {"Температура горячей воды, °С", "TempGVS_R"},
                {"Потери напора в 1-й ступени, м", "Sopr1"}, {"Потери напора во 2-й ступени, м", "Sopr2"},
                {"Нагрузка отопления, МКал/ч", "NagrO_R"}, {"Температура в помещении, °С", "TempO_R"},
                {"Внутреннее сопротивление, м", "Sopr"}, {"Тип присоединения", "Sposob"},
                {"Количество шайб, шт.", "Kol"}, {"Диаметр шайб, мм", "Diam"}, {"Номер элеватора", "NumElev"},
                {"Диаметр камеры смеш. элев., мм", "DiamKam"}, {"Диаметр сопла, мм", "Soplo"},
                {"Высота, м", "Visota"}}},
        {"ГВС - 1-ступ. пред. + ЗСО", "GVSPredZSOSource", 7, 20,
            {{"Расчетная тепловая нагрузка, МКал/ч", "NagrGVS"}, {"Расчетная температура горячей воды, °С", "TempGVS"},
                {"Расчетные потери напора, м", "SoprGVS"}, {"Количество шайб ГВС", "KolGVS"},
                {"Диаметр шайб, мм", "DiamGVS"}, {"Количество шайб Байпасс", "KolBypass"},
                {"Диаметр шайб Байпасс, мм", "DiamShBypass"}, {"Нагрузка, МКал/ч", "NagrO"},
                {"Высота здания, м", "Visota"}, {"Требуемая температура, °С", "TempO"},
                {"Внутреннее сопротивление, м", "Sopr"}, {"Тип присоединения", "Sposob"}, {"Количество шайб", "Kol"},
                {"Диаметр шайб, мм", "Diam"}, {"Номер элеватора", "NumElev"},
                {"Диаметр камеры элеватора, мм", "DiamKam"}, {"Диаметр сопла, мм", "Soplo"}}},
        {"ГВС - открытая", "GVSOtkrSource", 7, 6,
            {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Температура горячей воды, °С", "Temper"},
                {"Способ водоразбора", "Razbor"}}},
        {"Вентиляция НВ", "VentNVSource", 5, 8,
            {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Температура, °С", "Temper"},
                {"Внутреннее сопротивление, м", "Sopr"}, {"Количество шайб, шт.", "Kol"},
                {"Диаметр шайб, мм", "Diam"}}},
        {"Вентиляция ВВ", "VentVVSource", 5, 10,
            {{"Тепловая нагрузка, МКал/ч", "Nagr"}, {"Производительность, м3/ч", "Proizv"},
                {"Температура на входе, °С", "Temp_Vh"}, {"Температура на выходе, °С", "Temp_Vih"},
                {"Внутреннее сопротивление, м", "Sopr"}, {"Количество шайб, шт.", "Kol"},
                {"Диаметр шайб, мм", "Diam"}}},
    };
    return kinds;
}

// Lets GenerateSQL report a reason and leave in one statement; a caller that does not want the
// reason passes null.
std::optional<QString> Refuse(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return std::nullopt;
}

} // namespace

const QStringList& SysKindCaptions()
{
    static const QStringList captions = [] {
        QStringList r;
        for (const TKindDecl& k : Kinds())
            r << QString::fromUtf8(k.Caption);
        return r;
    }();
    return captions;
}

void TTeploSystems::FillParams(int Ind)
{
    // An index outside the list changes nothing, so a kind loaded earlier stays in place.
    if (Ind < 0 || Ind >= Kinds().size())
        return;
    const TKindDecl& k = Kinds()[Ind];
    NameTable = QString::fromLatin1(k.Table);
    CodSize = k.CodSize;
    FieldId = k.FieldId;
    // The list must be emptied first, since the column numbers below are derived from its size.
    // Ticks set for the previous kind are lost with it.
    ParsArray.clear();
    for (const auto& [caption, column] : k.Params) {
        TParOpt p;
        p.Name = QString::fromUtf8(caption);
        p.NameInBase = QString::fromLatin1(column);
        // Taken before the append, so the first parameter gets column 3, the second 4 and so on.
        p.NumInExcel = quint8(ParsArray.size() + 3);
        ParsArray.append(p);
    }
    IsLoad = true;
}

// Stops at the first cell that cannot be used, so why names one problem even when the row has
// several. It is written only on a refusal.
std::optional<QString> TTeploSystems::GenerateSQL(
    const TSheetReader& book, int NRow, int Min, TSysImportKey key, QString* why) const
{
    QStringList sets;
    for (const TParOpt& p : ParsArray) {
        if (!p.isCheck)
            continue;
        // Min shifts the declared column to the numbering of the sheet: with Min 1, a parameter
        // declared in column 5 is read from column 4. The messages name the shifted column.
        const int col = p.NumInExcel - Min;
        const QString cell = book.Cell(NRow, col).trimmed();
        // An empty cell would leave the column without a value: the row is not sent at all.
        if (cell.isEmpty())
            return Refuse(why, QStringLiteral("пустая ячейка в столбце %1").arg(col));
        // Every parameter is written as a number, including choices such as the connection type,
        // so those cells must hold the numeric code and not its caption.
        const std::optional<QString> value = SqlNumberFromText(cell);
        if (!value)
            return Refuse(why, QStringLiteral("не число в столбце %1").arg(col));
        sets << p.NameInBase + QLatin1Char('=') + *value;
    }
    // Without this check a row with nothing ticked would give an UPDATE with an empty SET list.
    if (sets.isEmpty())
        return Refuse(why, QStringLiteral("не отмечен ни один параметр"));
    // The final comma of the list gives way to a blank, and the condition opens with another.
    QString sql = QStringLiteral("UPDATE ") + NameTable + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
        QLatin1Char(' ');
    if (key == TSysImportKey::AbonNumber) {
        const std::optional<QString> abon = SqlText(book.Cell(NRow, 2));
        if (!abon)
            return Refuse(why, QStringLiteral("абонентский номер не может быть передан"));
        // The subscriber number is put in by the last arg call, so a percent sign followed by a
        // digit inside it is not taken for another placeholder. IN covers a number that belongs to
        // several inputs.
        sql += QStringLiteral(" WHERE SUBSTRING(Cod,%1,60) in (SELECT Id FROM VvodInfo WHERE AbonNumber=%2)")
                   .arg(int(CodSize))
                   .arg(*abon);
    } else {
        bool ok = false;
        // The conversion accepts whole numbers only: an empty cell or "12.5" leaves ok false and
        // the row is refused, so no statement goes out with a made-up id of 0.
        const qint64 id = book.Cell(NRow, FieldId).trimmed().toLongLong(&ok);
        if (!ok)
            return Refuse(why, QStringLiteral("идентификатор не целое число"));
        sql += QStringLiteral(" WHERE Id=") + SqlInt(id);
    }
    return sql;
}
