#include "storage/BoilerHouseTables.h"

namespace {

using T = TValueType;

TColumnDef Number(const char* name)
{
    return {QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")};
}

TColumnDef Whole(const char* name, int byDefault = 0)
{
    return {QString::fromLatin1(name), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT %1").arg(byDefault)};
}

TColumnDef Text(const char* name)
{
    return {QString::fromLatin1(name), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")};
}

} // namespace

QList<TTableDef> BoilerHouseTables()
{
    QList<TTableDef> t;

    // The information row of a boiler house (Id: its scheme row): its design flows and powers,
    // its networks' lengths, make-up and deaeration, its chimney, its fuel facilities, its
    // owner and head, its address and source scheme. The list choices are item indexes
    // ("Deaer", "MazRazm"), the owner and head directory ids.
    TTableDef info {
        QStringLiteral("kotel_info"), {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")}}, {}};
    for (const char* n : {"RashodLeto", "RashodZima", "SoprSP", "MaxNagr", "NagrPotr", "TechUsl", "Poteri", "Nuzhda",
             "Reserv", "TrubVsego", "TrubMagistr", "TrubKvart", "TrubGVS", "PodProizv", "PodpitLeto", "PodpitZima",
             "Truba", "Square", "MazObem", "MazObem1", "GasDavl", "GasDiam"})
        info.Columns.append(Number(n));
    for (const char* n : {"KolDom", "PplGVS", "Deaer", "MazRazm", "MazKol", "Otvet", "Prin", "IdAddr"})
        info.Columns.append(Whole(n));
    info.Columns.append(Whole("IdSchem", -1));
    for (const char* n : {"SysCirk", "SysPod", "DopInfo", "PodTip", "TrubaMat", "Phone", "GasPribor", "GasPredKlap",
             "GasRegKlap", "GasSbrosKlap"})
        info.Columns.append(Text(n));
    t.append(info);

    // The boilers of a boiler house: station number, brand, kind (0 not given, 1 hot-water,
    // 2 steam), numbers, dates as typed, the last repair and the output by the boiler's passport.
    TTableDef boilers {QStringLiteral("kotel_boilers"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")}, Whole("IdIstok")}, {}};
    for (const char* n : {"StanNum", "Marka"})
        boilers.Columns.append(Text(n));
    boilers.Columns.append(Whole("Tip"));
    for (const char* n : {"RegNum", "ZavNum", "DataIzg", "DataNVO", "DataGI", "DataRem", "RemInfo"})
        boilers.Columns.append(Text(n));
    boilers.Columns.append(Number("Proizv"));
    t.append(boilers);

    // The circulation pump group of a source on a network type: the number of pumps, a pump's
    // nominal flow (t/h), head at zero flow (m) and impeller resistance, the connection (0
    // parallel, 1 series) and the brands.
    t.append({QStringLiteral("istok_pumps"),
        {Whole("IdIstok"), Whole("IdNetwork"), Whole("Kol", 1), Number("Nominal"), Number("Napor"), Number("Sopr"),
            Whole("Schem"), Text("Marki")},
        {QStringLiteral("PRIMARY KEY (IdIstok, IdNetwork)")}});
    return t;
}
