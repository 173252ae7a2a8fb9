#include "storage/Schema.h"
#include "storage/BoilerHouseTables.h"

#include "storage/Errors.h"
#include "storage/SourceKinds.h"

namespace {

using T = TValueType;

QStringList CalcSystemColumns()
{
    QStringList r;
    for (const char* name : {"Rashod_R", "Rashod_P", "Rashod_F", "Nagr", "Nagr_R", "Nagr_P", "Nagr_F", "Temper",
             "Temp_F", "Temp_Vih", "TVoda_P", "TVoda_F", "Napor", "NaporPK", "NaporOK", "NaporZSO", "Geo", "Visota",
             "KoefSm", "Tau1_F", "Tau2_F", "TempVhod", "TempVhod_P", "TempVhod_F", "TempVih_P", "TempVih_F", "TempO",
             "TempO_P", "TempO_F", "TempGVS", "TempGVS_P", "TempGVS_F", "NagrGVS", "NagrGVS_R", "NagrGVS_P",
             "NagrGVS_F", "NagrO", "NagrO_R", "NagrO_P", "NagrO_F", "RashodGVS_R", "RashodGVS_P", "RashodGVS_F",
             "RashodO_R", "RashodO_P", "RashodO_F", "RashodCirk_R", "RashodCirk_P", "RashodCirk_F", "Beta_R", "Beta_P",
             "Beta_F", "SmesType", "TVodaGVS_P", "TVodaGVS_F", "TVodaO_P", "TVodaO_F"})
        r.append(QString::fromLatin1(name));
    return r;
}

QList<TTableDef> MakeTables()
{
    QList<TTableDef> t;

    // Server settings (policy values such as the client version the server requires).
    t.append({QStringLiteral("settings"),
        {{QStringLiteral("Name"), T::WideString, 50, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Value"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    t.append({QStringLiteral("roles"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // One row per user; the user is found by the operating-system login of the client.
    t.append({QStringLiteral("users"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("OsLogin"), T::WideString, 50, QStringLiteral("NOT NULL UNIQUE")},
            {QStringLiteral("FIO"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("RoleId"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("ReadOnly"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("AllKontursAllowed"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("DynamicLoading"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("CanEditBase"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("PingInterval"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 30000")},
            {QStringLiteral("IdUserRes"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // Caption fonts of the scheme objects, one group per object kind: face, size and the
    // largest size on screen, in points (0: the client's default).
    for (const char* kind : {"Potr", "Ist", "Zad", "Reg", "TKUzel", "Shaiba", "UchLab", "Perem", "Schet", "PozhGidr",
             "GeoLab", "Kadastr", "DrainKolodec", "DrainClear"}) {
        const QString f = QStringLiteral("Font_") + QLatin1String(kind);
        t.last().Columns.append(
            {f + QStringLiteral("_Name"), T::WideString, 50, QStringLiteral("NOT NULL DEFAULT ''")});
        t.last().Columns.append({f + QStringLiteral("_Size"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
        t.last().Columns.append({f + QStringLiteral("_MaxSize"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    }

    // The password hashes (libsodium) of the per-user secrets that prove a
    // hello's user name; apart from users, so that no user record carries them.
    t.append({QStringLiteral("user_secrets"),
        {{QStringLiteral("OsLogin"), T::WideString, 50, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Hash"), T::WideString, 0, QStringLiteral("NOT NULL")}},
        {}});

    // Access rules of a role: 0 closed, 1 read, 2 full.
    t.append({QStringLiteral("access_rules"),
        {{QStringLiteral("RoleId"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("ObjName"), T::WideString, 50, QStringLiteral("NOT NULL")},
            {QStringLiteral("AccessType"), T::Byte, 0,
                QStringLiteral("NOT NULL DEFAULT 0 CHECK (AccessType BETWEEN 0 AND 255)")}},
        {QStringLiteral("PRIMARY KEY (RoleId, ObjName)")}});

    // Settings that follow a user between machines: the last model and contour
    // and the separators of address captions. A user without a row has the defaults.
    t.append({QStringLiteral("user_params"),
        {{QStringLiteral("UserId"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("LastObject"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("LastKontur"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("cdNumber"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("cdBlock"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("cdStructure"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("cdVvod"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The user's drawing files of the vector underlay: the path on the client's machine and
    // the scale and offsets that place the drawing on the scheme.
    t.append({QStringLiteral("vector_files"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("UserId"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Path"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Scale"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("XOffset"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("YOffset"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // Scheme rows: one row per object drawn on a network scheme (all but texts), with the
    // vertex list of line and area objects in XY (XYCount single-precision X, Y pairs relative
    // to the origin, little-endian). Nusel/Kusel (pipes) and UNusel/UKusel (channels) are the
    // bound line ends, a negative value standing for the outlet of an equipment object.
    t.append({QStringLiteral("scheme_rows"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tip"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Xo"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Yo"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("XY"), T::Bytes, 0, QString()},
            {QStringLiteral("XYCount"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Xcap"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Ycap"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("CapAng"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IsCapVisible"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("Cod"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            // Geodetic marks: the ground elevation in metres that their passport edits.
            {QStringLiteral("Geo"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // Consumers: the building's height above the ground, m.
            {QStringLiteral("Visota"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Vid"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Color"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("ColorBorder"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdKontur"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("IdLayer"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("zBuf"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 100000")},
            {QStringLiteral("Nusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Kusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UNusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UKusel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // Consumers: the address parts and the subscriber number.
            {QStringLiteral("Structure"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("VvodNumber"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Block"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Number"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("ShortCap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Cap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("AbonNumber"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            // Consumers: the building's address (addresses.Id; 0 none).
            {QStringLiteral("IdAddress"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // Consumers: the input's floors, notes and whether its data want checking.
            {QStringLiteral("Etazh"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DopInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("NeedCheck"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("CheckInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            // Heat chambers: sign, fill colour, shape and side length of the chamber's type.
            {QStringLiteral("TkSign"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("TkColor"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TkGeom"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TkSize"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // The external identifier carried over from the vector underlay ('' or "0": none).
            {QStringLiteral("Muid"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The regime of a source on one network type: the design values of its
    // temperature schedule, the recorded actual supply temperature ("Tfact" at
    // outdoor "Tnfact") and the break and cut-off outdoor temperatures that the
    // client computes and writes back ("Tnvoz_ns", "Tnvoz_vs").
    t.append({QStringLiteral("istok_networks"),
        {{QStringLiteral("IdIstok"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Tnvoz"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tvvoz"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tvod_p"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tvod_o"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tvod_vhod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tvod_vs"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tvod_ns"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UseTfact"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tfact"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tnfact"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tnvoz_ns"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tnvoz_vs"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // The heads the source keeps in the supply and return line, m above its ground.
            {QStringLiteral("NaporP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("NaporO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // The environment of the heat-loss calculation: wind speed m/s, ground temperature
            // at the pipes' axis °C, ground heat conductivity W/(m*K), cold water °C.
            {QStringLiteral("Veter"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempGrunt"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("KoefGrunt"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempHV"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (IdIstok, IdNetwork)")}});
    // The head and flow characteristics the calculation treats the source with on the network
    // type: taking part, the kind of network, fixed heads, fixed or maximum flow and make-up, and
    // the energy-efficiency values.
    t.last().Columns.append({QStringLiteral("InWork"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")});
    t.last().Columns.append({QStringLiteral("TipSetei"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* flag : {"UseNaporP", "UseNaporO", "UseFixRashod", "UseFixPodpitka"})
        t.last().Columns.append({QString::fromLatin1(flag), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* value : {"FixRashod", "MaxRashod", "FixPodpitka", "MaxPodpitka", "KPDIst", "KPDNas", "KolChasov",
             "PriceToplivo", "PriceEnergy"})
        t.last().Columns.append({QString::fromLatin1(value), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    // The design flow of the network at the source, t/h, which its pump group is drawn against.
    t.last().Columns.append({QStringLiteral("RashodP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});

    // The purposes a network has at a source when it has more than its kind's one (BaseNazn 0
    // trunk, 1 distribution); without rows a boiler house's network is trunk, a CTP's
    // distribution.
    t.append({QStringLiteral("istok_purposes"),
        {{QStringLiteral("IdIstok"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("BaseNazn"), T::Int32, 0, QStringLiteral("NOT NULL")}},
        {QStringLiteral("PRIMARY KEY (IdIstok, IdNetwork, BaseNazn)")}});

    // The passport data of a CTP (Id: its scheme row): the building's size and electric inputs,
    // the repair notes, its address and source scheme, and the water heater's two stages.
    t.append({QStringLiteral("ctp_info"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IsZeroGeo"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Nazn"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdAddr"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdSchem"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("Info"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});
    for (const char* size : {"Dlina", "Shirina", "Visota"})
        t.last().Columns.append({QString::fromLatin1(size), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* count : {"KolE", "KolEwork"})
        t.last().Columns.append({QString::fromLatin1(count), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* stage : {"_1", "_2"}) {
        const QString s = QString::fromLatin1(stage);
        for (const char* count : {"KolSek", "KolTrub", "KolTrubZ"})
            t.last().Columns.append(
                {QString::fromLatin1(count) + s, T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
        for (const char* number : {"Diam", "Dlina", "Massa"})
            t.last().Columns.append(
                {QString::fromLatin1(number) + s, T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
        for (const char* text : {"Marka", "DataZ", "Data", "Info"})
            t.last().Columns.append(
                {QString::fromLatin1(text) + s, T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")});
    }

    // The schemes of sources that the sibling program shows.
    t.append({QStringLiteral("ist_schems"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Caption"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The SARZ devices of a CTP: the device (directory "SARZ"), its count, its place (0 inlet,
    // 1 outlet) and a note.
    t.append({QStringLiteral("ctp_sarz"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdCTP"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdSARZ"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Kol"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Mesto"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Prim"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // Tips of the day shown after the start.
    t.append({QStringLiteral("tips"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("TipInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // Heat-use regimes of a model (IdObject 0: offered in every model).
    t.append({QStringLiteral("teplo_koef"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});
    // One coefficient per kind of heat-use system.
    for (const char* name : {"ZSO", "NSO", "GVSpar", "GVSsm", "GVSpred", "GVSposl", "GVSoDros", "VentNV", "VentVV"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 1")});

    // The actual monthly means of a source on a network of a model: working hours, supply and
    // return temperatures, air, ground and cold-water temperatures.
    t.append({QStringLiteral("istok_tempers"),
        {{QStringLiteral("IdIstok"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Month"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Year"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("KolChasov"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempVoz"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempGrunt"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempHV"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (IdIstok, IdObject, IdNetwork, Month, Year)")}});

    // Saved operating conditions of a source's network: the owner and who else may see or change
    // it (Access 0 the owner, 1 and 2 the owner's role to read or change, 3 and 4 everyone), the
    // regime of its schedule, the economics of the source, its working point (pressure drop m,
    // flow t/h) and the planned (_P) and actual (_F) loads of eight kinds of heat-use system,
    // Mcal/h.
    t.append({QStringLiteral("energy_cond"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdIstok"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdUser"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdRole"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Access"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FullCap"), T::WideString, 255, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Prim"), T::WideString, 1000, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});
    for (const char* name : {"Tnvoz", "Tvvoz", "Tvod_p", "Tvod_o", "Tvod_vhod", "Tvod_vs", "Tvod_ns"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("UseTfact"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* name :
        {"Tfact", "Tnfact", "KPDIst", "KPDNas", "KolChasov", "PriceToplivo", "PriceEnergy", "Perepad", "Rashod",
            "Q_Zav_P", "Q_Zav_F", "Q_GVSpar_P", "Q_GVSpar_F", "Q_GVS2s_P", "Q_GVS2s_F", "Q_GVSo_P", "Q_GVSo_F",
            "Q_GVS2sp_P", "Q_GVS2sp_F", "Q_GVSpred_P", "Q_GVSpred_F", "Q_Vnv_P", "Q_Vnv_F", "Q_Vvv_P", "Q_Vvv_F"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});

    // Building addresses: the street's short and full name and the house parts.
    t.append({QStringLiteral("addresses"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("ShortCap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Cap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Number"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Block"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Structure"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            // The street of the address book the address belongs to (0: none).
            {QStringLiteral("IdStreet"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // Where a street of the directory (directories Kind 'Streets', same Id) lies and what it is:
    // its city, its street type and its short name.
    t.append({QStringLiteral("street_places"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdCity"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("ShortCap"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The street types: full and short name.
    t.append({QStringLiteral("street_types"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Name"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Short_Name"), T::WideString, 50, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The heat-use or water-use systems of a consumer (IdPotr: its scheme row).
    t.append({QStringLiteral("potr_systems"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdPotr"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("SysType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Caption"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});
    // The source data of the systems as the source-data grids name them: design heat loads in
    // Mcal/h (Nagr; RNagr and SNagr of two-stage mixed hot water; NagrGVS of open hot water;
    // NagrGVS_R and NagrO_R, NagrGVS and NagrO of the combined systems), temperatures in °C
    // (Temper: room, supplied air or hot water; TempObr: the return water of hot water), the
    // internal resistance Sopr in m (0: 15 m with an elevator, 5 m otherwise), the connection
    // Sposob (0 elevator, 1 direct), the elevator's mixed water Tau1/Tau2 of independent heating,
    // and the design flow Rashod of cold water in t/h.
    for (const char* name : {"Nagr", "Nagr_ES", "Temper", "TempObr", "Sopr", "RNagr", "SNagr", "NagrGVS", "TempGVS",
             "NagrGVS_R", "TempGVS_R", "NagrO_R", "TempO_R", "NagrO", "TempO", "Tau1", "Tau2", "Rashod"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("Sposob"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1")});
    // Open hot water: the mixing kind (0 to 3) and whether a circulation line runs.
    t.last().Columns.append({QStringLiteral("SmesType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("UseCirkLine"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    // The system's feeding section: lengths in m, valve steps (0 open) and the inner diameters
    // in mm of the supply and return lines.
    for (const char* name : {"DlinaP", "DlinaO", "UDiamP", "UDiamO"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* name : {"StepP", "StepO"})
        t.last().Columns.append({QString::fromLatin1(name), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    // What the systems' dialogs keep beyond the source data: throttle washers (Kol, Diam and the
    // circulation, back-pressure, hot-water and bypass washers of the open and pre-connected
    // hot water), the elevator (its type, number, nozzle and chamber diameters), the regulator,
    // the heating appliance, the system volume, the expansion tank's place, the inspection,
    // the inner-air ventilation's air capacity and temperatures, the open hot water's
    // circulation flow, and the resistances of the two-stage and pre-connected hot water.
    for (const char* name :
        {"Kol", "Diam", "NumElev", "Soplo", "DiamKam", "ObemIspDoc", "Proizv", "Temp_vh", "Temp_vih", "KoefPSush",
            "TempVoz", "DolRashodCirk", "DeltaTemp", "KolShaib", "DiamShaib", "KolShaib_2", "DiamShaib_2", "ElevNum",
            "DiamSoplo", "Tsmesh", "KolGVS", "DiamGVS", "KolBypass", "DiamShBypass", "SoprGVS", "Sopr1", "Sopr2"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    // The building's height of the systems that carry it, and the open hot water's way of drawing.
    t.last().Columns.append({QStringLiteral("Visota"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("Razbor"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* name : {"ElevType", "TeploPribor", "Bak", "TipRashod"})
        t.last().Columns.append({QString::fromLatin1(name), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("UseRegul"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* name : {"RegulInfo", "Pred", "Data", "DopInfo"})
        t.last().Columns.append({QString::fromLatin1(name), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")});
    // The cold-water consumer's booster pump: head at zero flow in m, impeller resistance in
    // m*h2/t2, number of pumps, their connection (0 parallel, 1 serial, -1 none chosen), or the
    // pump given as a change of the incoming head in m; the wastewater outlet's depth in m.
    for (const char* name : {"PNS_Napor", "PNS_Sopr", "PNS_DopNapor", "Glubina"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("PNS_Kol"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1")});
    t.last().Columns.append({QStringLiteral("PNS_Schem"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("PNS_IsDopNapor"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    // The feeding section beyond its lengths and valves: the material (diameter table) and
    // the chosen rows of its diameters (-1: none) with their inner diameters in mm, roughness
    // in mm, sums of local resistance coefficients, shares of local losses in %, and the
    // back-pressure washer.
    for (const char* name : {"IdDiamTab", "IdDiamP", "IdDiamO"})
        t.last().Columns.append({QString::fromLatin1(name), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")});
    for (const char* name : {"DiamP", "DiamO", "SherP", "SherO", "SoprP", "SoprO", "DolP", "DolO", "DiamPodpor"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    t.last().Columns.append({QStringLiteral("Podpor"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")});

    // The building record of an address: owner, purpose and cadastral plot (ids; the plot is a
    // plot object of the model, a scheme row of kind 60), the texts of its page, and its external
    // identifier for the dispatcher readings.
    t.append({QStringLiteral("buildings"),
        {{QStringLiteral("IdAddr"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Prin"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("Nazn"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("Kadastr"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});
    for (const char* name : {"Area", "DateVkl", "Dogovor", "God", "KolChel", "Obem", "DopInfo", "MUID"})
        t.last().Columns.append({QString::fromLatin1(name), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")});

    // The tenants of a building (by its address); heat loads in Mcal/h.
    t.append({QStringLiteral("arendators"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdAddr"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Cap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Nagr_Otop"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Nagr_Gvs"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Dogovor"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Dogovor_Data"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Otvet"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Phone"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // Caption fonts of the contour tree, per user and nesting level.
    t.append({QStringLiteral("kontur_views"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("UserId"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("KontLevel"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FontColor"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FontSize"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 10")},
            {QStringLiteral("FontName"), T::WideString, 50, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // Rows a call made empty with their server ids for its client's next apply to fill (scheme
    // rows, texts, configurations), listed until an apply writes them (storage/BlankRows.h).
    t.append({QStringLiteral("blank_rows"),
        {{QStringLiteral("TableName"), T::WideString, 50, QStringLiteral("NOT NULL")},
            {QStringLiteral("RowId"), T::Int32, 0, QStringLiteral("NOT NULL")}},
        {QStringLiteral("PRIMARY KEY (TableName, RowId)")}});

    // Network models: base objects (IdFrom 0) and their variants, one tree.
    // AccessScope 0 and 1 show the model to the role IdRole only (the stand-in
    // has no nesting of roles), 2 to every role.
    t.append({QStringLiteral("models"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdFrom"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Caption"), T::WideString, 255, QStringLiteral("NOT NULL")},
            {QStringLiteral("Atribut"), T::Byte, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdCity"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DopInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("IsNoDelete"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("AccessScope"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 2")},
            {QStringLiteral("IdRole"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // 1 while a variant is being copied in steps: no list or call sees
            // it until its last step; one left so by a stopped server is
            // removed at the next start.
            {QStringLiteral("Making"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    t.append({QStringLiteral("cities"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // Network types: IdBase is the kind (0 and 1 heat, 2 water, 3 wastewater),
    // Sign the short sign shown on section labels.
    t.append({QStringLiteral("network_types"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("IdBase"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Sign"), T::WideString, 10, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // Temperatures set for a network type (supply, return, air, cold water, soil), one row per
    // type; a type without a row reads as zeros.
    t.append({QStringLiteral("network_type_params"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("PTemp"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("OTemp"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempVoz"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempHV"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempGrunt"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // Insulation coatings and pipe materials, the directories of the settings dialog's combos.
    t.append({QStringLiteral("isolations"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Koef"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("K_325"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Cap"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});
    t.append({QStringLiteral("pipe_materials"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});
    // The diameters of a pipe material: inner, nominal and outer in mm, the wall in mm and the
    // outer diameter with insulation.
    t.append({QStringLiteral("pipe_diameters"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdMater"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("DiamV"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamU"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamN"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Stenka"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamIsol"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // Contours of a model, a tree by IdFrom (0: top level). AccessScope as for models.
    t.append({QStringLiteral("konturs"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdFrom"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Caption"), T::WideString, 255, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("IdLayer"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("AccessScope"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 2")},
            {QStringLiteral("IdRole"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // Free texts of a model (kept apart from the scheme rows): origin, the four
    // corners relative to it, caption and font.
    t.append({QStringLiteral("texts"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("X"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Y"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("X0"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Y0"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("X1"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Y1"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("X2"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Y2"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("X3"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Y3"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Cap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("FontName"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT 'Arial'")},
            {QStringLiteral("FontHeight"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 10")},
            {QStringLiteral("FontColor"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FontBold"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FontItalic"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FontUnderline"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdLayer"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // Layers of a model: ids count from 1 within each model, so that a variant
    // keeps the ids its copied elements carry. The base layer cannot be deleted.
    t.append({QStringLiteral("layers"),
        {{QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Id"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Caption"), T::WideString, 255, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("IsBase"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IsVisible"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("IsLocked"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (IdObject, Id)")}});

    // Geometric configurations: polygon outlines kept per model and contour, from
    // which new consumers, sources and treatment facilities are made. XY holds
    // XYCount vertices as 32-bit little-endian signed X, Y pairs, offsets from the
    // outline's smallest X and Y.
    t.append({QStringLiteral("geom_types"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdKontur"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("XYCount"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("XY"), T::Bytes, 0, QString()}},
        {}});

    // The user's own choice of hidden and locked layers: 10-byte entries (model
    // id, layer id, visible, locked) as the client writes them.
    t.append({QStringLiteral("user_layers"),
        {{QStringLiteral("UserId"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Layers"), T::Bytes, 0, QString()}},
        {}});

    // The user's raster underlay grid: the user's own row (IsDefault 0) and the row kept as the
    // user's defaults (IsDefault 1).
    t.append({QStringLiteral("user_bgnd"),
        {{QStringLiteral("UserId"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IsDefault"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("dX"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("dY"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("GridCols"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("GridRows"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("Width"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1000")},
            {QStringLiteral("Height"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1000")},
            {QStringLiteral("isVisibleGrid"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("isVisibleBgnd"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("isVisibleNumbers"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("GridColor"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 8421504")}},
        {QStringLiteral("PRIMARY KEY (UserId, IsDefault)")}});
    // The image files of the user's raster underlay, likewise with the user's defaults.
    t.append({QStringLiteral("user_bgnd_files"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("UserId"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IsDefault"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FilePath"), T::WideString, 255, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("FileCol"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FileRow"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Xo"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Yo"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Scale"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("IsVisible"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")}},
        {}});

    // Hydraulic data of a pipe or channel section (by its scheme row id): the
    // diameters as inner (V), nominal (U) and outer (N) of supply (P) and return
    // (O), lengths, flows and the repair date text. A channel keeps its length in DlinaP.
    t.append({QStringLiteral("section_params"),
        {{QStringLiteral("IdSection"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("DiamV_P"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamV_O"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamU_P"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamU_O"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamN_P"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamN_O"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DlinaP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DlinaO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("RashodP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("RashodO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DataRem"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            // Roughness of the supply and return pipe, mm (0: 0.5, water 1); a wastewater pipe's
            // slope (0: the fall between its wells) and kind (0 channel, 1 tray).
            {QStringLiteral("SherP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("SherO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Uklon"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UchType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The pipes laid in a channel section.
    t.append({QStringLiteral("kanal_pipes"),
        {{QStringLiteral("IdKanal"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdPipe"), T::Int32, 0, QStringLiteral("NOT NULL")}},
        {QStringLiteral("PRIMARY KEY (IdKanal, IdPipe)")}});

    // A valve (scheme row of type 10) on the supply and/or return pipe, its
    // closure (0 open) and the heat chamber it stands in (0 none). A pipe whose
    // end is bound to the valve shows it as an end mark.
    t.append({QStringLiteral("valve_params"),
        {{QStringLiteral("IdValve"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdTKam"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Pod"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("Obr"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("StepP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("StepO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // Its passport: shown for information only (it changes no hydraulics), the
            // diameters, the kind of connection and the brand (an "Armatura" directory id) on
            // each side, the dates and notes.
            {QStringLiteral("InfoZad"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PrisoedP"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PrisoedO"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("MarkaP"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("MarkaO"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DataP"), T::DateTime, 0, QString()}, {QStringLiteral("DataO"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRemP"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRemO"), T::DateTime, 0, QString()},
            {QStringLiteral("InfoP"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("InfoO"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The shut-off fittings of a heat chamber: one record per pipe section (IdUch) entering
    // the chamber, with a valve place on the supply and on the return side.
    t.append({QStringLiteral("tk_fittings"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdTKam"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdUch"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Cap"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Pod"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("Obr"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("IsWorkP"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("IsWorkO"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("StepP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("StepO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamP"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamO"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PrisoedP"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PrisoedO"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("MarkaP"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("MarkaO"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DataP"), T::DateTime, 0, QString()}, {QStringLiteral("DataO"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRemP"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRemO"), T::DateTime, 0, QString()},
            {QStringLiteral("InfoP"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("InfoO"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // A heat chamber's record (IdTKam: its scheme row): street, type, sizes, material, state,
    // owner, responsible person, dates, notes, and its drawing (the file's bytes and its
    // extension as the file name had it).
    t.append({QStringLiteral("tk_info"),
        {{QStringLiteral("IdTKam"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Street"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("IdType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Dlina"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Shirina"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Visota"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TolSten"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Material"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Zagaz"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Drenazh"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")},
            {QStringLiteral("Zalitie"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("KolLukov"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Nadzem"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Otvet"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Prin"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DopInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("God"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DataRem"), T::DateTime, 0, QString()}, {QStringLiteral("Picture"), T::Bytes, 0, QString()},
            {QStringLiteral("PictureExt"), T::WideString, 20, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The passport data of the equipment on pipes and of the drainage objects, one row per
    // scheme row (IdElem): a note (the information part) and the hydraulic values (the washer's
    // orifice diameter, the regulator's fixed supply and return heads). Made with the first
    // passport request of the element.
    t.append({QStringLiteral("equip_params"),
        {{QStringLiteral("IdElem"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Note"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("DiamSh"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FixNaporP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FixNaporO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // The other passport values of point elements (nodes, equipment, drainage objects,
            // pump stations, reservoirs); each passport reads its own columns. Dates may be empty.
            {QStringLiteral("Glubina"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DopInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("MarkaP"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("MarkaO"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("DataP"), T::DateTime, 0, QString()}, {QStringLiteral("DataO"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRemP"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRemO"), T::DateTime, 0, QString()},
            {QStringLiteral("DopInfoP"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("DopInfoO"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("DiamP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("SoprP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("SoprO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TipReg"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DataUst"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRem"), T::DateTime, 0, QString()},
            {QStringLiteral("Diam"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Dlina"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Sher"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Skms"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("InWork"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IsRegul"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Rashod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdMarka"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DataVvoda"), T::DateTime, 0, QString()},
            {QStringLiteral("DataPoverki"), T::DateTime, 0, QString()},
            {QStringLiteral("DataRemonta"), T::DateTime, 0, QString()},
            {QStringLiteral("Tip"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UseNapor"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("MinNapor"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UseRashod"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Prin"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Material"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Mode"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("VerhKrishki"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IsNas"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Napor"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("MarkaNas"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Vupusk"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Sopr"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Kol"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Schem"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Mesto"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IsDopNapor"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DopNapor"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IsDogrev"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("StepP"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("StepO"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Street"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Home"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            // A source's year of construction.
            {QStringLiteral("God"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("VisotaVoda"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("ProizvSkvazh"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("OutDiam"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("OutVisota"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("NasosMarka"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("NasosKol"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("NasosMotor"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("NasosSposob"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UseNaporP"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("NaporP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UseFixRashod"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("FixRashod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The small directories the passports choose from (brands of meters, owners, materials,
    // fittings, streets), one list per Kind.
    t.append({QStringLiteral("directories"),
        {{QStringLiteral("Kind"), T::WideString, 20, QStringLiteral("NOT NULL")},
            {QStringLiteral("Id"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Cap"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            // The colour the view modes give what the item classes (0x00BBGGRR).
            {QStringLiteral("Color"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (Kind, Id)")}});

    // The further fields of a directory's records (an organisation's address, a meter's ranges,
    // a fitting's resistance ...), one value per record and field; which fields a kind has is
    // declared with the directory handlers. Numbers are kept as their text.
    t.append({QStringLiteral("directory_values"),
        {{QStringLiteral("Kind"), T::WideString, 20, QStringLiteral("NOT NULL")},
            {QStringLiteral("Id"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Field"), T::WideString, 30, QStringLiteral("NOT NULL")},
            {QStringLiteral("Value"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {QStringLiteral("PRIMARY KEY (Kind, Id, Field)")}});

    // The values of a heat-exchange appliance (the TeploPribor items of the directories): the
    // temperature drop in the system, supply and return, and the specific volume, m3 h/Gcal.
    t.append({QStringLiteral("appliance_values"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdPribor"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Tau1"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tau2"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Obem"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The normative temperatures of heat carrier and environment: groups of periods (the active
    // one is the year the heat-loss run works with), the periods of a group (a month, its
    // temperatures and working hours, the heating, filling and testing months; the year's record
    // marked SredneGod), and the water temperatures of a network kind (the "TipSetei" directory)
    // in a period under a temperature regime ("150"/"70"; an empty return regime is the default
    // one).
    t.append({QStringLiteral("norm_temp_groups"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IsActive"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Prim"), T::WideString, 255, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});
    t.append({QStringLiteral("norm_temp_periods"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdGroup"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Month"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Period"), T::WideString, 50, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Temp_Grunt"), T::Double, 0, QStringLiteral("")},
            {QStringLiteral("Temp_Voz"), T::Double, 0, QStringLiteral("")},
            {QStringLiteral("TempHolodVoda"), T::Double, 0, QStringLiteral("")},
            {QStringLiteral("KolChasov"), T::Int32, 0, QStringLiteral("")},
            {QStringLiteral("Ispitanie"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Zapolnenie"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IsOtop"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("SredneGod"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});
    t.append({QStringLiteral("norm_water_temps"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdPurpose"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdPeriod"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Rezhim"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("IdTabPipe"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Rezhim_Pod"), T::WideString, 10, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Rezhim_Obr"), T::WideString, 10, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Temp_Pod"), T::Double, 0, QStringLiteral("")},
            {QStringLiteral("Temp_Obr"), T::Double, 0, QStringLiteral("")}},
        {}});

    // The forum: rubrics (IdFrom 0) and themes (IdFrom their rubric, or a theme they were moved
    // under), the messages of a theme as RTF (Date in ms since the epoch, UTC), and how far each
    // user has read each theme (the last message id seen).
    t.append({QStringLiteral("forum_nodes"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdUser"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Caption"), T::WideString, 255, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("IdFrom"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});
    t.append({QStringLiteral("forum_messages"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdTheme"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdUser"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Date"), T::DateTime, 0,
                QStringLiteral("NOT NULL DEFAULT (CAST(strftime('%s', 'now') AS INTEGER) * 1000)")},
            {QStringLiteral("Msg"), T::Bytes, 0, QString()}},
        {}});
    t.append({QStringLiteral("forum_read"),
        {{QStringLiteral("IdUser"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdTheme"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("LastMsg"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (IdUser, IdTheme)")}});

    // The dispatcher readings of a metering device, by its external identifier and the moment
    // of the reading (local time, "yyyy-MM-dd hh:mm:ss", so that text order is time order; ''
    // for a reading of no known moment).
    t.append({QStringLiteral("disp_values"),
        {{QStringLiteral("Muid"), T::WideString, 50, QStringLiteral("NOT NULL")},
            {QStringLiteral("Moment"), T::WideString, 19, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("p_Otop_pod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("p_Otop_obr"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("p_GVS_pod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("p_GVS_obr"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("t_Otop_pod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("t_Otop_obr"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("t_GVS_pod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("t_GVS_obr"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("g_Otop_pod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("g_GVS_pod"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            // The outdoor air temperature where the device measures it (a CTP's).
            {QStringLiteral("T_voz"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (Muid, Moment)")}});
    // The contour that a CTP's source feeds (Id: the CTP's scheme row).
    t.append({QStringLiteral("ctp_kontur_istok"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdKontur"), T::Int32, 0, QStringLiteral("NOT NULL")}},
        {}});
    // The state of the dispatch system's link per contour, as the stand-in plays it: 0 up,
    // 1 the integration bus answers with a fault, 2 the web service cannot be reached, 3 its
    // answer cannot be processed.
    t.append({QStringLiteral("disp_faults"),
        {{QStringLiteral("IdKontur"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Kind"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The chamber type directory: the sign drawn inside a chamber, its fill colour
    // (0 none), its shape (0 rectangle, 1 ellipse) and its side length.
    t.append({QStringLiteral("tk_types"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Caption"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Sign"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("Color"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Geom"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Size"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 10")}},
        {}});

    // The passport data of a pipe or channel section beside its hydraulic data (by its scheme
    // row id): the pipe's diameter entries, local resistances, valve states and regulator, its
    // laying (a channel's too), its owner, street, dates and notes, and its insulation with the
    // heat losses last computed. A repair date written here is carried to section_params.
    {
        auto col = [](const char* name, T type, const char* def) {
            return TColumnDef {
                QString::fromLatin1(name), type, 0, QStringLiteral("NOT NULL DEFAULT ") + QLatin1String(def)};
        };
        QList<TColumnDef> cols = {{QStringLiteral("IdSection"), T::Int32, 0, QStringLiteral("PRIMARY KEY")}};
        for (const char* n : {"IdDiamTab", "IdDiamP", "IdDiamO", "StepP", "StepO", "TipReg", "Prokladka", "Drenazh",
                 "P_TipIzol", "O_TipIzol"})
            cols << col(n, T::Int32, "0");
        for (const char* n : {"Street", "Prin", "Otvet"})
            cols << col(n, T::Int32, "-1");
        for (const char* n : {"IsTransit", "NeedCheck"})
            cols << col(n, T::Bool16, "0");
        for (const char* n : {"SoprP", "SoprO", "DolP", "DolO", "RasReg", "NormTeploP", "NormTeploO", "Visota",
                 "Glubina", "Shirina", "Rasstoyanie", "Veter", "P_TolIzol", "O_TolIzol", "P_Armatura", "O_Armatura",
                 "TeploPoteriP", "TeploPoteriO", "NormTeploPoteriP", "NormTeploPoteriO"})
            cols << col(n, T::Double, "0");
        for (const char* n : {"P_Stepen", "O_Stepen", "KoefNormPoteriP", "KoefNormPoteriO"})
            cols << col(n, T::Double, "1");
        for (const char* n : {"DataVvoda", "DataRem", "DopInfo", "CheckInfo"})
            cols << col(n, T::WideString, "''");
        t.append({QStringLiteral("section_passport"), cols, {}});
    }

    // The directory of typical local resistances and their coefficients.
    t.append({QStringLiteral("skms"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Cap"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("KMS"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The construction materials of chambers and wells with their notes.
    t.append({QStringLiteral("materials"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Cap"), T::WideString, 100, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("DopInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The stored results of the last calculation that the view modes colour by, one row per
    // scheme row: the inlet of a consumer (connection method, available head, the elevator's
    // drop, the system's resistance), the head in its return line with the building's height
    // and ground level, the head losses and closures of a pipe, whether a regulator took part
    // (InCalc) and the role of a pump station (1 working, 2 standby, 0 none).
    t.append({QStringLiteral("calc_results"),
        {{QStringLiteral("IdElem"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Sposob"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Napor"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PerepadElev"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Sopr"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("NaporObr"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PotrVisota"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Geo"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PoteriP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PoteriO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("StepP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("StepO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("InCalc"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Role"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The ratio of supplied to required heat carrier (Koef) and heat (Teplo) of a consumer's or
    // CTP's heat-use system after the last calculation, by the system type of potr_systems.
    t.append({QStringLiteral("calc_koef"),
        {{QStringLiteral("IdElem"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("SysType"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Koef"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Teplo"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (IdElem, SysType)")}});

    // The results of the last calculation of each source and network type (IdIstok, IdNetwork),
    // apart from the source data: a run replaces its pair's rows whole. A row is the result of an
    // object under its pair: the boiler house, its chambers and its consumers lie on the heating,
    // the hot-water and the cold-water network at once, and one network's run must not take
    // the place of what another's stored there (the object's id, the first key, with the pair).
    const auto results = [&](const QString& table, QList<TColumnDef> keys, const QStringList& values,
                             const QString& primaryKey) {
        const QString object = keys.isEmpty() ? QString() : keys.first().Name;
        keys.append({QStringLiteral("IdIstok"), T::Int32, 0, QStringLiteral("NOT NULL")});
        keys.append({QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL")});
        for (const QString& v : values)
            keys.append({v, T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
        const QString key =
            !primaryKey.isEmpty() ? primaryKey : QStringLiteral("PRIMARY KEY (%1, IdIstok, IdNetwork)").arg(object);
        t.append({table, keys, QStringList {key}});
    };
    // Pipes: flows in t/h (positive start to end on the supply line, end to start on the return),
    // losses and heads in m (heads absolute) at the start (N) and end (K), temperatures, velocities,
    // the shut lines (StepP, StepO); wastewater: flow in l/s, velocity, fill, slope and fall.
    results(QStringLiteral("calc_pipes"), {{QStringLiteral("IdElem"), T::Int32, 0, QStringLiteral("NOT NULL")}},
        {QStringLiteral("RashodP"), QStringLiteral("RashodO"), QStringLiteral("PoteriP"), QStringLiteral("PoteriO"),
            QStringLiteral("NaporPN"), QStringLiteral("NaporON"), QStringLiteral("NaporPK"), QStringLiteral("NaporOK"),
            QStringLiteral("GeoN"), QStringLiteral("GeoK"), QStringLiteral("TempPN"), QStringLiteral("TempPK"),
            QStringLiteral("TempON"), QStringLiteral("TempOK"), QStringLiteral("VelocityP"),
            QStringLiteral("VelocityO"), QStringLiteral("StepP"), QStringLiteral("StepO"), QStringLiteral("Rashod"),
            QStringLiteral("Velocity"), QStringLiteral("HD"), QStringLiteral("Uklon"), QStringLiteral("Poteri")},
        {});
    // Objects: ground level, absolute heads of the supply and return line; a wastewater consumer's
    // discharge (Rashod_F, l/s) and the level of the water at its outlet (Napor).
    results(QStringLiteral("calc_nodes"), {{QStringLiteral("IdElem"), T::Int32, 0, QStringLiteral("NOT NULL")}},
        {QStringLiteral("Geo"), QStringLiteral("NaporP"), QStringLiteral("NaporO"), QStringLiteral("TempP"),
            QStringLiteral("TempO"), QStringLiteral("Napor"), QStringLiteral("Rashod_F")},
        {});
    // Heat-use and water-use systems: the calculated (_R), plan (_P) and actual (_F) flows in t/h,
    // loads in Mcal/h and temperatures the result windows read for the system's kind.
    results(QStringLiteral("calc_systems"),
        {{QStringLiteral("IdSystem"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdPotr"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("SysType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        CalcSystemColumns(), {});
    // The throttle devices the last adjustment run ("Наладка") sized per heat-use system
    // (calc/Throttle.h): the head at the input, the back-pressure washer, the elevator and the
    // throttle washers. Any other run of the pair leaves none.
    results(QStringLiteral("calc_throttles"),
        {{QStringLiteral("IdSystem"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdPotr"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("SysType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("NaVvode"), QStringLiteral("NaporPodpor"), QStringLiteral("DiamPodpor"),
            QStringLiteral("DiamKam"), QStringLiteral("NumElev"), QStringLiteral("Soplo"), QStringLiteral("KoefSm"),
            QStringLiteral("NaporSoplo"), QStringLiteral("Kol"), QStringLiteral("Diam"), QStringLiteral("NaporSh")},
        {});
    // Sources: heads, flows and temperatures leaving and coming back, and the set values of this
    // stand-in, which keeps both heads fixed.
    results(QStringLiteral("calc_sources"), {},
        {QStringLiteral("NaporPN"), QStringLiteral("NaporON"), QStringLiteral("RashodP"), QStringLiteral("RashodO"),
            QStringLiteral("TempPN"), QStringLiteral("TempON"), QStringLiteral("UseNaporP"),
            QStringLiteral("UseNaporO"), QStringLiteral("UseFixRashod"), QStringLiteral("FixRashod"),
            QStringLiteral("UseFixPodpitka"), QStringLiteral("FixPodpitka"), QStringLiteral("MaxRashod"),
            QStringLiteral("MaxPodpitka")},
        QStringLiteral("PRIMARY KEY (IdIstok, IdNetwork)"));

    // The order of the runs: each pair's last run took the number after the highest stored. A
    // reader that is asked for no source, or for one that did not reach the object, shows the
    // latest run's results over it (handlers/CalcShared.h, ResultPairOrder). Apart from the results
    // themselves, which read the same whatever order the runs came in.
    t.append({QStringLiteral("calc_runs"),
        {{QStringLiteral("IdIstok"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdNetwork"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("RunNo"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {QStringLiteral("PRIMARY KEY (IdIstok, IdNetwork)")}});

    // The heat losses of each pipe of a source's network recalculated at an outdoor temperature
    // (Tnv): what a metre loses per kelvin above the soil (W/(m·K)) and the loss of the whole
    // pipe (kcal/h) on the supply and return line, by the kind of recalculation asked (Kind).
    results(QStringLiteral("pipe_heat_losses"), {{QStringLiteral("IdElem"), T::Int32, 0, QStringLiteral("NOT NULL")}},
        {QStringLiteral("KoefP"), QStringLiteral("KoefO"), QStringLiteral("QP"), QStringLiteral("QO"),
            QStringLiteral("Tnv"), QStringLiteral("Kind")},
        {});
    // What the heat-loss summary reads of the same run, Mcal/h (times the month's hours when
    // UsedChasi): the normative losses on the tables (NormP, NormO), the section's correction
    // factors, the calculated losses (RasP, RasO), the normative leakage in m3/h (UtechP,
    // UtechO) and the heat it carries away (UtechTP, UtechTO); Month and Year of a monthly run.
    for (const char* name :
        {"NormP", "NormO", "KoefNormP", "KoefNormO", "RasP", "RasO", "UtechP", "UtechO", "UtechTP", "UtechTO"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* name : {"UsedChasi", "Month", "Year"})
        t.last().Columns.append({QString::fromLatin1(name), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});

    // The normative heat-loss tables: one per laying kind (TipProkl 0 channel, 1 channel-less,
    // 2 overhead, 3 indoors, 4 tunnel), range of laying years and of yearly working hours, with
    // their rows of specific losses by diameter and coolant temperature, kcal/(m·h) of one pipe
    // (TipTable 0) or of the supply and return pipe (TipTable 1).
    t.append({QStringLiteral("norm_loss_tables"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Cap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("TipProkl"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("GodMin"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("GodMax"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("KolChasovMin"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("KolChasovMax"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TemperOkrSreda"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DopInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("TipTemper"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TipTable"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TipPoteri"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("Koef"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});
    t.append({QStringLiteral("norm_loss_rows"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdTable"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("Diam"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("DiamVn"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Temp"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Poteri"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PoteriP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("TempO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("PoteriO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});
    // The correction factor of a section's normative losses (aged or damaged insulation): a
    // section without a row has 1 on both pipes.
    t.append({QStringLiteral("section_loss_koef"),
        {{QStringLiteral("IdSection"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("KoefP"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 1")},
            {QStringLiteral("KoefO"), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 1")}},
        {}});

    // How an element is classed in the directories: its owner ("Organiz"), a consumer's purpose
    // ("Nazn"), a pipe's laying code and that of its section, a CTP's balance status
    // ("Balance"). 0: not given.
    t.append({QStringLiteral("element_classes"),
        {{QStringLiteral("IdElem"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Prin"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Nazn"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("UTip"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Tip"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Balance"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The city's register of cadastral plots: the designation and the outline as
    // "POLYGON ((x y, x y, ...))".
    t.append({QStringLiteral("kadastr_register"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Cap"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("PolyArr"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")}},
        {}});

    // The usage record of the selection of elements: who ran it, when (the client's
    // "yyyymmdd hh:nn:ss.zzz") and which result tab was showing (50001 and up).
    t.append({QStringLiteral("stat_table"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdUser"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("OperDate"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("OperType"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")}},
        {}});

    // The accidents recorded on pipes: by hand from the pipe's passport (FromPassport) or by the
    // registration of an accident, with the valves closed and the buildings cut off as JSON texts
    // ("Zads", "Potrs"); the kinds as list indexes (-1 none); estimates in Mcal.
    t.append({QStringLiteral("uch_dam"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("IdObject"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("IdUch"), T::Int32, 0, QStringLiteral("NOT NULL")},
            {QStringLiteral("FromPassport"), T::Bool16, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Data"), T::DateTime, 0, QString()},
            {QStringLiteral("DateEnd"), T::DateTime, 0, QString()}},
        {}});
    for (const char* name : {"Harakter", "Vid", "Sposob"})
        t.last().Columns.append({QString::fromLatin1(name), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT -1")});
    for (const char* name : {"IdIstok", "Potr1", "Potr2", "Potr3", "People"})
        t.last().Columns.append({QString::fromLatin1(name), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* name : {"PoteriR", "PoteriT", "Dlina", "HoursR", "Temp"})
        t.last().Columns.append({QString::fromLatin1(name), T::Double, 0, QStringLiteral("NOT NULL DEFAULT 0")});
    for (const char* name : {"Adres", "Opisanie", "Prichina", "Prim", "Zads", "Potrs"})
        t.last().Columns.append({QString::fromLatin1(name), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")});

    // The category of a consumer's supply (1 to 3) where it is not the third, the usual one.
    t.append({QStringLiteral("potr_category"),
        {{QStringLiteral("IdPotr"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Category"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 3")}},
        {}});

    // The images of scheme objects: the file's bytes as they were on disk (at most 200 000),
    // its type (the lower-case extension, one of the drawing and image extensions), a 70 x 70
    // preview in BMP layout and when it was stored.
    t.append({QStringLiteral("images"),
        {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")},
            {QStringLiteral("Id2d"), T::Int32, 0, QStringLiteral("NOT NULL DEFAULT 0")},
            {QStringLiteral("Caption"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("DopInfo"), T::WideString, 0, QStringLiteral("NOT NULL DEFAULT ''")},
            {QStringLiteral("FileType"), T::WideString, 10,
                QStringLiteral("NOT NULL DEFAULT '' CHECK (FileType IN ('', '.dxf', '.dwg', '.plt', '.hgl', '.rtl', "
                               "'.hg', '.plo', '.hp', '.hp1', '.hp2', '.hpg', '.hpgl', '.hpgl2', '.gl2', '.prn', "
                               "'.spl', '.svg', '.svgz', '.cgm', '.jpg', '.bmp', '.jpeg'))")},
            {QStringLiteral("Img"), T::Bytes, 0, QStringLiteral("CHECK (Img IS NULL OR length(Img) <= 200000)")},
            {QStringLiteral("PreviewImg"), T::Bytes, 0, QString()},
            {QStringLiteral("WhenLoaded"), T::DateTime, 0, QString()}},
        {}});

    // The source data that no table above holds (storage/SourceKinds.h).
    t.append(SourceStorageTables(t));
    // A boiler house's passport, its boilers and its pump groups.
    t.append(BoilerHouseTables());

    return t;
}

const TTableDef& StoredTable(const QString& name)
{
    for (const TTableDef& t : SchemaTables())
        if (t.Name == name)
            return t;
    throw EStorageError(QStringLiteral("Нет таблицы %1").arg(name));
}

// A view's columns, each read by an expression and written, where it may be, by the statements of
// its own INSTEAD OF trigger; the view's key column names the row.
class TViewMaker
{
public:
    TViewMaker(const QString& name, const QString& key) : fKey(key) { fView.Table.Name = name; }

    void Column(const QString& name, TValueType type, const QString& expr, const QString& writes = {})
    {
        fView.Table.Columns.append({name, type, 0, {}});
        fSelect << QStringLiteral("%1 AS %2").arg(expr, name);
        if (!writes.isEmpty())
            fView.Triggers << QStringLiteral("CREATE TRIGGER %1_%2 INSTEAD OF UPDATE OF %2 ON %1 BEGIN %3 END")
                                  .arg(fView.Table.Name, name, writes);
    }
    // Sets columns of the table's row of the view's row, made first where it has none.
    QString Into(const QString& table, const QString& key, const QString& sets) const
    {
        return QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (NEW.%4); UPDATE %1 SET %3 WHERE %2 = NEW.%4;")
            .arg(table, key, sets, fKey);
    }
    TViewDef Made(const QString& from)
    {
        fView.Select = QStringLiteral("SELECT %1 %2").arg(fSelect.join(QStringLiteral(", ")), from);
        return fView;
    }

private:
    QString fKey;
    QStringList fSelect;
    TViewDef fView;
};

// The pipes' rows with their hydraulic (s) and passport (d) data.
const QString kPipeRows =
    QStringLiteral("FROM scheme_rows r LEFT JOIN section_params s ON s.IdSection = r.Id LEFT JOIN "
                   "section_passport d ON d.IdSection = r.Id WHERE r.Tip = 2");

// A column of a stored table read with its default where the row has none.
QString OrDefault(const QString& alias, const TColumnDef& c)
{
    return QStringLiteral("COALESCE(%1.%2, %3)")
        .arg(alias, c.Name, c.Constraint.section(QStringLiteral("DEFAULT "), 1));
}

// A pipe's section as its passport and the scheme editor edit it: the ends (scheme_rows), the
// channel it lies in (kanal_pipes), the inner diameters, lengths, roughness, slope and conduit
// kind (section_params) and its passport data (section_passport), each read where it is kept,
// its default where the section has no row there yet. A written inner diameter brings the
// nominal and outer ones of its side from its entry of the material's diameters (the inner one
// itself without an entry), and so does a written entry.
TViewDef PipeSections()
{
    const TTableDef& params = StoredTable(QStringLiteral("section_params"));
    const TTableDef& passport = StoredTable(QStringLiteral("section_passport"));
    const QString key = QStringLiteral("IdSection");
    TViewMaker v(QStringLiteral("pipe_sections"), QStringLiteral("Id"));
    // The nominal and outer diameters of a side after its entry, the inner one without.
    auto fromEntry = [](const QString& side) {
        return QStringLiteral("DiamU_%1 = COALESCE((SELECT DiamU FROM pipe_diameters WHERE Id = NEW.IdDiam%1), "
                              "NEW.Diam%1), DiamN_%1 = COALESCE((SELECT DiamN FROM pipe_diameters WHERE Id = "
                              "NEW.IdDiam%1), NEW.Diam%1)")
            .arg(side);
    };
    v.Column(QStringLiteral("Id"), TValueType::Int32, QStringLiteral("r.Id"));
    v.Column(QStringLiteral("IdObject"), TValueType::Int32, QStringLiteral("r.IdObject"));
    for (const QString& end : {QStringLiteral("Nusel"), QStringLiteral("Kusel")})
        v.Column(end, TValueType::Int32, QStringLiteral("r.") + end,
            QStringLiteral("UPDATE scheme_rows SET %1 = NEW.%1 WHERE Id = NEW.Id AND Tip = 2;").arg(end));
    v.Column(QStringLiteral("IdUch"), TValueType::Int32,
        QStringLiteral("COALESCE((SELECT MIN(kp.IdKanal) FROM kanal_pipes kp WHERE kp.IdPipe = r.Id), 0)"),
        QStringLiteral("DELETE FROM kanal_pipes WHERE IdPipe = NEW.Id; INSERT INTO kanal_pipes (IdKanal, IdPipe) "
                       "SELECT NEW.IdUch, NEW.Id WHERE NEW.IdUch > 0;"));
    const char* const names[] = {"IdDiamTab", "IdDiamP", "IdDiamO", "StepP", "StepO", "TipReg", "Prokladka", "UchType",
        "IsTransit", "DiamP", "DiamO", "DlinaP", "DlinaO", "SherP", "SherO", "SoprP", "SoprO", "DolP", "DolO", "RasReg",
        "NormTeploP", "NormTeploO", "Visota", "Glubina", "Shirina", "Rasstoyanie", "Veter", "Uklon"};
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        const QString set = QStringLiteral("%1 = NEW.%1").arg(name);
        if (name == QLatin1String("DiamP") || name == QLatin1String("DiamO")) {
            const QString side = name.right(1);
            v.Column(name, TValueType::Double, QStringLiteral("COALESCE(s.DiamV_%1, 0)").arg(side),
                v.Into(params.Name, key, QStringLiteral("DiamV_%1 = NEW.%2, %3").arg(side, name, fromEntry(side))));
        } else if (const TColumnDef* d = passport.Column(name)) {
            QString writes = v.Into(passport.Name, key, set);
            if (name == QLatin1String("IdDiamP") || name == QLatin1String("IdDiamO"))
                writes += v.Into(params.Name, key, fromEntry(name.right(1)));
            v.Column(name, d->Type, OrDefault(QStringLiteral("d"), *d), writes);
        } else {
            const TColumnDef* p = params.Column(name);
            if (!p)
                throw EStorageError(QStringLiteral("Нет поля %1 в таблице %2").arg(name, params.Name));
            v.Column(name, p->Type, OrDefault(QStringLiteral("s"), *p), v.Into(params.Name, key, set));
        }
    }
    return v.Made(kPipeRows);
}

// A pipe's passport data (section_passport) by its scheme row id, each value its default where
// the section has no row there yet; the repair date is the one its hydraulic data keep
// (section_params), and a written one is kept in both.
TViewDef PipePassports()
{
    const TTableDef& params = StoredTable(QStringLiteral("section_params"));
    const TTableDef& passport = StoredTable(QStringLiteral("section_passport"));
    const QString key = QStringLiteral("IdSection");
    TViewMaker v(QStringLiteral("pipe_passports"), key);
    v.Column(key, TValueType::Int32, QStringLiteral("r.Id"));
    v.Column(QStringLiteral("IdObject"), TValueType::Int32, QStringLiteral("r.IdObject"));
    for (const TColumnDef& c : passport.Columns) {
        if (c.Name == key)
            continue;
        const QString set = QStringLiteral("%1 = NEW.%1").arg(c.Name);
        if (c.Name == QLatin1String("DataRem"))
            v.Column(c.Name, c.Type, OrDefault(QStringLiteral("s"), *params.Column(c.Name)),
                v.Into(passport.Name, key, set) + v.Into(params.Name, key, set));
        else
            v.Column(c.Name, c.Type, OrDefault(QStringLiteral("d"), c), v.Into(passport.Name, key, set));
    }
    return v.Made(kPipeRows);
}

// A channel's section as its passport and the scheme editor edit it: its ends (scheme_rows),
// its length (section_params) and its street, laying and notes (section_passport), each read
// where it is kept, its default where the section has no row there yet.
TViewDef KanalSections()
{
    const TTableDef& passport = StoredTable(QStringLiteral("section_passport"));
    const QString key = QStringLiteral("IdSection");
    TViewMaker v(QStringLiteral("kanal_sections"), QStringLiteral("Id"));
    v.Column(QStringLiteral("Id"), TValueType::Int32, QStringLiteral("r.Id"));
    v.Column(QStringLiteral("IdObject"), TValueType::Int32, QStringLiteral("r.IdObject"));
    for (const QString& end : {QStringLiteral("Nusel"), QStringLiteral("Kusel")})
        v.Column(end, TValueType::Int32, QStringLiteral("r.U") + end,
            QStringLiteral("UPDATE scheme_rows SET U%1 = NEW.%1 WHERE Id = NEW.Id AND Tip = 20;").arg(end));
    v.Column(QStringLiteral("Dlina"), TValueType::Double, QStringLiteral("COALESCE(s.DlinaP, 0)"),
        v.Into(QStringLiteral("section_params"), key, QStringLiteral("DlinaP = NEW.Dlina")));
    for (const char* n : {"Street", "Prokladka", "Visota", "Glubina", "Shirina", "Rasstoyanie", "Veter", "DopInfo"}) {
        const TColumnDef* d = passport.Column(QString::fromLatin1(n));
        v.Column(d->Name, d->Type, OrDefault(QStringLiteral("d"), *d),
            v.Into(passport.Name, key, QStringLiteral("%1 = NEW.%1").arg(d->Name)));
    }
    return v.Made(QStringLiteral("FROM scheme_rows r LEFT JOIN section_params s ON s.IdSection = r.Id LEFT JOIN "
                                 "section_passport d ON d.IdSection = r.Id WHERE r.Tip = 20"));
}

} // namespace

const QList<TViewDef>& SchemaViews()
{
    static const QList<TViewDef> views = {PipeSections(), PipePassports(), KanalSections()};
    return views;
}

bool IsView(const QString& name)
{
    for (const TViewDef& v : SchemaViews())
        if (v.Table.Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const TColumnDef* TTableDef::Column(const QString& name) const
{
    for (const TColumnDef& c : Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QStringList TTableDef::ColumnNames() const
{
    QStringList r;
    for (const TColumnDef& c : Columns)
        r.append(c.Name);
    return r;
}

const QList<TTableDef>& SchemaTables()
{
    static const QList<TTableDef> tables = MakeTables();
    return tables;
}

const TTableDef* FindTable(const QString& name)
{
    for (const TTableDef& t : SchemaTables())
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    for (const TViewDef& v : SchemaViews())
        if (v.Table.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &v.Table;
    return nullptr;
}

QString SqlTypeOf(TValueType t)
{
    switch (t) {
    case T::WideString:
    case T::Dispatch:
        return QStringLiteral("TEXT");
    case T::Single:
    case T::Double:
        return QStringLiteral("REAL");
    case T::Bytes:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("INTEGER"); // integers, booleans, bytes, dates (ms since 1970 UTC)
    }
}

QList<TFieldDef> TableFields(const QString& table, const QStringList& columns, const QStringList& keys)
{
    const TTableDef* t = FindTable(table);
    if (!t)
        throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
    QList<TFieldDef> r;
    for (const QString& name : columns) {
        const TColumnDef* c = t->Column(name);
        if (!c)
            throw EStorageError(QStringLiteral("Нет поля %1 в таблице %2").arg(name, table));
        r.append({c->Name, c->Type, c->Size, keys.contains(c->Name, Qt::CaseInsensitive)});
    }
    return r;
}

QList<TFieldDef> AllTableFields(const QString& table, const QStringList& keys)
{
    const TTableDef* t = FindTable(table);
    if (!t)
        throw EStorageError(QStringLiteral("Нет таблицы %1").arg(table));
    return TableFields(table, t->ColumnNames(), keys);
}

QString QuoteIdent(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString ColumnList(const QList<TFieldDef>& fields, const QString& alias)
{
    QStringList cols;
    for (const TFieldDef& f : fields)
        cols.append(alias.isEmpty() ? QuoteIdent(f.Name) : alias + QLatin1Char('.') + QuoteIdent(f.Name));
    return cols.join(QStringLiteral(", "));
}

QString ColumnListWithout(const QList<TFieldDef>& fields, const QString& left)
{
    QStringList cols;
    for (const TFieldDef& f : fields)
        if (f.Name.compare(left, Qt::CaseInsensitive) != 0)
            cols.append(QuoteIdent(f.Name));
    return cols.join(QStringLiteral(", "));
}
