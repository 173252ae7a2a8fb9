#include "Demo.h"

#include "handlers/CalcShared.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/KindsInStep.h"
#include "storage/Schema.h"
#include "storage/SourceKinds.h"
#include "storage/Storage.h"

#include "calc/FlowSolver.h"
#include "calc/HeatNetwork.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QSet>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int kAdminRole = 1;
constexpr int kViewerRole = 2;

// Rules the client asks for; the administrator has full access to each, the
// viewer reads.
const char* const kRules[] = {
    "fn_Edit",
    "TempRezhim",
    "Layers",
    "Dat_Obj_Edit",
    "Dat_Obj_Versions",
    "Dat_Obj_Del",
    "Dat_Obj_New",
    "Dat_Obj_Acc",
    "Dat_Kont_New",
    "Dat_Kont_Del",
    "Dat_Kont_Edit",
    "Dat_Kont_New_Acc",
    "Dat_Potr_Caption",
    // The sections of the consumer passport.
    "Dat_Potr_VvodInfo",
    "Dat_Potr_Systems",
    "Dat_Potr_ZSO",
    "Dat_Potr_GVSpar",
    "Dat_Potr_DopInfo",
    // The systems whose throttle devices the result tables list.
    "Dat_Potr_GVSposlZSO",
    "Dat_Potr_GVS2stup",
    "Dat_Potr_Vvv",
    "Dat_Potr_Vnv",
    "Dat_Elems_GroupRed",
    // The pages of the group operations window.
    "Dat_Elems_GroupMove",
    "Dat_Elems_GroupScale",
    "Dat_Elems_GroupToKontur",
    "Dat_Elems_GroupToNetwork",
    "Dat_Elems_GroupColor",
    "Dat_Elems_GroupDelete",
    "Ish_Import_Excel",
    "Spravochnik_Diams",
    "Spravochnik_Streets",
    "Spravochnik_Elevators",
    "Spravochnik_Prin",
    "Spravochnik_Nazn",
    "Spravochnik_Otvet",
    "Spravochnik_Armat",
    "Spravochnik_Isolation",
    "Spravochnik_NormTempTepl",
    "Spravochnik_NormTeplPoteri",
    "Spravochnik_TeploPribor",
    "Spravochnik_Plotnost",
    "Spravochnik_SARZ",
    "Spravochnik_Periods",
    "Spravochnik_Schet",
    "Spravochnik_TKTypes",
    "Spravochnik_Networks",
    // The sections of the element passports.
    "Dat_TK_Cap",
    "Dat_TK_Params",
    "Dat_TK_DopInfo",
    "Dat_Reg_Cap",
    "Dat_Reg_DopInfo",
    "Dat_Reg_Napor",
    "Dat_Shaiba_Cap",
    "Dat_Shaiba_Techn",
    "Dat_Shaiba_DopInfo",
    "Dat_Schetchik_Cap",
    "Dat_Schetchik_Tehn",
    "Dat_Schetchik_DopInfo",
    "Dat_HydroKolodec_Main",
    "Dat_PNS_Cap",
    "Dat_PNS_Tehn",
    "Dat_PNS_DopInfo",
    "Dat_ReservClear_Main",
    "Dat_DrKolodec_Cap",
    "Dat_DrKolodec_Tehn",
    "Dat_DrKolodec_DopInfo",
    "Dat_DrainClear_Cap",
    "Dat_DrainClear_Params",
    "Dat_DrainClear_DopInfo",
    "Dat_CTP_Napor",
    // The sections of the CTP passport and its systems panel.
    "Dat_CTP_Cap",
    "Dat_CTP_DopInfo",
    "Dat_CTP_Vodop",
    "Dat_VedomirIstok",
    "Dat_Potr_Vvv",
    "Dat_Potr_Vnv",
    "Dat_Potr_GVSdros",
    "Dat_Potr_GVSposlZSO",
    "Dat_Potr_GVS2stup",
    "Dat_Potr_DopInfo",
    "Dat_Potr_GVS2stup_Drossel",
    "Dat_Potr_GVS2stup_Sopr",
    "Dat_Potr_GVS2stup_Teplo",
    "Dat_Potr_GVSdros_Drossel",
    "Dat_Potr_GVSdros_Rashod",
    "Dat_Potr_GVSdros_Sopr",
    "Dat_Potr_GVSdros_Teplo",
    "Dat_Potr_GVSpar_Drossel",
    "Dat_Potr_GVSpar_Sopr",
    "Dat_Potr_GVSpar_Teplo",
    "Dat_Potr_GVSposlZSO_Drossel",
    "Dat_Potr_GVSposlZSO_Sopr",
    "Dat_Potr_GVSposlZSO_Teplo",
    "Dat_Potr_NZSO_NDrossel",
    "Dat_Potr_NZSO_Nagr_ES",
    "Dat_Potr_NZSO_Sopr",
    "Dat_Potr_NZSO_Teplo",
    "Dat_Potr_Vnv_Drossel",
    "Dat_Potr_Vnv_Sopr",
    "Dat_Potr_Vnv_Teplo",
    "Dat_Potr_VvodInfo",
    "Dat_Potr_Vvv_Drossel",
    "Dat_Potr_Vvv_Sopr",
    "Dat_Potr_Vvv_Teplo",
    "Dat_Potr_ZSO_Drossel",
    "Dat_Potr_ZSO_Nagr_ES",
    "Dat_Potr_ZSO_Sopr",
    "Dat_Potr_ZSO_Teplo",
    "Dat_TK_Datas",
    "Dat_Uch_DopInfo",
    "Dat_Uch_DrainParams",
    "Dat_Uch_HydroParams",
    "Dat_Uch_Prokl",
    "Dat_Uch_Zad",
    "Dat_Uch_UselName",
    "Dat_Uch_Avar",
    "Dat_Uch_SKMS",
    "Uch_Dat_Reg",
    "Uch_Dat_Poteri",
    "Dat_Zad_DopInfo",
    "Dat_Zad_Techn",
    "TempRezhim",
    "Dat_TK_Armat",
    "Dat_TK_Schem",
    "Dat_Zad_Cap",
    // The sections of the boiler house passport.
    "Kot_Dat_Tehn",
    "Kot_Dat_DopInfo",
    "Kot_Dat_Nas",
    "Kot_Dat_Kotlu",
    "Kot_Dat_Ras",
    // The images of every passport and the water consumer's and wastewater building's passports.
    "Dat_Images",
    "Dat_PotrHydro_Caption",
    "Dat_PotrHydro_Main",
    "Dat_PotrHydro_Nasos",
    "Dat_PotrHydro_DopInfo",
};

void AddRole(TStorage& db, int id, const QString& caption)
{
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO roles (Id, Caption) VALUES (?, ?)"), {id, caption});
}

// ---- Generated towns

// The normative heat-loss tables of the four laying kinds, one-pipe, for lines laid from 1959
// on and working all year: the loss of a metre of pipe per hour at the mean coolant
// temperature, k(d) · (t − surroundings) with k growing with the diameter (0.2 W/(m·K) plus
// 1.05 per metre of diameter), by kind a little above (channel-less, overhead: wetter soil,
// wind) or below (indoors) the channel laying, in kcal/(m·h).
void AddNormLossTables(TStorage& db)
{
    const struct
    {
        int Kind;
        const char* Cap;
        double Surroundings;
        double Factor;
    } kinds[] = {{0, "Канальная прокладка", 5, 1.0}, {1, "Бесканальная прокладка", 5, 1.15},
        {2, "Надземная прокладка", 3, 1.3}, {3, "Прокладка в помещениях", 18, 0.9}};
    const double diams[] = {25, 50, 80, 100, 150, 200, 250, 300, 400, 500, 600, 700, 800, 900, 1000, 1200, 1400};
    const double temps[] = {50, 65, 90, 110, 130, 150};
    const QString table = QStringLiteral("INSERT OR IGNORE INTO norm_loss_tables (Id, Cap, TipProkl, GodMin, GodMax, "
                                         "KolChasovMin, KolChasovMax, TemperOkrSreda, TipTemper, TipTable, TipPoteri) "
                                         "VALUES (?, ?, ?, 1959, 2100, 0, 8760, ?, 0, 0, 1)");
    const QString row = QStringLiteral(
        "INSERT OR IGNORE INTO norm_loss_rows (Id, IdTable, Diam, DiamVn, Temp, Poteri) VALUES (?, ?, ?, ?, ?, ?)");
    constexpr double kKcalPerW = 0.8598;
    int id = 0;
    for (const auto& k : kinds) {
        const int t = k.Kind + 1;
        db.Exec(table, {t, QString::fromUtf8(k.Cap), k.Kind, k.Surroundings});
        for (double d : diams)
            for (double temp : temps) {
                const double q = (0.2 + 1.05 * d / 1000) * (temp - k.Surroundings) * k.Factor * kKcalPerW;
                db.Exec(row, {++id, t, d, d, temp, std::round(q * 10) / 10});
            }
    }
}

// The periods of the year of a town in the middle of the country, the active group of the
// normative temperatures: the heating season from October to April, the networks tested in June
// after it and filled in September before the next one, July shortened by the yearly repair; the
// year's record sums the hours and leaves its temperatures 0, to be averaged over the months.
void AddNormPeriods(TStorage& db)
{
    const struct
    {
        int Month;
        double Air, Ground, Cold;
        int Hours;
        bool Otop, Zap, Isp;
    } months[] = {{1, -7.8, 2.0, 5, 744, true, false, false}, {2, -7.1, 1.5, 5, 672, true, false, false},
        {3, -1.3, 1.5, 5, 744, true, false, false}, {4, 6.4, 3.0, 5, 720, true, false, false},
        {5, 13.0, 7.0, 10, 744, false, false, false}, {6, 16.9, 11.0, 15, 720, false, false, true},
        {7, 18.7, 14.0, 15, 336, false, false, false}, {8, 16.8, 15.0, 15, 744, false, false, false},
        {9, 11.1, 13.0, 10, 720, false, true, false}, {10, 5.2, 10.0, 5, 744, true, false, false},
        {11, -1.1, 6.0, 5, 720, true, false, false}, {12, -5.6, 3.5, 5, 744, true, false, false}};
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO norm_temp_groups (Id, IsActive, Caption, Prim) VALUES "
                           "(1, 1, 'Демоград, норматив', 'СНиП 23-01')"));
    const QString row = QStringLiteral(
        "INSERT OR IGNORE INTO norm_temp_periods (Id, IdGroup, Month, Period, SredneGod, Temp_Grunt, Temp_Voz, "
        "TempHolodVoda, KolChasov, IsOtop, Zapolnenie, Ispitanie) VALUES (?, 1, ?, '', ?, ?, ?, ?, ?, ?, ?, ?)");
    int hours = 0;
    for (const auto& m : months) {
        db.Exec(row, {m.Month, m.Month, 0, m.Ground, m.Air, m.Cold, m.Hours, int(m.Otop), int(m.Zap), int(m.Isp)});
        hours += m.Hours;
    }
    db.Exec(row, {13, 13, 1, 0.0, 0.0, 0.0, hours, 0, 0, 0});

    // The water temperatures of these periods for every network kind at the design return of
    // 70 °C under the regimes 95 to 150 °C: in the heating season the quality schedule at the
    // month's mean air (design outdoor −25 °C, indoor 18 °C) with the hot-water cut at 70 °C,
    // outside it the hot-water regime 70/40 °C; the year's record the hour-weighted mean.
    constexpr double kReturn = 70, kIndoor = 18, kSummerSupply = 70, kSummerReturn = 40;
    const auto water = [&](double air, bool otop, double regime) -> std::pair<double, double> {
        if (!otop)
            return {kSummerSupply, kSummerReturn};
        calc::TSchedule sch;
        sch.Tnvoz = -25;
        sch.Tvvoz = kIndoor;
        sch.T1 = regime;
        sch.T2 = kReturn;
        sch.LowCut = kSummerSupply;
        const double share = sch.Share(air, kIndoor);
        return {sch.Supply(air), std::max(kSummerReturn, kIndoor + (kReturn - kIndoor) * share)};
    };
    const QString temp = QStringLiteral("INSERT OR IGNORE INTO norm_water_temps (Id, IdPurpose, IdPeriod, Rezhim, "
                                        "IdTabPipe, Rezhim_Pod, Rezhim_Obr, Temp_Pod, Temp_Obr) VALUES (?, ?, ?, ?, ?, "
                                        "?, '70', ?, ?)");
    const double regimes[] = {95, 105, 115, 130, 150};
    int id = 0;
    for (int purpose = 1; purpose <= 3; ++purpose)
        for (int r = 0; r < int(std::size(regimes)); ++r) {
            double yearP = 0, yearO = 0;
            for (const auto& m : months) {
                const auto [p, o] = water(m.Air, m.Otop, regimes[r]);
                db.Exec(temp, {++id, purpose, m.Month, r + 1, purpose, QString::number(regimes[r]), p, o});
                yearP += p * m.Hours;
                yearO += o * m.Hours;
            }
            db.Exec(
                temp, {++id, purpose, 13, r + 1, purpose, QString::number(regimes[r]), yearP / hours, yearO / hours});
        }
}

// Directories the towns refer to.
void AddDirectories(TStorage& db)
{
    AddNormLossTables(db);
    AddNormPeriods(db);
    const QString city = QStringLiteral("INSERT OR IGNORE INTO cities (Id, Caption) VALUES (?, ?)");
    db.Exec(city, {1, QStringLiteral("Демоград")});
    db.Exec(city, {2, QStringLiteral("пос. Северный")});
    const QString net =
        QStringLiteral("INSERT OR IGNORE INTO network_types (Id, Caption, IdBase, Sign) VALUES (?, ?, ?, ?)");
    db.Exec(net, {1, QStringLiteral("Отопление"), 0, QStringLiteral("Т")});
    db.Exec(net, {2, QStringLiteral("ГВС"), 1, QStringLiteral("Г")});
    db.Exec(net, {3, QStringLiteral("Водопровод"), 2, QStringLiteral("В")});
    db.Exec(net, {4, QStringLiteral("Канализация"), 3, QStringLiteral("К")});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO network_type_params (Id, PTemp, OTemp, TempVoz, TempHV, TempGrunt) "
                           "VALUES (1, 150, 70, -25, 5, 5)"));
    const QString isol = QStringLiteral("INSERT OR IGNORE INTO isolations (Id, Koef, K_325, Cap) VALUES (?, ?, ?, ?)");
    db.Exec(isol, {1, 0.05, 0.06, QStringLiteral("Минеральная вата")});
    db.Exec(isol, {2, 0.035, 0.04, QStringLiteral("Пенополиуретан")});
    const QString mater = QStringLiteral("INSERT OR IGNORE INTO pipe_materials (Id, Caption) VALUES (?, ?)");
    db.Exec(mater, {1, QStringLiteral("Сталь")});
    db.Exec(mater, {2, QStringLiteral("Полиэтилен")});
    // Steel pipes by nominal diameter with their inner and outer diameters and walls; polyethylene
    // by outer diameter.
    const QString diam = QStringLiteral(
        "INSERT OR IGNORE INTO pipe_diameters (Id, IdMater, DiamV, DiamU, DiamN, Stenka) VALUES (?, ?, ?, ?, ?, ?)");
    const struct
    {
        int Mater, V, U, N;
        double Wall;
    } diameters[] = {{1, 33, 32, 38, 2.5}, {1, 51, 50, 57, 3.0}, {1, 70, 65, 76, 3.0}, {1, 82, 80, 89, 3.5},
        {1, 100, 100, 108, 4.0}, {1, 125, 125, 133, 4.0}, {1, 150, 150, 159, 4.5}, {1, 207, 200, 219, 6.0},
        {2, 51, 50, 63, 5.8}, {2, 66, 65, 75, 4.5}, {2, 90, 80, 110, 10.0}};
    int diamId = 0;
    for (const auto& d : diameters)
        db.Exec(diam, {++diamId, d.Mater, d.V, d.U, d.N, d.Wall});
    const QString tip = QStringLiteral("INSERT OR IGNORE INTO tips (Id, TipInfo) VALUES (?, ?)");
    db.Exec(tip, {1, QStringLiteral("Колесо мыши меняет масштаб схемы вокруг курсора.")});
    db.Exec(tip, {2, QStringLiteral("Ctrl+E переключает режимы Инфо и Редактор.")});
    db.Exec(tip, {3, QStringLiteral("Двойной щелчок по панели активного источника показывает его на схеме.")});
    const QString koef = QStringLiteral("INSERT OR IGNORE INTO teplo_koef (Id, IdObject, Caption) VALUES (?, 0, ?)");
    db.Exec(koef, {1, QStringLiteral("Рабочие дни")});
    db.Exec(koef, {2, QStringLiteral("Выходные дни")});
}

constexpr int kHeat = 1;
constexpr int kHotWater = 2;
constexpr double kWaterHead = 60; // m above the ground that the pumping stations keep
// The water in the clean-water reservoir stands this high above its ground; its pumping station
// lifts it to about kWaterHead at the district's flow.
constexpr double kReservoirLevel = 4;

// Main streets, one to a district, with the heat main in each.
const char* const kStreets[] = {"Садовая", "Заводская", "Центральная", "Советская", "Октябрьская", "Первомайская",
    "Ленина", "Комсомольская", "Победы", "Вокзальная"};

// Standard pipe sizes: inner, nominal, outer diameter, mm.
const double kSizes[][3] = {
    {309, 300, 325}, {259, 250, 273}, {207, 200, 219}, {150, 150, 159}, {100, 100, 108}, {82, 80, 89}, {51, 50, 57}};
constexpr int kSizeCount = sizeof(kSizes) / sizeof(kSizes[0]);
// The heat mains' sizes, from the boiler house on.
const double kMainSizes[][3] = {{408, 400, 426}, {309, 300, 325}, {259, 250, 273}};

// One scheme row to write; points are absolute scheme coordinates.
struct TRowSpec
{
    int Tip = 0;
    QList<QPointF> Points; // none: a point object at Xo, Yo
    double Xo = 0, Yo = 0;
    bool Anchored = false; // labels: the first point is the origin (never re-based)
    double Xcap = 0, Ycap = 0;
    QString Cod;
    int Vid = 0;
    int Kontur = -1;
    int Network = 0;
    int ZBuf = 100000;
    int Nusel = 0, Kusel = 0, UNusel = 0, UKusel = 0;
    QString Structure, VvodNumber, Block, Number, ShortCap, Cap, AbonNumber;
    QString TkSign;
    int TkColor = 0, TkGeom = 0, TkSize = 0;
};

double Length(const QList<QPointF>& pts)
{
    double l = 0;
    for (int i = 1; i < pts.size(); ++i)
        l += std::hypot(pts[i].x() - pts[i - 1].x(), pts[i].y() - pts[i - 1].y());
    return l;
}

QList<QPointF> Rect(double x, double y, double w, double h)
{
    return {QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)};
}

// The vertex list of a scheme row: single-precision X, Y pairs relative to the origin.
QByteArray PackXY(const QList<QPointF>& points, double xo, double yo)
{
    QByteArray blob;
    blob.reserve(8 * points.size());
    for (const QPointF& p : points)
        for (const float v : {static_cast<float>(p.x() - xo), static_cast<float>(p.y() - yo)}) {
            quint32 bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            const quint32 le = qToLittleEndian(bits);
            blob.append(reinterpret_cast<const char*>(&le), sizeof le);
        }
    return blob;
}

class TTownBuilder
{
public:
    TTownBuilder(TStorage& db, int model, int budget)
        : fModel(model),
          fBudget(budget),
          fRng(20240611u + static_cast<unsigned>(budget)),
          fRow(db,
              QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, Xcap, Ycap, Cod, Vid, "
                             "IdKontur, IdNetwork, "
                             "zBuf, Nusel, Kusel, UNusel, UKusel, Structure, VvodNumber, Block, Number, ShortCap, Cap, "
                             "AbonNumber, "
                             "TkSign, TkColor, TkGeom, TkSize) VALUES (?, ?, ?, ?, ?, ?, ?, ?, COALESCE(?, ''), ?, ?, "
                             "?, ?, ?, ?, ?, ?, "
                             // an empty text may bind as NULL
                             "COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), "
                             "COALESCE(?, ''), "
                             "COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?)")),
          fSection(db,
              QStringLiteral(
                  "INSERT INTO section_params (IdSection, DiamV_P, DiamV_O, DiamU_P, DiamU_O, DiamN_P, "
                  "DiamN_O, DlinaP, DlinaO, RashodP, RashodO, DataRem) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          fValve(db,
              QStringLiteral(
                  "INSERT INTO valve_params (IdValve, IdTKam, Pod, Obr, StepP, StepO) VALUES (?, ?, 1, 1, ?, ?)")),
          fKanalPipe(db, QStringLiteral("INSERT INTO kanal_pipes (IdKanal, IdPipe) VALUES (?, ?)")),
          fText(db,
              QStringLiteral("INSERT INTO texts (IdObject, X, Y, X0, Y0, X1, Y1, X2, Y2, X3, Y3, Cap, FontName, "
                             "FontHeight, FontColor, FontBold, IdNetwork) VALUES (?, ?, ?, 0, 0, ?, 0, ?, ?, 0, ?, ?, "
                             "'Arial', ?, 0, ?, 0)")),
          fKontur(
              db, QStringLiteral("INSERT INTO konturs (IdObject, IdFrom, Caption, AccessScope) VALUES (?, ?, ?, 2)"))
    {}

    int Budget() const { return fBudget; }
    int Rand(int n) { return static_cast<int>(fRng() % static_cast<unsigned>(n)); }

    int Kontur(int parent, const QString& caption) { return fKontur.RunInsert({fModel, parent, caption}); }

    // An element counted against the budget (labels are not); 0 when it is spent.
    int Element(const TRowSpec& r)
    {
        if (fBudget <= 0)
            return 0;
        --fBudget;
        return Write(r);
    }
    int Label(const TRowSpec& r) { return Write(r); }

    void Section(int id, int size, double length, int year)
    {
        if (id <= 0)
            return;
        const double* d = kSizes[std::clamp(size, 0, kSizeCount - 1)];
        const double flow = 5 + Rand(1200) / 10.0;
        fSection.Run({id, d[0], d[0], d[1], d[1], d[2], d[2], length, length, flow, flow, QString::number(year)});
    }
    void Valve(int id, int chamber, bool closed) { fValve.Run({id, chamber, closed ? 1.0 : 0.0, 0.0}); }
    void KanalPipe(int kanal, int pipe)
    {
        if (kanal > 0 && pipe > 0)
            fKanalPipe.Run({kanal, pipe});
    }
    void Text(double x, double y, const QString& cap, int height, bool bold)
    {
        const double w = cap.size() * height * 0.6 + 2;
        fText.Run({fModel, x, y, w, w, height, height, cap, height, bold ? 1 : 0});
    }

private:
    int Write(const TRowSpec& r)
    {
        double xo = r.Xo, yo = r.Yo;
        QByteArray blob;
        if (!r.Points.isEmpty()) {
            if (r.Anchored) {
                xo = r.Points.first().x();
                yo = r.Points.first().y();
            } else {
                xo = r.Points.first().x();
                yo = r.Points.first().y();
                for (const QPointF& p : r.Points) {
                    xo = std::min(xo, p.x());
                    yo = std::min(yo, p.y());
                }
            }
            blob = PackXY(r.Points, xo, yo);
        }
        return fRow.RunInsert({fModel, r.Tip, xo, yo, r.Points.isEmpty() ? QVariant() : QVariant(blob),
            static_cast<int>(r.Points.size()), r.Xcap, r.Ycap, r.Cod, r.Vid, r.Kontur, r.Network, r.ZBuf, r.Nusel,
            r.Kusel, r.UNusel, r.UKusel, r.Structure, r.VvodNumber, r.Block, r.Number, r.ShortCap, r.Cap, r.AbonNumber,
            r.TkSign, r.TkColor, r.TkGeom, r.TkSize});
    }

    int fModel;
    int fBudget;
    std::mt19937 fRng; // its sequence is fixed by the standard: the same town on every platform
    TReusedStatement fRow, fSection, fValve, fKanalPipe, fText, fKontur;
};

// Drawing orders: areas under lines under point objects under labels.
constexpr int kZArea = 1000, kZChannel = 1500, kZPipe = 2000, kZPoint = 3000, kZLabel = 4000;

// Scheme codes of the water and wastewater objects.
constexpr int kTipWaterWell = 15; // a water-supply well
constexpr int kPlainWell = 1; // its kinds ("Vid"): a well, one with a fire hydrant
constexpr int kWellWithHydrant = 2;
constexpr int kTipDrainWell = 101;
constexpr int kColdWater = 3;
constexpr int kDrain = 4;
// The wastewater main is 200 mm from end to end: at its fall it carries every house of a
// district part full.
constexpr int kDrainMainSize = 2;
// Chambers stand on every line and belong to no network.
constexpr int kNoNetwork = 0;

// The plan of a town: districts one under another, each along its street with
// the heat main in it; cross streets every kBlockW with the branches to the
// houses, north and south of the main street.
constexpr double kBlockW = 360; // between two cross streets
constexpr double kBand = 760; // height of a district
constexpr double kFirstStreet = 380;
constexpr double kFirstCross = 400;
constexpr double kNodeStep = 64; // between two houses along a branch
constexpr int kNodesPerBranch = 5; // two houses at each
constexpr double kHouseW = 64, kHouseH = 28, kHouseGap = 30;

const char* const kCrossStreets[] = {"Лесная", "Школьная", "Молодёжная", "Полевая", "Набережная", "Мира", "Гагарина",
    "Пушкина", "Кирова", "Строителей", "Луговая", "Южная", "Северная", "Парковая", "Солнечная", "Речная"};
constexpr int kCrossCount = sizeof(kCrossStreets) / sizeof(kCrossStreets[0]);
constexpr int kStreetCount = sizeof(kStreets) / sizeof(kStreets[0]);

QString CrossStreet(int c)
{
    if (c < kCrossCount)
        return QString::fromUtf8(kCrossStreets[c]);
    return QStringLiteral("%1-я линия").arg(c + 1);
}

QString MainStreet(int d)
{
    if (d < kStreetCount)
        return QString::fromUtf8(kStreets[d]);
    return QStringLiteral("%1-й проезд").arg(d + 1);
}

QString DistrictCaption(int d)
{
    return QStringLiteral("Район %1").arg(d + 1);
}

// Elements a block (a cross street's piece of a district) takes, about: the main's
// section with its valve, chamber, hot-water pipe and channel, two branches with their
// houses, and the water and wastewater mains.
constexpr int kPerBlock = 6 + 2 * kNodesPerBranch * 6 + 4;

// Columns of blocks in a district, so that a town of that many elements is about square.
int BlockColumns(int elements)
{
    const double blocks = std::max(1.0, static_cast<double>(elements) / kPerBlock);
    return std::max(1, static_cast<int>(std::lround(std::sqrt(blocks * kBand / kBlockW))));
}

class TDistrictBuilder
{
public:
    TDistrictBuilder(TTownBuilder& b, int district, int columns)
        : fB(b), fD(district), fCols(columns), fY(kFirstStreet + district * kBand), fStreet(MainStreet(district))
    {}

    void Build()
    {
        fKontur = fB.Kontur(0, DistrictCaption(fD));
        fRenewal = fB.Kontur(fKontur, QStringLiteral("Район %1: квартал реконструкции").arg(fD + 1));
        fNewBuild = fB.Kontur(fKontur, QStringLiteral("Район %1: квартал новой застройки").arg(fD + 1));
        fB.Text(40, fY - 150, QStringLiteral("Район %1, ул. %2").arg(fD + 1).arg(fStreet), 14, true);

        int prev = Area(
            SchemTip::Kotel, 1, Rect(40, fY - 50, 120, 100), QStringLiteral("Котельная №%1").arg(fD + 1), -20, kHeat);
        QPointF from(160, fY);
        for (int c = 0; c < fCols && fB.Budget() > 0; ++c) {
            const QPointF chamber(kFirstCross + c * kBlockW, fY);
            prev = Main(c, prev, from, chamber);
            from = chamber;
            if (prev <= 0)
                return;
            fB.Text(chamber.x() - 36, fY - kNodesPerBranch * kNodeStep - 46,
                QStringLiteral("ул. %1").arg(CrossStreet(c)), 11, false);
            Branch(c, prev, -1, fKontur);
            // The south side of the last two cross streets is planned apart, as quarters of their own.
            Branch(c, prev, +1, c == fCols - 1 ? fNewBuild : c == fCols - 2 ? fRenewal : fKontur);
            if (c % 3 == 1)
                Ctp(c, prev);
        }
        WaterMain();
        DrainMain();
    }

private:
    // The heat main from the previous chamber (or the boiler house) to this
    // junction's chamber: a valve before the chamber, the hot-water pipe beside it,
    // both in one channel section; labels on the main and the channel. The chamber's id.
    int Main(int c, int prev, QPointF from, QPointF chamber)
    {
        const int kam = Chamber(c, chamber);

        const QPointF valveAt(chamber.x() - 40, chamber.y());
        TRowSpec zd =
            Point(SchemTip::Zadvizhka, valveAt, QStringLiteral("З-%1-%2").arg(fD + 1).arg(c + 1), fKontur, kHeat);
        // The client's valve outline (two triangles touching at the centre, 9 units a side) on
        // the pipe's joint, in whole units as the client keeps a vertex.
        zd.Points = {
            valveAt + QPointF(-4, -4), valveAt + QPointF(-4, 5), valveAt + QPointF(5, -4), valveAt + QPointF(5, 5)};
        const int valve = fB.Element(zd);
        // The valve before the last chamber of every second district is shut on the supply line:
        // the new quarter behind it is not yet connected. A valve shut further up would leave a
        // whole district cold.
        fB.Rand(10); // drawn still, so that the rest of the town stays as it was
        if (valve > 0 && kam > 0)
            fB.Valve(valve, kam, c == fCols - 1 && fD % 2 == 1);

        const int size = std::min(c / 2, kSizeCount - 3);
        const int year = 1975 + fB.Rand(48);
        const int main = Pipe({from, valveAt}, prev, valve, kHeat, size, year);
        Pipe({valveAt, chamber}, -valve, kam, kHeat, size, year); // from the valve's outlet
        const int hot = Pipe({from + QPointF(0, 10), chamber + QPointF(0, 10)}, prev, kam, kHotWater, size + 2, year);

        int kanal = 0;
        if (prev > 0 && kam > 0) {
            TRowSpec k;
            k.Tip = SchemTip::Kanal;
            k.Points = {from + QPointF(0, 5), chamber + QPointF(0, 5)};
            k.Kontur = fKontur;
            k.ZBuf = kZChannel;
            k.UNusel = prev;
            k.UKusel = kam;
            kanal = fB.Element(k);
            if (kanal > 0) {
                fB.Section(kanal, size, Length({from, chamber}), year);
                fB.KanalPipe(kanal, main);
                fB.KanalPipe(kanal, hot);
            }
        }
        const QPointF mid((from.x() + chamber.x()) / 2, chamber.y());
        MainLabel(main, mid);
        if (kanal > 0) {
            TRowSpec l;
            l.Tip = SchemTip::UchLab;
            l.Anchored = true;
            l.Points = {mid + QPointF(30, 5), mid + QPointF(50, 40)};
            l.Cod = QString::number(kanal);
            l.Kontur = fKontur;
            l.ZBuf = kZLabel;
            fB.Label(l);
        }
        return kam;
    }

    // A branch along the cross street from the main's chamber, north (dir -1) or
    // south (+1): nodes with a house on each side of the street, each house fed by
    // its own service pipe. Houses are numbered along the street, odd on the west side;
    // the corner houses at the main street face it and carry its address, numbered from the
    // boiler house on, odd on its north side.
    void Branch(int c, int kam, int dir, int kontur)
    {
        const double x = kFirstCross + c * kBlockW;
        int prev = kam;
        QPointF at(x, fY);
        for (int j = 1; j <= kNodesPerBranch && fB.Budget() > 0; ++j) {
            const QPointF node(x, fY + dir * j * kNodeStep);
            const int id = fB.Element(Point(SchemTip::Usel, node, QString(), kontur, kHeat));
            Pipe({at, node}, prev, id, kHeat, j < 3 ? 4 : 5, 1970 + fB.Rand(50), kontur);
            // Along the cross street from the north end of the town.
            const int place = fD * 2 * kNodesPerBranch + (dir < 0 ? kNodesPerBranch - j : kNodesPerBranch + j - 1);
            const bool corner = j == 1;
            const QString street = corner ? fStreet : CrossStreet(c);
            const int west = corner ? 4 * c + (dir < 0 ? 1 : 2) : 2 * place + 1;
            House(street, west, QPointF(x - kHouseGap - kHouseW, node.y() - kHouseH / 2),
                {node, QPointF(x - kHouseGap, node.y())}, id, kontur);
            const int east = House(street, corner ? west + 2 : 2 * place + 2,
                QPointF(x + kHouseGap, node.y() - kHouseH / 2), {node, QPointF(x + kHouseGap, node.y())}, id, kontur);
            if (dir > 0 && j == 1 && east > 0)
                fDrainHouse.insert(c, east);
            prev = id;
            at = node;
        }
    }

protected:
    // The chamber of cross street (or quarter) c on the main; its id.
    int Chamber(int c, QPointF at)
    {
        TRowSpec tk = Point(SchemTip::TKam, at, QStringLiteral("ТК-%1-%2").arg(fD + 1).arg(c + 1), fKontur, kNoNetwork);
        tk.Xcap = 8;
        tk.Ycap = -34;
        tk.TkSign = QStringLiteral("ТК");
        tk.TkColor = 0xC0C0C0;
        tk.TkSize = 12;
        return fB.Element(tk);
    }

    // The label of the main's pipe (none without one) at the middle of its run.
    void MainLabel(int main, QPointF mid)
    {
        if (main <= 0)
            return;
        TRowSpec l;
        l.Tip = SchemTip::PipeLab;
        l.Anchored = true;
        l.Points = {mid + QPointF(-60, 0), mid + QPointF(-30, -24)};
        l.Cod = QString::number(main);
        l.Kontur = fKontur;
        l.Network = kHeat;
        l.ZBuf = kZLabel;
        fB.Label(l);
    }

    // The house's id, 0 when the town is complete; service: its pipe's points from its node.
    int House(const QString& street, int number, QPointF corner, const QList<QPointF>& service, int nodeId, int kontur,
        double width = kHouseW, double height = kHouseH)
    {
        if (fB.Budget() <= 0)
            return 0;
        TRowSpec h;
        h.Tip = SchemTip::Potreb;
        h.Points = Rect(corner.x(), corner.y(), width, height);
        h.Cod = QStringLiteral("%1, %2").arg(street).arg(number);
        h.Kontur = kontur;
        h.Network = kHeat;
        h.ZBuf = kZArea;
        h.ShortCap = QStringLiteral("ул. ") + street;
        h.Cap = QStringLiteral("улица ") + street;
        h.Number = QString::number(number);
        h.Block = number % 7 == 0 ? QStringLiteral("2") : QString();
        h.VvodNumber = QStringLiteral("1");
        h.AbonNumber = QString::number(100000 + fD * 10000 + number);
        const int house = fB.Element(h);
        Pipe(service, nodeId, house, kHeat, 6, 1970 + fB.Rand(50), kontur);
        return house;
    }

    // A CTP beside the junction, fed from the main's chamber.
    void Ctp(int c, int kam)
    {
        if (fB.Budget() < 2)
            return;
        const double x = kFirstCross + c * kBlockW;
        const int ctp = Area(SchemTip::CTP, 2, Rect(x + 110, fY + 40, 70, 44),
            QStringLiteral("ЦТП-%1-%2").arg(fD + 1).arg(c + 1), -16, kHeat);
        Pipe({QPointF(x, fY), QPointF(x + 14, fY + 22), QPointF(x + 145, fY + 22), QPointF(x + 145, fY + 40)}, kam, ctp,
            kHeat, 3, 1990 + fB.Rand(30));
    }

    // The cold-water main on the north side of the street: a pumping station at the
    // west end, a well at every cross street.
    void WaterMain()
    {
        if (fB.Budget() <= 0)
            return;
        int prev =
            Area(SchemTip::PNS, 3, Rect(60, fY - 120, 90, 50), QStringLiteral("ВНС-%1").arg(fD + 1), -16, kColdWater);
        QPointF from(150, fY - 95);
        for (int c = 0; c < fCols && fB.Budget() > 0; ++c) {
            const QPointF well(kFirstCross + c * kBlockW - 16, fY - 24);
            TRowSpec w =
                Point(kTipWaterWell, well, QStringLiteral("ВК-%1-%2").arg(fD + 1).arg(c + 1), fKontur, kColdWater);
            // A well of its kind list: every third has a fire hydrant.
            w.Vid = c % 3 == 1 ? kWellWithHydrant : kPlainWell;
            const int id = fB.Element(w);
            const QList<QPointF> pts =
                c == 0 ? QList<QPointF> {from, QPointF(from.x() + 40, well.y()), well} : QList<QPointF> {from, well};
            // 200 mm from the station, 150 mm for the far half: the houses of the street draw on it.
            Pipe(pts, prev, id, kColdWater, c < fCols / 2 ? 2 : 3, 1960 + fB.Rand(60));
            prev = id;
            from = well;
        }
    }

    // The wastewater main on the south side of the street, falling east to the
    // district's treatment plant.
    void DrainMain()
    {
        int prev = 0;
        QPointF from;
        for (int c = 0; c < fCols && fB.Budget() > 0; ++c) {
            const QPointF well(kFirstCross + c * kBlockW + 16, fY + 28);
            const int id = fB.Element(
                Point(kTipDrainWell, well, QStringLiteral("КК-%1-%2").arg(fD + 1).arg(c + 1), fKontur, kDrain));
            if (prev > 0)
                Pipe({from, well}, prev, id, kDrain, kDrainMainSize, 1960 + fB.Rand(60));
            // The first house south of the street drains into the well of its cross street.
            if (const int house = fDrainHouse.value(c); house > 0 && id > 0)
                Pipe({QPointF(well.x() + kHouseGap, fY + kNodeStep - kHouseH / 2), well}, house, id, kDrain, 6,
                    1960 + fB.Rand(60));
            prev = id;
            from = well;
        }
        if (prev <= 0 || fB.Budget() <= 0)
            return;
        const double x = kFirstCross + fCols * kBlockW;
        const int plant = Area(SchemTip::DrainClear, 1, Rect(x - 40, fY + 40, 110, 60),
            QStringLiteral("Очистные сооружения №%1").arg(fD + 1), -16, kDrain);
        Pipe({from, QPointF(x - 40, from.y())}, prev, plant, kDrain, 2, 1960 + fB.Rand(60));
    }

    // An area object of the district (a source, CTP, treatment plant), its caption above it.
    int Area(int tip, int vid, const QList<QPointF>& outline, const QString& cod, double ycap, int network)
    {
        TRowSpec r;
        r.Tip = tip;
        r.Vid = vid;
        r.Points = outline;
        r.Cod = cod;
        r.Ycap = ycap;
        r.Kontur = fKontur;
        r.Network = network;
        r.ZBuf = kZArea;
        return fB.Element(r);
    }

    // A point object (chamber, valve, node, well) at its place.
    static TRowSpec Point(int tip, QPointF at, const QString& cod, int kontur, int network)
    {
        TRowSpec r;
        r.Tip = tip;
        r.Xo = at.x();
        r.Yo = at.y();
        r.Cod = cod;
        r.Kontur = kontur;
        r.Network = network;
        r.ZBuf = kZPoint;
        return r;
    }

    // A pipe between two bound ends with its section data; its id (0 when the budget is spent).
    int Pipe(const QList<QPointF>& pts, int nusel, int kusel, int network, int size, int year, int kontur = 0)
    {
        if (fB.Budget() <= 0)
            return 0;
        TRowSpec p;
        p.Tip = SchemTip::Pipe;
        p.Points = pts;
        p.Kontur = kontur > 0 ? kontur : fKontur;
        p.Network = network;
        p.ZBuf = kZPipe;
        p.Nusel = nusel;
        p.Kusel = kusel;
        const int id = fB.Element(p);
        fB.Section(id, size, Length(pts), year);
        return id;
    }

    TTownBuilder& fB;
    int fD;
    int fCols;
    double fY;
    QString fStreet;
    int fKontur = 0;
    int fRenewal = 0;
    int fNewBuild = 0;
    QHash<int, int> fDrainHouse; // cross street -> the house that drains into its well
};

// The plan of a densely built town: districts one under another, each a row of quarters along
// its street with the heat main in it. A quarter's houses stand in rows behind its chamber, and
// each is fed by its own service pipe laid from that chamber along the quarter's west edge and
// then along the house's row, as the drawings of a built-up district show them: near a chamber
// the boxes of nearly every service pipe of its quarter meet.
constexpr int kDenseHouses = 185; // houses of a quarter
constexpr int kDenseColumns = 12; // houses in a row
constexpr double kDenseHouseW = 56, kDenseHouseH = 30;
constexpr double kDenseStepX = 78, kDenseStepY = 42; // between two houses
constexpr double kDenseQuarterW = 1040, kDenseBand = 800;
// Elements of a quarter: its chamber, the two heat pipes of the main to it, and the houses
// with their service pipes.
constexpr int kPerDenseQuarter = 3 + 2 * kDenseHouses;

class TDenseDistrictBuilder : public TDistrictBuilder
{
public:
    TDenseDistrictBuilder(TTownBuilder& b, int district, int quarters) : TDistrictBuilder(b, district, quarters)
    {
        fY = kFirstStreet + district * kDenseBand;
    }

    void Build()
    {
        fKontur = fB.Kontur(0, DistrictCaption(fD));
        fB.Text(40, fY - 150, QStringLiteral("Район %1, ул. %2").arg(fD + 1).arg(fStreet), 14, true);
        int prev = Area(
            SchemTip::Kotel, 1, Rect(40, fY - 50, 120, 100), QStringLiteral("Котельная №%1").arg(fD + 1), -20, kHeat);
        QPointF from(160, fY);
        for (int q = 0; q < fCols && fB.Budget() > 0; ++q) {
            const QPointF chamber(kFirstCross + q * kDenseQuarterW, fY);
            const int kam = Chamber(q, chamber);
            const int size = std::min(q / 2, kSizeCount - 3);
            const int year = 1975 + fB.Rand(48);
            const int main = Pipe({from, chamber}, prev, kam, kHeat, size, year);
            Pipe({from + QPointF(0, 10), chamber + QPointF(0, 10)}, prev, kam, kHotWater, size + 2, year);
            MainLabel(main, QPointF((from.x() + chamber.x()) / 2, fY));
            if (kam <= 0)
                return;
            const QString street = CrossStreet(q);
            fB.Text(chamber.x() + 60, fY - 30, QStringLiteral("ул. %1").arg(street), 11, false);
            for (int h = 0; h < kDenseHouses && fB.Budget() > 0; ++h) {
                const QPointF corner(
                    chamber.x() + 60 + (h % kDenseColumns) * kDenseStepX, fY + 40 + (h / kDenseColumns) * kDenseStepY);
                const double entryY = corner.y() + kDenseHouseH / 2;
                House(street, fD * kDenseHouses + h + 1, corner,
                    {chamber, QPointF(chamber.x() + 40, entryY), QPointF(corner.x(), entryY)}, kam, fKontur,
                    kDenseHouseW, kDenseHouseH);
            }
            prev = kam;
            from = chamber;
        }
    }
};

// Quarters in a dense district, so that a town of that many elements is about square.
int DenseQuarterColumns(int elements)
{
    const double quarters = std::max(1.0, static_cast<double>(elements) / kPerDenseQuarter);
    return std::max(1, static_cast<int>(std::lround(std::sqrt(quarters * kDenseBand / kDenseQuarterW))));
}

// The kind of a house (the "Nazn" directory) by its id, as a town's houses mix: three in four
// dwellings, one in ten a school, one in ten offices, one in twenty a hospital.
const QString kBuildingKind = QStringLiteral(
    "CASE (Id * 7) % 20 WHEN 0 THEN 3 WHEN 1 THEN 2 WHEN 2 THEN 2 WHEN 3 THEN 4 WHEN 4 THEN 4 ELSE 1 END");

// The classes of the elements and what the calculation reads beside its inputs: the heat-use
// systems of the houses and CTPs, the owners, purposes, laying codes and balance statuses with
// the colours of their directories, the sections' loss factors, and the regulators and pump
// stations marked as taking part in the calculation (a mark of the source data that no run
// computes).
void AddCalcClasses(TStorage& db, int model)
{
    const QString directory = QStringLiteral("INSERT INTO directories (Kind, Id, Cap, Color) VALUES (?, ?, ?, ?) "
                                             "ON CONFLICT(Kind, Id) DO UPDATE SET Color = excluded.Color");
    const struct
    {
        const char* Kind;
        int Id;
        const char* Cap;
        int Color;
    } classes[] = {{"Organiz", 1, "МУП \"Теплосеть\"", 0x2F6BD9}, {"Organiz", 2, "ООО \"Водоканал\"", 0xB48246},
        {"Organiz", 3, "ТСЖ \"Садовая\"", 0x57A23C}, {"Nazn", 1, "Жилой дом", 0x8CB4D2}, {"Nazn", 2, "Школа", 0x3CB4F0},
        {"Nazn", 3, "Больница", 0x5050DC}, {"Nazn", 4, "Административное здание", 0xB4A05A},
        {"Balance", 1, "Сведён", 0x3CA03C}, {"Balance", 2, "Не сведён", 0x3C3CDC},
        {"Balance", 3, "Нет данных", 0xA0A0A0}};
    for (const auto& c : classes)
        db.Exec(directory, {QString::fromLatin1(c.Kind), c.Id, QString::fromUtf8(c.Cap), c.Color});

    const QVariantList houses = {model, SchemTip::Potreb};
    db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption) SELECT Id, 1, 'Отопление' "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        houses);
    db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption) SELECT Id, 2, 'ГВС' "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ? AND Id % 3 = 0"),
        houses);
    // A CTP draws from the boiler house's network what its district uses: a heating and a hot-water
    // system of its own, calculated at its inlet as a house's are.
    const QVariantList ctps = {model, SchemTip::CTP};
    db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption) SELECT Id, 1, 'Отопление' "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        ctps);
    db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption) SELECT Id, 2, 'ГВС' "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        ctps);
    db.Exec(QStringLiteral("INSERT INTO calc_results (IdElem, InCalc, Role) SELECT Id, 1, "
                           "CASE WHEN Tip = ? THEN 1 + Id % 2 ELSE 0 END FROM scheme_rows "
                           "WHERE IdObject = ? AND Tip IN (?, ?)"),
        {SchemTip::PNS, model, SchemTip::PNS, SchemTip::Regul});
    // Every seventh section has aged insulation: its losses above the norm.
    db.Exec(QStringLiteral("INSERT INTO section_loss_koef (IdSection, KoefP, KoefO) SELECT Id, 1.2, 1.15 "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ? AND Id % 7 = 0"),
        {model, SchemTip::Pipe});
    db.Exec(QStringLiteral("INSERT INTO element_classes (IdElem, Prin, Nazn, UTip, Tip, Balance) "
                           "SELECT Id, 1 + Id % 3, CASE WHEN Tip = ? THEN %1 ELSE 0 END, "
                           "CASE WHEN Tip = ? AND Id % 4 = 0 THEN (Id * 3) % 6 ELSE 0 END, "
                           "CASE WHEN Tip = ? THEN Id % 6 ELSE 0 END, CASE WHEN Tip = ? THEN 1 + Id % 3 ELSE 0 END "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip IN (?, ?, ?, ?)")
                .arg(kBuildingKind),
        {SchemTip::Potreb, SchemTip::Pipe, SchemTip::Pipe, SchemTip::CTP, model, SchemTip::Potreb, SchemTip::Pipe,
            SchemTip::Kanal, SchemTip::CTP});
}

// Results of a calculation made up from the ids, for the generated towns, which no run
// calculates (a run of a large town takes long, and the benches read the view modes of any
// size): the supply coefficients of the heat-use systems, the inlets and return heads, the
// losses and closures of the pipes, so that every view mode colours the town the same way on
// every run.
void SeedCalcFigures(TStorage& db, int model)
{
    const QVariantList houses = {model, SchemTip::Potreb};
    // Heating from 0.6 to 1.59 of what is needed, hot water from 0.7 to 1.49; a few houses cut off.
    db.Exec(QStringLiteral("INSERT INTO calc_koef (IdElem, SysType, Koef, Teplo) "
                           "SELECT Id, 1, k, k * 0.98 + 0.01 FROM (SELECT Id, CASE WHEN Id % 53 = 0 THEN 0 "
                           "ELSE 0.6 + ((Id * 7919) % 100) / 100.0 END AS k FROM scheme_rows "
                           "WHERE IdObject = ? AND Tip IN (?, ?))"),
        {model, SchemTip::Potreb, SchemTip::CTP});
    db.Exec(QStringLiteral("INSERT INTO calc_koef (IdElem, SysType, Koef, Teplo) SELECT Id, 2, "
                           "0.7 + ((Id * 104729) % 80) / 100.0, 1 FROM scheme_rows "
                           "WHERE IdObject = ? AND Tip = ? AND Id % 3 = 0"),
        houses);
    db.Exec(
        QStringLiteral("INSERT INTO calc_results (IdElem, Sposob, Napor, PerepadElev, Sopr, Geo, PotrVisota, NaporObr) "
                       "SELECT Id, Id % 2, 10 + (Id * 31) % 40, 12 + (Id * 17) % 20, 8 + (Id * 13) % 25, "
                       "100 + (Id * 11) % 30, 9 + (Id % 5) * 6, 100 + (Id * 11) % 30 + 20 + (Id * 23) % 60 "
                       "FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        houses);
    // Specific losses from 1 to 40 mm/m; every 97th pipe closed on both lines, every 89th on the
    // supply line.
    db.Exec(QStringLiteral("INSERT INTO calc_results (IdElem, PoteriP, PoteriO, StepP, StepO) "
                           "SELECT r.Id, p.DlinaP * (1 + (r.Id * 7) % 40) / 1000.0, "
                           "p.DlinaO * (1 + (r.Id * 11) % 40) / 1000.0, "
                           "CASE WHEN r.Id % 97 = 0 OR r.Id % 89 = 0 THEN 1 ELSE 0 END, "
                           "CASE WHEN r.Id % 97 = 0 THEN 1 ELSE 0 END "
                           "FROM scheme_rows r JOIN section_params p ON p.IdSection = r.Id "
                           "WHERE r.IdObject = ? AND r.Tip = ?"),
        {model, SchemTip::Pipe});
}

// The regime of every boiler house and CTP on the heat network and of every pumping station
// on the water network, which their passports and result windows read.
void AddSourceRegimes(TStorage& db, int model)
{
    const struct
    {
        int Tip;
        int Network;
    } sources[] = {{SchemTip::Kotel, kHeat}, {SchemTip::CTP, kHeat}, {SchemTip::PNS, kColdWater}};
    for (const auto& s : sources)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO istok_networks (IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, "
                               "Tvod_o, Tvod_vhod) SELECT Id, ?, -25, 18, 150, 70, 95 FROM scheme_rows "
                               "WHERE IdObject = ? AND Tip = ?"),
            {s.Network, model, s.Tip});
}

// The CTPs' passports: their information rows, their SARZ devices, the kind and efficiencies of
// their heating regime, the source schemes and the directories the passport chooses from. (Their heating
// and hot-water systems come with the calculation's inputs.)
void AddCtpPassports(TStorage& db, int model)
{
    const QString item = QStringLiteral("INSERT OR IGNORE INTO directories (Kind, Id, Cap) VALUES (?, ?, ?)");
    const char* const devices[] = {"РТ-ДО-25", "РТ-ДО-50", "РД-СК-80"};
    for (int i = 0; i < 3; ++i)
        db.Exec(item, {QStringLiteral("SARZ"), i + 1, QString::fromUtf8(devices[i])});
    const char* const kinds[] = {"Магистральная", "Распределительная", "Квартальная"};
    for (int i = 0; i < 3; ++i)
        db.Exec(item, {QStringLiteral("TipSetei"), i + 1, QString::fromUtf8(kinds[i])});
    const char* const schems[] = {"Котельная №1 - основная схема", "Котельная №1 - летний режим", "ЦТП - типовая"};
    for (int i = 0; i < 3; ++i)
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ist_schems (Id, Caption) VALUES (?, ?)"),
            {i + 1, QString::fromUtf8(schems[i])});
    const QVariantList ctps = {model, SchemTip::CTP};
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ctp_info (Id, Nazn, IdSchem, Info, Dlina, Shirina, Visota, KolE, "
                           "KolEwork, KolSek_1, Marka_1, KolSek_2, Marka_2) SELECT Id, 1, 3, 'Кровля отремонтирована', "
                           "12, 6, 4, 2, 2, 6, 'ПВ-114', 4, 'ПВ-89' FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        ctps);
    db.Exec(QStringLiteral("INSERT INTO ctp_sarz (IdCTP, IdSARZ, Kol, Mesto, Prim) SELECT Id, 1, 2, 0, 'на вводе' "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        ctps);
    db.Exec(QStringLiteral("INSERT INTO ctp_sarz (IdCTP, IdSARZ, Kol, Mesto, Prim) SELECT Id, 3, 1, 1, '' "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        ctps);
    db.Exec(QStringLiteral("UPDATE istok_networks SET TipSetei = 3, KPDIst = 0.9, KPDNas = 0.75 WHERE IdIstok IN "
                           "(SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip = ?)"),
        ctps);
}

// The dispatch readings of the town's metering devices: every CTP and the first consumers get
// a device and one reading a day at 11:00 from about a year before the database was made to a
// year after it, so that the readings windows have hours, days, months and years to show. The
// first consumer's device reads zeros throughout (a device that is off).
void AddDispatchReadings(TStorage& db, int model)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Id, Tip FROM scheme_rows WHERE IdObject = ? AND (Tip = ? OR Id IN "
                                         "(SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip = ? ORDER BY Id "
                                         "LIMIT 120)) ORDER BY Id"),
        {model, SchemTip::CTP, model, SchemTip::Potreb});
    QList<std::pair<int, int>> devices;
    while (q.next())
        devices.append({q.value(0).toInt(), q.value(1).toInt()});
    TReusedStatement muid(db, QStringLiteral("UPDATE scheme_rows SET Muid = ? WHERE Id = ? AND Muid IN ('', '0')"));
    TReusedStatement reading(db,
        QStringLiteral("INSERT OR REPLACE INTO disp_values (Muid, Moment, p_Otop_pod, p_Otop_obr, p_GVS_pod, "
                       "p_GVS_obr, t_Otop_pod, t_Otop_obr, t_GVS_pod, t_GVS_obr, g_Otop_pod, g_GVS_pod, T_voz) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate today = QDate::currentDate();
    bool firstConsumer = true;
    for (const auto& [id, tip] : devices) {
        const QString device = QStringLiteral("DISP-%1").arg(id);
        muid.Run({device, id});
        const bool off = tip == SchemTip::Potreb && std::exchange(firstConsumer, false);
        const double k = (id % 11) / 10.0;
        for (QDate d = today.addDays(-400); d <= today.addDays(365); d = d.addDays(1)) {
            const double air = 5 - 15 * std::cos(2 * M_PI * (d.dayOfYear() - 20) / 365.0);
            const double heat = air < 8 ? 1 : 0;
            QVariantList v = {device, QDateTime(d, QTime(11, 0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
            const double values[] = {55 + 2 * k, 32 + k, 48 + k, 41 + k, heat * (70 - 1.3 * air) + 20 * (1 - heat),
                heat * (48 - 0.6 * air) + 18 * (1 - heat), 60 + k, 44 + k, heat * (18 + 6 * k), 3 + k, air};
            for (double x : values)
                v << (off ? 0.0 : std::round(x * 100) / 100);
            reading.Run(v);
        }
    }
}

// The boiler houses' passports: their information rows, three boilers each and, on the heat
// network, a design flow and a pump group of two parallel pumps that meet it with a head to spare.
void AddBoilerHousePassports(TStorage& db, int model)
{
    const QVariantList kotels = {model, SchemTip::Kotel};
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO kotel_info (Id, RashodLeto, RashodZima, SoprSP, MaxNagr, NagrPotr, "
                           "KolDom, PplGVS, TrubVsego, TrubMagistr, TrubKvart, TrubGVS, IdSchem, Deaer, MazRazm, "
                           "SysCirk, Truba, TrubaMat, Phone, Prin, Otvet, GasPribor) SELECT Id, 180, 300, 0.00002, 40, "
                           "32, 24, 2100, 5400, 2300, 2100, 1000, 1, 2, 3, 'Двухтрубная закрытая', 45, 'сталь', "
                           "'22-40-12', 1, 1, 'СГ-16МТ-250' FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        kotels);
    const struct
    {
        const char* StanNum;
        const char* Marka;
        int Tip;
        const char* Made;
        double Output;
    } boilers[] = {{"1", "КВ-ГМ-11,63", 1, "12.05.1998", 10.0}, {"2", "КВ-ГМ-11,63", 1, "03.09.2004", 10.0},
        {"3", "ДЕ-10-14ГМ", 2, "21.11.2011", 6.5}};
    for (const auto& k : boilers)
        db.Exec(QStringLiteral("INSERT INTO kotel_boilers (IdIstok, StanNum, Marka, Tip, RegNum, ZavNum, DataIzg, "
                               "DataRem, Proizv) SELECT Id, ?, ?, ?, 'Р-' || Id || '-' || ?, 'З-' || Id || ?, ?, "
                               "'01.08.2022', ? FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
            {QString::fromUtf8(k.StanNum), QString::fromUtf8(k.Marka), k.Tip, QString::fromUtf8(k.StanNum),
                QString::fromUtf8(k.StanNum), QString::fromUtf8(k.Made), k.Output, model, SchemTip::Kotel});
    db.Exec(QStringLiteral("UPDATE istok_networks SET RashodP = 350 WHERE IdNetwork = ? AND IdIstok IN "
                           "(SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip = ?)"),
        {kHeat, model, SchemTip::Kotel});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO istok_pumps (IdIstok, IdNetwork, Kol, Nominal, Napor, Sopr, Schem, "
                           "Marki) SELECT Id, ?, 2, 200, 60, 0.0005, 0, 'СЭ-500-70' FROM scheme_rows "
                           "WHERE IdObject = ? AND Tip = ?"),
        {kHeat, model, SchemTip::Kotel});
    // The pumping stations' two pumps in parallel lift the reservoir's water (4 m over the
    // ground) to the head of their regime (60 m) at the district's cold-water flow of some 30 t/h:
    // 58 m at no flow less 0.004 m per (t/h)² at each pump's half of it. The station's passport
    // holds the same pumps, which a run through the station counts.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO istok_pumps (IdIstok, IdNetwork, Kol, Nominal, Napor, Sopr, Schem, "
                           "Marki) SELECT Id, ?, 2, 50, 58, 0.004, 0, 'Д-200-36' FROM scheme_rows "
                           "WHERE IdObject = ? AND Tip = ?"),
        {kColdWater, model, SchemTip::PNS});
    db.Exec(
        QStringLiteral("INSERT INTO equip_params (IdElem, Kol, Schem, Mesto, Napor, Sopr) SELECT Id, 2, 0, 0, 58, "
                       "0.004 FROM scheme_rows WHERE IdObject = ? AND Tip = ? ON CONFLICT(IdElem) DO UPDATE SET "
                       "Kol = excluded.Kol, Schem = excluded.Schem, Mesto = excluded.Mesto, Napor = excluded.Napor, "
                       "Sopr = excluded.Sopr"),
        {model, SchemTip::PNS});
}

// Every house of the town at its address: the street and house parts it carries become an
// address record of its own, as the addresses of a real town are kept.
void AddConsumerAddresses(TStorage& db, int model)
{
    QSqlQuery houses = db.Exec(QStringLiteral("SELECT Id, ShortCap, Cap, Number, Block, Structure FROM scheme_rows "
                                              "WHERE IdObject = ? AND Tip = ? AND IdAddress = 0 ORDER BY Id"),
        {model, SchemTip::Potreb});
    TReusedStatement address(
        db, QStringLiteral("INSERT INTO addresses (ShortCap, Cap, Number, Block, Structure) VALUES (?, ?, ?, ?, ?)"));
    TReusedStatement link(db, QStringLiteral("UPDATE scheme_rows SET IdAddress = ? WHERE Id = ?"));
    while (houses.next()) {
        const int id =
            address.RunInsert({houses.value(1), houses.value(2), houses.value(3), houses.value(4), houses.value(5)});
        link.Run({id, houses.value(0)});
    }
}

// The address book of the demo towns: the street types, every street of the houses' addresses in
// the street directory with its city, type and short name, and a few streets of the second town.
void AddStreetPlaces(TStorage& db)
{
    const QString type = QStringLiteral("INSERT OR IGNORE INTO street_types (Id, Name, Short_Name) VALUES (?, ?, ?)");
    const char* const types[][2] = {{"улица", "ул."}, {"проспект", "пр-т"}, {"переулок", "пер."}, {"проезд", "пр-д"},
        {"линия", "лин."}, {"бульвар", "б-р"}};
    for (int i = 0; i < 6; ++i)
        db.Exec(type, {i + 1, QString::fromUtf8(types[i][0]), QString::fromUtf8(types[i][1])});
    constexpr int kStreetType = 1, kDriveType = 4, kLineType = 5;

    QSqlQuery last = db.Exec(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM directories WHERE Kind = 'Streets'"));
    int next = last.next() ? last.value(0).toInt() : 0;
    auto street = [&](const QString& name, int city) {
        QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM directories WHERE Kind = 'Streets' AND Cap = ?"), {name});
        int id = q.next() ? q.value(0).toInt() : 0;
        if (id <= 0) {
            id = ++next;
            db.Exec(QStringLiteral("INSERT INTO directories (Kind, Id, Cap) VALUES ('Streets', ?, ?)"), {id, name});
        }
        const int kind = name.endsWith(QStringLiteral("проезд")) ? kDriveType
            : name.endsWith(QStringLiteral("линия"))             ? kLineType
                                                                 : kStreetType;
        db.Exec(
            QStringLiteral("INSERT OR IGNORE INTO street_places (Id, IdCity, IdType, ShortCap) VALUES (?, ?, ?, ?)"),
            {id, city, kind, kind == kStreetType ? QStringLiteral("ул. ") + name : name});
        return id;
    };
    // The houses' addresses carry their street as "улица <name>".
    const QString prefix = QStringLiteral("улица ");
    QSqlQuery caps = db.Exec(QStringLiteral("SELECT DISTINCT Cap FROM addresses WHERE IdStreet = 0 ORDER BY Cap"));
    QStringList names;
    while (caps.next())
        names.append(caps.value(0).toString());
    for (const QString& cap : names) {
        const QString name = cap.startsWith(prefix) ? cap.mid(prefix.size()) : cap;
        db.Exec(
            QStringLiteral("UPDATE addresses SET IdStreet = ? WHERE Cap = ? AND IdStreet = 0"), {street(name, 1), cap});
    }
    // The directory's streets without houses lie in the first town too.
    QSqlQuery rest = db.Exec(QStringLiteral("SELECT Cap FROM directories WHERE Kind = 'Streets' AND Id NOT IN "
                                            "(SELECT Id FROM street_places) ORDER BY Id"));
    QStringList others;
    while (rest.next())
        others.append(rest.value(0).toString());
    for (const QString& name : others)
        street(name, 1);
    // The second town: two streets with houses and one still without.
    const QString house = QStringLiteral(
        "INSERT INTO addresses (ShortCap, Cap, Number, Block, Structure, IdStreet) VALUES (?, ?, ?, ?, ?, ?)");
    for (const char* name : {"Таёжная", "Берёзовая"}) {
        const QString n = QString::fromUtf8(name);
        const int id = street(n, 2);
        for (int number = 1; number <= 3; ++number)
            db.Exec(house,
                {QStringLiteral("ул. ") + n, prefix + n, QString::number(number),
                    number == 2 ? QStringLiteral("1") : QStringLiteral(""),
                    number == 3 ? QStringLiteral("2") : QStringLiteral(""), id});
    }
    street(QStringLiteral("Новая"), 2);
}

// What the consumer passports show of the demo buildings: a building record for every other
// building with an address, two tenants for every fifth and the feeding sections of the
// systems.
void AddBuildingsAndTenants(TStorage& db, int model)
{
    const QVariantList houses = {model, SchemTip::Potreb};
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO buildings (IdAddr, Prin, Nazn, Kadastr, Area, God, KolChel, Obem, "
                           "Dogovor, DateVkl) SELECT IdAddress, 1 + Id % 3, %1, 0, CAST(800 + (Id * 37) % 4000 "
                           "AS TEXT), CAST(1955 + Id % 65 AS TEXT), CAST(20 + Id % 180 AS TEXT), "
                           "CAST(3000 + (Id * 53) % 12000 AS TEXT), 'Д-' || Id, '01.09.' || (1990 + Id % 30) "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ? AND IdAddress > 0 AND Id % 2 = 0")
                .arg(kBuildingKind),
        houses);
    const char* firms[] = {"ООО \"Аптека\"", "ИП Соколов"};
    for (int i = 0; i < 2; ++i)
        db.Exec(
            QStringLiteral("INSERT INTO arendators (IdAddr, Cap, Nagr_Otop, Nagr_Gvs, Dogovor, Dogovor_Data, "
                           "Otvet, Phone) SELECT IdAddress, ?, 0.01 * (1 + Id % 9), 0.005 * (1 + Id % 5), "
                           "'А-' || Id || '-' || ?, '15.01.2020', 'Петров И. И.', '+7 900 000-00-' || (10 + Id % 90) "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip = ? AND IdAddress > 0 AND Id % 5 = 0"),
            {QString::fromUtf8(firms[i]), i + 1, model, SchemTip::Potreb});
    db.Exec(QStringLiteral("UPDATE potr_systems SET DlinaP = 5 + Id % 40, DlinaO = 5 + Id % 40, UDiamP = 50 + 25 * "
                           "(Id % 3), UDiamO = 50 + 25 * (Id % 3), StepP = CASE WHEN Id % 11 = 0 THEN 1 ELSE 0 END"));
}

// The houses of each contour of a model that holds some: the contour, then the least X and Y and
// the greatest X and Y of the houses' origins.
QList<QVariantList> HouseAreas(TStorage& db, int model)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT IdKontur, min(Xo), min(Yo), max(Xo), max(Yo) FROM scheme_rows WHERE "
                                         "IdObject = ? AND Tip = ? AND IdKontur > 0 GROUP BY IdKontur ORDER BY "
                                         "IdKontur"),
        {model, SchemTip::Potreb});
    QList<QVariantList> areas;
    while (q.next())
        areas.append({q.value(0), q.value(1), q.value(2), q.value(3), q.value(4)});
    return areas;
}

// A cadastral plot around the consumers of each contour that holds consumers, so that the
// summary by plot has rows: the building records of the contour's consumers name it.
void AddPlots(TStorage& db, int model)
{
    constexpr double kMargin = 30;
    const QList<QVariantList> areas = HouseAreas(db, model);
    const QString row = QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, Cod, IdKontur, "
                                       "IdLayer, zBuf) VALUES (?, ?, ?, ?, ?, 4, ?, ?, 1, ?)");
    for (int i = 0; i < areas.size(); ++i) {
        const QVariantList& a = areas[i];
        const double x = a[1].toDouble() - kMargin, y = a[2].toDouble() - kMargin;
        const QList<QPointF> outline = Rect(x, y, a[3].toDouble() - x + 2 * kMargin, a[4].toDouble() - y + 2 * kMargin);
        const QByteArray xy = PackXY(outline, x, y);
        const int plot = db.Exec(row,
                               {model, SchemTip::Kadastr, x, y, xy,
                                   QStringLiteral("77:01:00010%1").arg(i + 1, 2, 10, QLatin1Char('0')), a[0], kZArea})
                             .lastInsertId()
                             .toInt();
        db.Exec(QStringLiteral("UPDATE buildings SET Kadastr = ? WHERE IdAddr IN (SELECT IdAddress FROM scheme_rows "
                               "WHERE IdObject = ? AND Tip = ? AND IdKontur = ?)"),
            {plot, model, SchemTip::Potreb, a[0]});
    }
}

// A few faults of the source data in the second district, which the input check finds: a
// pipe without diameters, a service pipe whose end is not bound, a heating system without
// load, the boiler house's return head as high as its supply head, a wastewater well
// without depth, so that its pipes have no fall.
void PlantCalcFaults(TStorage& db, int model)
{
    QSqlQuery k =
        db.Exec(QStringLiteral("SELECT Id FROM konturs WHERE IdObject = ? AND IdFrom = 0 ORDER BY Id LIMIT 1 OFFSET 1"),
            {model});
    if (!k.next())
        return;
    const QVariantList where {model, k.value(0).toInt()};
    const QString nth = QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = ? AND IdKontur = ? AND Tip = %1 "
                                       "AND IdNetwork = %2 ORDER BY Id LIMIT 1 OFFSET %3");
    db.Exec(QStringLiteral("UPDATE section_params SET DiamV_P = 0, DiamV_O = 0, DiamU_P = 0, DiamU_O = 0 "
                           "WHERE IdSection = (%1)")
                .arg(nth.arg(SchemTip::Pipe).arg(kHeat).arg(3)),
        where);
    db.Exec(QStringLiteral("UPDATE scheme_rows SET Kusel = 0 WHERE Id = (SELECT p.Id FROM scheme_rows p JOIN "
                           "scheme_rows h ON h.Id = p.Kusel AND h.Tip = ? WHERE p.IdObject = ? AND p.IdKontur = ? "
                           "AND p.Tip = ? ORDER BY p.Id LIMIT 1 OFFSET 4)"),
        {SchemTip::Potreb, model, where[1], SchemTip::Pipe});
    db.Exec(QStringLiteral("UPDATE potr_systems SET Nagr = 0 WHERE Id = (SELECT s.Id FROM potr_systems s JOIN "
                           "scheme_rows h ON h.Id = s.IdPotr WHERE h.IdObject = ? AND h.IdKontur = ? AND s.SysType = 1 "
                           "ORDER BY s.Id LIMIT 1 OFFSET 2)"),
        where);
    db.Exec(QStringLiteral("UPDATE istok_networks SET NaporO = NaporP WHERE IdNetwork = ? AND IdIstok = (%1)")
                .arg(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = ? AND IdKontur = ? AND Tip = %1 "
                                    "ORDER BY Id LIMIT 1")
                         .arg(SchemTip::Kotel)),
        {kHeat, model, where[1]});
    db.Exec(QStringLiteral("UPDATE equip_params SET Glubina = 0 WHERE IdElem = (%1)")
                .arg(nth.arg(kTipDrainWell).arg(kDrain).arg(1)),
        where);
}

// The heat mains (the pipes between the boiler house, valves and chambers) as wide as the
// flow of a whole district needs: 300 over the first six blocks, 250 over the next five, 200 on.
void SizeHeatMains(TStorage& db, int model)
{
    const QString mains = QStringLiteral(
        "UPDATE section_params SET DiamV_P = ?, DiamV_O = ?, DiamU_P = ?, DiamU_O = ?, DiamN_P = ?, DiamN_O = ? "
        "WHERE IdSection IN (SELECT p.Id FROM scheme_rows p JOIN scheme_rows a ON a.Id = abs(p.Nusel) "
        "JOIN scheme_rows b ON b.Id = abs(p.Kusel) WHERE p.IdObject = ? AND p.Tip = ? AND p.IdNetwork = ? "
        "AND a.Tip IN (?, ?, ?) AND b.Tip IN (?, ?, ?) AND p.Xo < ?)");
    // A district draws some 450 t/h when the houses near the boiler house take more than their
    // plan: the main starts at DN 400 and narrows where the branches have taken their share, so
    // that the last house still has its head without throttles.
    const struct
    {
        const double* Size;
        double Before;
    } steps[] = {
        {kMainSizes[2], 1e9}, {kMainSizes[1], kFirstCross + 12 * kBlockW}, {kMainSizes[0], kFirstCross + 7 * kBlockW}};
    for (const auto& step : steps) {
        const double* d = step.Size;
        QVariantList v {d[0], d[0], d[1], d[1], d[2], d[2], model, SchemTip::Pipe, kHeat};
        for (int end = 0; end < 2; ++end)
            v << SchemTip::Kotel << SchemTip::Zadvizhka << SchemTip::TKam;
        v << step.Before;
        db.Exec(mains, v);
    }
}

// Standard steel pipes wider than the town's own sizes, for the trunk mains of a large district:
// inner, nominal, outer diameter, mm.
const double kTrunkSizes[][3] = {{514, 500, 530}, {612, 600, 630}, {704, 700, 720}, {804, 800, 820}, {900, 900, 920},
    {1000, 1000, 1020}, {1196, 1200, 1220}, {1392, 1400, 1420}};

// The head a sized network keeps at every input above what its systems need, m: the flows of
// the inputs the run does not throttle (a CTP's) and of an ordinary run are a little above
// the plan.
constexpr double kHeadReserve = 3;

// A boiler house's heating network as its designer sizes it: each pipe carries the plan flows
// of the systems beyond it; where the head at the source's pumps does not reach every input
// with the reserve at those flows, every pipe whose loss per metre is above what the longest
// run can afford is widened to the standard size that loses no more (never narrowed), up to
// DN 1400; a network those do not serve gets the pump head it needs. With
// adjust, each consumer's system is then given the throttle washer that takes the head its
// input has beyond its need, as a network is handed over after its adjustment: an ordinary run
// then gives every system its plan flow. A CTP's inputs are not throttled: they are sized for
// what they draw at the source's whole head.
void DesignHeatNetworks(TStorage& db, int model, bool adjust)
{
    std::vector<const double*> sizes;
    for (const auto& d : kSizes)
        sizes.push_back(d);
    for (const auto& d : kMainSizes)
        sizes.push_back(d);
    for (const auto& d : kTrunkSizes)
        sizes.push_back(d);
    std::sort(sizes.begin(), sizes.end(), [](const double* a, const double* b) { return a[0] < b[0]; });
    sizes.erase(std::unique(sizes.begin(), sizes.end(), [](const double* a, const double* b) { return a[0] == b[0]; }),
        sizes.end());

    struct TPipe
    {
        int Id = 0, A = 0, B = 0;
        double Diam = 0, Length = 0, Rough = 0;
        const double* Size = nullptr; // the standard size it is widened to
    };
    std::vector<TPipe> pipes;
    QHash<int, QList<int>> at; // object -> its pipes
    for (QSqlQuery q = db.Exec(QStringLiteral("SELECT p.Id, abs(p.Nusel), abs(p.Kusel), s.DiamV_P, s.DlinaP, s.SherP "
                                              "FROM scheme_rows p JOIN section_params s ON s.IdSection = p.Id "
                                              "WHERE p.IdObject = ? AND p.Tip = ? AND p.IdNetwork = ?"),
             {model, SchemTip::Pipe, kHeat});
         q.next();) {
        TPipe p {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toDouble(),
            q.value(4).toDouble(), q.value(5).toDouble()};
        if (!(p.Diam > 0) || !(p.Length > 0))
            continue;
        at[p.A].append(int(pipes.size()));
        at[p.B].append(int(pipes.size()));
        pipes.push_back(p);
    }
    QSet<int> shut;
    for (QSqlQuery q = db.Exec(QStringLiteral("SELECT v.IdValve FROM valve_params v JOIN scheme_rows r ON r.Id = "
                                              "v.IdValve WHERE r.IdObject = ? AND (v.StepP <> 0 OR v.StepO <> 0)"),
             {model});
         q.next();)
        shut.insert(q.value(0).toInt());
    struct TSystem
    {
        int Id = 0, Type = 0;
        double Load = 0, TempObr = 0, Required = 0;
    };
    QHash<int, QList<TSystem>> systems; // by consumer or CTP
    QSet<int> throttled; // the consumers whose systems a run throttles
    for (QSqlQuery q = db.Exec(QStringLiteral("SELECT s.Id, s.IdPotr, s.SysType, s.Nagr, s.TempObr, s.Sopr, s.Sposob, "
                                              "r.Tip FROM potr_systems s JOIN scheme_rows r ON r.Id = s.IdPotr "
                                              "WHERE r.IdObject = ? AND s.SysType <> ? AND s.Nagr > 0"),
             {model, calc::SysKind::ColdWater});
         q.next();) {
        systems[q.value(1).toInt()].append({q.value(0).toInt(), q.value(2).toInt(), q.value(3).toDouble(),
            q.value(4).toDouble(), calc::RequiredHead(q.value(5).toDouble(), q.value(6).toInt())});
        if (q.value(7).toInt() == SchemTip::Potreb)
            throttled.insert(q.value(1).toInt());
    }

    struct TWasher
    {
        int Consumer = 0, System = 0, Type = 0;
        double Diam = 0; // mm
    };
    std::vector<TWasher> washers;
    for (QSqlQuery src =
             db.Exec(QStringLiteral("SELECT r.Id, n.NaporP - n.NaporO, n.Tvod_p, n.Tvod_o FROM scheme_rows r "
                                    "JOIN istok_networks n ON n.IdIstok = r.Id AND n.IdNetwork = ? "
                                    "WHERE r.IdObject = ? AND r.Tip = ?"),
                 {kHeat, model, SchemTip::Kotel});
         src.next();) {
        const int source = src.value(0).toInt();
        double head = src.value(1).toDouble();
        calc::TSchedule sch;
        sch.T1 = src.value(2).toDouble();
        sch.T2 = src.value(3).toDouble();
        // The network from the source as a tree, each object after the pipe that reaches it; a
        // shut valve ends its branch.
        struct TReached
        {
            int Object = 0, Pipe = -1, Parent = -1;
        };
        std::vector<TReached> order {{source, -1, -1}};
        QSet<int> seen {source};
        for (size_t i = 0; i < order.size(); ++i) {
            const int object = order[i].Object;
            if (shut.contains(object))
                continue;
            for (int k : at.value(object)) {
                const int next = pipes[size_t(k)].A == object ? pipes[size_t(k)].B : pipes[size_t(k)].A;
                if (seen.contains(next))
                    continue;
                seen.insert(next);
                order.push_back({next, k, int(i)});
            }
        }
        // What each system draws: its plan flow where the run throttles it, else all it can at
        // the source's head.
        const auto draw = [&](int object, const TSystem& s) {
            const double plan = calc::PlanFlow(sch, s.Load, calc::FollowsOutdoor(s.Type), s.TempObr);
            return throttled.contains(object) ? plan : plan * std::sqrt(std::max(1.0, head / s.Required));
        };
        std::vector<double> flow(order.size(), 0.0);
        const auto flows = [&] {
            std::fill(flow.begin(), flow.end(), 0.0);
            for (size_t i = order.size(); i-- > 1;) {
                for (const TSystem& s : systems.value(order[i].Object))
                    flow[i] += draw(order[i].Object, s);
                flow[size_t(order[i].Parent)] += flow[i];
            }
        };
        flows();
        const auto lossPerMetre = [&](const TPipe& p, double diam, double q) {
            return calc::LinkLoss(calc::PipeLink(0, 1, p.Length, diam, p.Rough), q, calc::kHotWater).Loss / p.Length;
        };
        // The loss of both lines from the source to each object, and the worst shortfall.
        std::vector<double> loss(order.size(), 0.0);
        const auto shortfall = [&] {
            double worst = -1e9;
            for (size_t i = 1; i < order.size(); ++i) {
                const TPipe& p = pipes[size_t(order[i].Pipe)];
                loss[i] = loss[size_t(order[i].Parent)] +
                    2 * p.Length * lossPerMetre(p, p.Size ? p.Size[0] : p.Diam, flow[i]);
                for (const TSystem& s : systems.value(order[i].Object))
                    worst = std::max(worst, loss[i] + s.Required + kHeadReserve - head);
            }
            return worst;
        };
        if (shortfall() > 0) {
            std::vector<double> length(order.size(), 0.0);
            double longest = 0, needed = 0;
            for (size_t i = 1; i < order.size(); ++i) {
                length[i] = length[size_t(order[i].Parent)] + pipes[size_t(order[i].Pipe)].Length;
                for (const TSystem& s : systems.value(order[i].Object)) {
                    longest = std::max(longest, length[i]);
                    needed = std::max(needed, s.Required);
                }
            }
            const double afford = (head - needed - kHeadReserve) / (2 * longest);
            for (size_t i = 1; afford > 0 && i < order.size(); ++i) {
                TPipe& p = pipes[size_t(order[i].Pipe)];
                if (lossPerMetre(p, p.Diam, flow[i]) <= afford)
                    continue;
                for (const double* d : sizes) {
                    if (d[0] < p.Diam)
                        continue;
                    p.Size = d;
                    if (lossPerMetre(p, d[0], flow[i]) <= afford)
                        break;
                }
            }
        }
        // A network that even the widest pipes do not serve at the source's head gets pumps of
        // the head it needs; what the inputs it does not throttle draw grows with it.
        const double given = head;
        for (int round = 0; round < 10; ++round) {
            const double over = shortfall();
            if (over <= 0)
                break;
            head += over + 0.5;
            flows();
        }
        if (head > given) {
            head = std::ceil(head);
            db.Exec(QStringLiteral("UPDATE istok_networks SET NaporP = NaporO + ? WHERE IdIstok = ? AND IdNetwork = ?"),
                {head, source, kHeat});
            flows();
            shortfall();
        }
        if (!adjust)
            continue;
        for (size_t i = 1; i < order.size(); ++i) {
            const int object = order[i].Object;
            if (!throttled.contains(object))
                continue;
            for (const TSystem& s : systems.value(object)) {
                const double plan = calc::PlanFlow(sch, s.Load, calc::FollowsOutdoor(s.Type), s.TempObr);
                const double surplus = head - loss[i] - s.Required;
                // A washer of S m per (t/h)² has a bore of 10 / S^¼ mm (calc::OrificeResistance).
                if (surplus > 0.01 && plan > 0)
                    washers.push_back({object, s.Id, s.Type, 10 / std::pow(surplus / (plan * plan), 0.25)});
            }
        }
    }

    TReusedStatement widen(db,
        QStringLiteral("UPDATE section_params SET DiamV_P = ?, DiamV_O = ?, DiamU_P = ?, DiamU_O = ?, DiamN_P = ?, "
                       "DiamN_O = ? WHERE IdSection = ?"));
    for (const TPipe& p : pipes)
        if (p.Size)
            widen.Run({p.Size[0], p.Size[0], p.Size[1], p.Size[1], p.Size[2], p.Size[2], p.Id});

    // The washers go where a consumer's source data keeps them for the system's kind, one washer
    // to a system.
    std::map<QString, std::unique_ptr<TReusedStatement>> statements;
    const auto statement = [&](const QString& sql) -> TReusedStatement& {
        auto& s = statements[sql];
        if (!s)
            s = std::make_unique<TReusedStatement>(db, sql);
        return *s;
    };
    for (const TWasher& w : washers) {
        for (const TSourceKind& k : SourceKinds()) {
            if (k.Tip != SchemTip::Potreb || k.SysType != w.Type)
                continue;
            const bool shaib = FindSourceColumn(k, QStringLiteral("KolShaib")) != nullptr;
            const std::pair<QString, double> values[] = {
                {shaib ? QStringLiteral("KolShaib") : QStringLiteral("Kol"), 1},
                {shaib ? QStringLiteral("DiamShaib") : QStringLiteral("Diam"), w.Diam}};
            for (const auto& [field, value] : values) {
                const TSourceColumn* column = FindSourceColumn(k, field);
                if (!column)
                    continue;
                const TSourcePlace place = SourcePlace(k, *column);
                if (place.KeyOf == TSourcePlace::TKeyOf::Address)
                    continue;
                const int key = place.BySystem() ? w.System : w.Consumer;
                statement(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (?)").arg(place.Table, place.Key))
                    .Run({key});
                statement(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(place.Table, place.Column, place.Key))
                    .Run({value, key});
            }
        }
    }
}

// The source data the calculation reads, made up from the ids and places so that the town is
// the same on every run: ground levels falling gently to the east, towards the treatment plants
// at the districts' east ends, buildings' heights, the loads
// and temperatures of the heat-use systems, the pipes' roughness, the sources' schedules and
// heads, the depths of the wastewater wells falling to the treatment plants.
void AddCalcInputs(TStorage& db, int model, bool plantFaults)
{
    db.Exec(QStringLiteral("UPDATE scheme_rows SET Geo = round(112 - Xo * 0.002 + Yo * 0.0005, 2) "
                           "WHERE IdObject = ? AND Tip <> ?"),
        {model, SchemTip::Pipe});
    // Houses of 3 to 11 floors of 3 m.
    db.Exec(QStringLiteral("UPDATE scheme_rows SET Visota = 9 + (Id % 5) * 6, Etazh = 3 + (Id % 5) * 2 "
                           "WHERE IdObject = ? AND Tip = ?"),
        {model, SchemTip::Potreb});
    const QString ofModel = QStringLiteral(" AND IdPotr IN (SELECT Id FROM scheme_rows WHERE IdObject = ?)");
    // Heating 40 to 99 Mcal/h at 18 °C, half the houses on an elevator that needs 8 m, the
    // others on the direct connection's default; hot water 20 to 49 Mcal/h.
    db.Exec(QStringLiteral("UPDATE potr_systems SET Nagr = 40 + (Id * 37) % 60, Temper = 18, Sposob = Id % 2, "
                           "Sopr = CASE WHEN Id % 2 = 0 THEN 8 ELSE 0 END WHERE SysType = 1") +
            ofModel,
        {model});
    db.Exec(QStringLiteral("UPDATE potr_systems SET Nagr = 20 + (Id * 13) % 30, Temper = 55, TempObr = 30 "
                           "WHERE SysType = 2") +
            ofModel,
        {model});
    // Every seventh house also draws hot water openly from the heating network (30 to 69 Mcal/h at
    // 60 °C) with a circulation line that takes a quarter of the flow back.
    db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption, Nagr, NagrGVS, Temper, TempGVS, "
                           "TempObr, UseCirkLine, DolRashodCirk) SELECT Id, 5, 'ГВС открытая', 30 + (Id * 11) % 40, "
                           "30 + (Id * 11) % 40, 60, 60, 30, 1, 0.25 FROM scheme_rows WHERE IdObject = ? AND Tip = ? "
                           "AND Id % 7 = 1 AND Id NOT IN (SELECT IdPotr FROM potr_systems WHERE SysType = 5)"),
        {model, SchemTip::Potreb});
    db.Exec(QStringLiteral("UPDATE section_params SET SherP = ?, SherO = ? WHERE IdSection IN "
                           "(SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip = ? AND IdNetwork IN (?, ?))"),
        {0.5, 0.5, model, SchemTip::Pipe, kHeat, kHotWater});
    db.Exec(QStringLiteral("UPDATE section_params SET SherP = ? WHERE IdSection IN "
                           "(SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip = ? AND IdNetwork = ?)"),
        {1.0, model, SchemTip::Pipe, kColdWater});
    SizeHeatMains(db, model);
    const QString regime = QStringLiteral(
        "INSERT INTO istok_networks (IdIstok, IdNetwork, Tnvoz, Tvvoz, Tvod_p, Tvod_o, Tvod_vhod, NaporP, NaporO) "
        "SELECT Id, ?, -25, 18, 150, 70, 95, ?, ? FROM scheme_rows WHERE IdObject = ? AND Tip = ? "
        "ON CONFLICT(IdIstok, IdNetwork) DO UPDATE SET Tnvoz = excluded.Tnvoz, Tvvoz = excluded.Tvvoz, "
        "Tvod_p = excluded.Tvod_p, Tvod_o = excluded.Tvod_o, Tvod_vhod = excluded.Tvod_vhod, "
        "NaporP = excluded.NaporP, NaporO = excluded.NaporO");
    // The return line's head keeps the tallest house (33 m) filled with a reserve wherever the
    // ground lies, so that no input needs a back-pressure washer; 45 m between the lines.
    for (int network : {kHeat, kHotWater})
        db.Exec(regime, {network, 90, 45, model, SchemTip::Kotel});
    db.Exec(regime, {kColdWater, kWaterHead, 0, model, SchemTip::PNS});
    // The demo is adjusted by its own runs.
    DesignHeatNetworks(db, model, !plantFaults);
    // The wells' inverts fall 2.6 mm a metre to the east, under a ground that falls 2: gravity
    // flow from 2.5 m deep at the west end to some 6 m at the plant.
    db.Exec(QStringLiteral("INSERT INTO equip_params (IdElem, Glubina) SELECT Id, round(2.5 + (Xo - 400) * 0.0006, 3) "
                           "FROM scheme_rows WHERE IdObject = ? AND Tip IN (?, ?) "
                           "ON CONFLICT(IdElem) DO UPDATE SET Glubina = excluded.Glubina"),
        {model, kTipDrainWell, SchemTip::DrainClear});
    // The houses on the wastewater network give back the cold water they take (1 to 3 m³/h)
    // through service pipes laid at 2 %.
    const QString drainHouses = QStringLiteral("SELECT abs(p.Nusel) AS h FROM scheme_rows p JOIN scheme_rows h ON h.Id "
                                               "= abs(p.Nusel) WHERE p.IdObject = ? AND "
                                               "p.Tip = ? AND p.IdNetwork = ? AND h.Tip = ?");
    db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption, Rashod) SELECT h, 11, 'ХВС', "
                           "1 + (h * 7) % 3 FROM (") +
            drainHouses + QStringLiteral(")"),
        {model, SchemTip::Pipe, kDrain, SchemTip::Potreb});
    db.Exec(QStringLiteral("UPDATE section_params SET Uklon = 0.02 WHERE IdSection IN (SELECT p.Id FROM scheme_rows p "
                           "JOIN scheme_rows h ON h.Id = abs(p.Nusel) WHERE p.IdObject = ? AND p.Tip = ? AND "
                           "p.IdNetwork = ? AND h.Tip = ?)"),
        {model, SchemTip::Pipe, kDrain, SchemTip::Potreb});
    if (plantFaults)
        PlantCalcFaults(db, model);
}

// The houses that drain into a district's wastewater main also take their cold water from its
// water main: a service pipe from the water well of their cross street, laid after the town so
// that the elements and ids of the town stay as they were.
void ConnectColdWaterHouses(TTownBuilder& b, TStorage& db, int model)
{
    // The water wells by their code ("ВК-district-street"), read once: the drain well of a house
    // has the same numbers ("КК-...").
    QHash<QString, std::pair<int, QPointF>> wells;
    QSqlQuery w = db.Exec(QStringLiteral("SELECT Id, Cod, Xo, Yo FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        {model, kTipWaterWell});
    while (w.next())
        wells.insert(
            w.value(1).toString().mid(3), {w.value(0).toInt(), QPointF(w.value(2).toDouble(), w.value(3).toDouble())});
    QSqlQuery q = db.Exec(QStringLiteral("SELECT h.Id, h.IdKontur, d.Xo, d.Yo, d.Cod FROM scheme_rows p "
                                         "JOIN scheme_rows h ON h.Id = p.Nusel AND h.Tip = ? "
                                         "JOIN scheme_rows d ON d.Id = p.Kusel AND d.Tip = ? "
                                         "WHERE p.IdObject = ? AND p.Tip = ? AND p.IdNetwork = ? ORDER BY h.Id"),
        {SchemTip::Potreb, kTipDrainWell, model, SchemTip::Pipe, kDrain});
    while (q.next()) {
        // The drain well stands 16 east of the cross street and 28 south of the street; the house
        // takes its services at its north-west corner side.
        const double street = q.value(3).toDouble() - 28;
        const QPointF attach(q.value(2).toDouble() + kHouseGap, street + kNodeStep - kHouseH / 2 + 6);
        const auto found = wells.constFind(q.value(4).toString().mid(3));
        if (found == wells.constEnd())
            continue;
        const QPointF well = found->second;
        TRowSpec p;
        p.Tip = SchemTip::Pipe;
        p.Points = {well, QPointF(well.x(), attach.y()), attach};
        p.Kontur = q.value(1).toInt();
        p.Network = kColdWater;
        p.ZBuf = kZPipe;
        p.Nusel = found->first;
        p.Kusel = q.value(0).toInt();
        b.Section(b.Label(p), 6, Length(p.Points), 1990);
    }
}

// Districts one after another until the elements are spent; a district is
// complete before the next begins, so that a small town is the start of a big one.
void BuildTown(TTownBuilder& b, int elements, TTownDensity density)
{
    if (density == TTownDensity::Dense) {
        const int quarters = DenseQuarterColumns(elements);
        for (int d = 0; b.Budget() > 0; ++d)
            TDenseDistrictBuilder(b, d, quarters).Build();
        return;
    }
    const int columns = BlockColumns(elements);
    for (int d = 0; b.Budget() > 0; ++d)
        TDistrictBuilder(b, d, columns).Build();
}

int FirstBaseModel(TStorage& db)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM models WHERE IdFrom = 0 ORDER BY Id LIMIT 1"));
    return q.next() ? q.value(0).toInt() : 0;
}

int FirstTopKontur(TStorage& db, int model)
{
    QSqlQuery q = db.Exec(
        QStringLiteral("SELECT Id FROM konturs WHERE IdObject = ? AND IdFrom = 0 ORDER BY Id LIMIT 1"), {model});
    return q.next() ? q.value(0).toInt() : 0;
}

// The lists the passports choose from, so that their forms show real items.
void AddPassportDirectories(TStorage& db)
{
    const struct
    {
        const char* Kind;
        QStringList Items;
    } lists[] = {
        {"Schetchik", {QStringLiteral("ВКТ-7"), QStringLiteral("ТЭМ-104"), QStringLiteral("СПТ-961")}},
        {"Organiz",
            {QStringLiteral("МУП \"Теплосеть\""), QStringLiteral("ООО \"Водоканал\""),
                QStringLiteral("ТСЖ \"Садовая\"")}},
        {"Otvet", {QStringLiteral("Петров И. С."), QStringLiteral("Смирнова А. В."), QStringLiteral("Кузнецов Д. Н.")}},
        {"Armatura", {QStringLiteral("Задвижка"), QStringLiteral("Затвор дисковый"), QStringLiteral("Кран шаровой")}},
        {"TeploPribor",
            {QStringLiteral("Радиаторы чугунные МС-140"), QStringLiteral("Конвекторы"),
                QStringLiteral("Регистры из гладких труб")}},
        {"ElevTypes",
            {QStringLiteral("Элеватор №1"), QStringLiteral("Элеватор №2"), QStringLiteral("Элеватор №3"),
                QStringLiteral("Элеватор №4")}},
    };
    const QString insert = QStringLiteral("INSERT OR IGNORE INTO directories (Kind, Id, Cap) VALUES (?, ?, ?)");
    for (const auto& l : lists)
        for (int i = 0; i < l.Items.size(); ++i)
            db.Exec(insert, {QString::fromLatin1(l.Kind), i + 1, l.Items[i]});
    // The town's own streets.
    int id = 0;
    for (const char* const* names : {kStreets, kCrossStreets}) {
        const int count = names == kStreets ? kStreetCount : kCrossCount;
        for (int i = 0; i < count; ++i)
            db.Exec(insert, {QStringLiteral("Streets"), ++id, QString::fromUtf8(names[i])});
    }
}

// The directories' further fields and the directories only their windows read, so that every
// directory window lists real records.
void AddDirectoryDetails(TStorage& db)
{
    const QString item = QStringLiteral("INSERT OR IGNORE INTO directories (Kind, Id, Cap, Color) VALUES (?, ?, ?, ?)");
    const QString value =
        QStringLiteral("INSERT OR REPLACE INTO directory_values (Kind, Id, Field, Value) VALUES (?, ?, ?, ?)");
    const auto values = [&](const char* kind, int id, const QStringList& fieldsAndValues) {
        for (int i = 0; i + 1 < fieldsAndValues.size(); i += 2)
            db.Exec(value, {QString::fromLatin1(kind), id, fieldsAndValues[i], fieldsAndValues[i + 1]});
    };
    const auto L = [](const char* s) { return QString::fromUtf8(s); };
    values("Organiz", 1,
        {L("Adres"), L("ул. Садовая, 1"), L("Contact"), L("Сидоров П. П."), L("Phone"), L("22-33-44"), L("DopInfo"),
            L("эксплуатирующая")});
    values(
        "Organiz", 2, {L("Adres"), L("ул. Заводская, 12"), L("Contact"), L("Орлова Е. В."), L("Phone"), L("25-10-10")});
    values("Organiz", 3, {L("Adres"), L("ул. Садовая, 15"), L("Phone"), L("21-00-07")});
    values("Nazn", 1, {L("DopInfo"), L("многоквартирный")});
    values("Nazn", 2, {L("DopInfo"), L("общеобразовательная")});
    const char* fittings[][6] = {{"ручной", "сталь", "30с41нж", "0.5", "1", "клиновая"},
        {"электрический", "чугун", "32ч906р", "2", "1", ""}, {"ручной", "латунь", "11б27п", "10", "2", ""}};
    for (int i = 0; i < 3; ++i)
        values("Armatura", i + 1,
            {L("Privod"), L(fittings[i][0]), L("Material"), L(fittings[i][1]), L("GOST"), L(fittings[i][2]), L("Sopr"),
                L(fittings[i][3]), L("Prisoed"), L(fittings[i][4]), L("DopInfo"), L(fittings[i][5])});
    values("Otvet", 1, {L("Dolzhnost"), L("мастер участка"), L("Phone"), L("22-33-45")});
    values("Otvet", 2, {L("Dolzhnost"), L("инженер"), L("Adres"), L("ул. Садовая, 1")});
    values("ElevTypes", 1, {L("DopInfo"), L("сопло 3-10 мм")});
    const char* meters[][14] = {
        {"теплосчетчик", "4", "электромагнитный", "15", "150", "0.03", "300", "3", "1", "1.6", "0", "150", "25"},
        {"теплосчетчик", "4", "электромагнитный", "25", "200", "0.1", "500", "5", "3", "2.5", "0", "150", "20"},
        {"тепловычислитель", "5", "вихревой", "50", "300", "1", "800", "5", "2", "1.6", "5", "175", "30"}};
    const QStringList meterFields = {L("Tip"), L("PoverochInterval"), L("TipPreobr"), L("DiamMin"), L("DiamMax"),
        L("Gmin"), L("Gmax"), L("DlinaDo"), L("DlinaPosle"), L("Pmax"), L("Tmin"), L("Tmax"), L("Poteri")};
    for (int i = 0; i < 3; ++i) {
        QStringList fv;
        for (int f = 0; f < meterFields.size(); ++f)
            fv << meterFields[f] << L(meters[i][f]);
        values("Schetchik", i + 1, fv);
    }
    values("Isolations", 1, {L("Prim"), L("маты")});
    values("NetWorkTypes", 1, {L("DopInfo"), L("закрытая система")});
    // The devices the demo CTPs keep their records of, with their flow, hours and remark.
    const char* sarz[][4] = {{"РТ-ДО-25", "2.5", "1200", ""}, {"РТ-ДО-50", "1.2", "800", "резерв"}};
    for (int i = 0; i < 2; ++i) {
        db.Exec(item, {QStringLiteral("SARZ"), i + 1, L(sarz[i][0]), 0});
        values("SARZ", i + 1, {L("Rashod"), L(sarz[i][1]), L("KolChasov"), L(sarz[i][2]), L("Prim"), L(sarz[i][3])});
    }
    const char* density[][2] = {
        {"4", "1000"}, {"20", "998.2"}, {"50", "988.1"}, {"70", "977.8"}, {"100", "958.4"}, {"150", "917"}};
    for (int i = 0; i < 6; ++i) {
        db.Exec(item, {QStringLiteral("PlotnostVoda"), i + 1, QStringLiteral(""), 0});
        values("PlotnostVoda", i + 1, {L("Temper"), L(density[i][0]), L("Plotnost"), L(density[i][1])});
    }
    const int periods[][3] = {
        {1950, 1970, 0x0000C0}, {1971, 1990, 0x00A0FF}, {1991, 2010, 0x00C000}, {2011, 2030, 0xC08000}};
    for (int i = 0; i < 4; ++i) {
        db.Exec(item, {QStringLiteral("UchZakladkaColors"), i + 1, QStringLiteral(""), periods[i][2]});
        values("UchZakladkaColors", i + 1,
            {L("GodMin"), QString::number(periods[i][0]), L("GodMax"), QString::number(periods[i][1])});
    }
    const char* reasons[][2] = {{"Плановый ремонт", "по графику"}, {"Авария", ""}, {"Гидравлические испытания", ""},
        {"Задолженность", "по решению поставщика"}};
    for (int i = 0; i < 4; ++i) {
        db.Exec(item, {QStringLiteral("SwitchesReasons"), i + 1, L(reasons[i][0]), 0});
        values("SwitchesReasons", i + 1, {L("Prim"), L(reasons[i][1])});
    }
    const QString tk = QStringLiteral(
        "INSERT OR IGNORE INTO tk_types (Id, Caption, Sign, Color, Geom, Size) VALUES (?, ?, ?, ?, ?, ?)");
    db.Exec(tk, {1, L("Тепловая камера"), L("ТК"), 0xC0C0C0, 0, 12});
    db.Exec(tk, {2, L("Колодец"), L("К"), 0xFFFFFF, 1, 10});
    // The pipe types' limits and the roughness of their sizes.
    values("PipeTypes", 1, {L("MaxTemp"), L("150"), L("Prim"), L("электросварные")});
    values("PipeTypes", 2, {L("MaxTemp"), L("95"), L("Prim"), L("ПЭ 100")});
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO directory_values (Kind, Id, Field, Value) SELECT 'PipeDiams', Id, "
                           "'Sher', CASE IdMater WHEN 1 THEN '0.5' ELSE '0.01' END FROM pipe_diameters"));
    // The normative temperatures beside the active year (AddNormPeriods): an empty group and a
    // group of the year's months with May split in two and its own annual row.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO norm_temp_groups (Id, IsActive, Caption, Prim) VALUES "
                           "(2, 0, 'Резервная', ''), (3, 0, 'Демоград, по половинам мая', '')"));
    const struct
    {
        int Month;
        const char* Period;
        double Grunt, Voz, Holod;
        int Hours;
        bool Otop;
    } months[] = {{1, "", 1.2, -10.2, 4, 744, true}, {2, "", 0.8, -9.6, 4, 672, true}, {3, "", 0.9, -4.7, 4, 744, true},
        {4, "", 2.8, 4.0, 5, 720, true}, {5, "1-15", 6.5, 10.5, 7, 360, true}, {5, "16-31", 8.0, 13.0, 9, 384, false},
        {6, "", 11.0, 16.6, 12, 720, false}, {7, "", 13.5, 18.7, 15, 744, false}, {8, "", 14.0, 16.8, 15, 744, false},
        {9, "", 11.8, 11.1, 12, 720, false}, {10, "", 8.0, 5.2, 8, 744, true}, {11, "", 4.6, -1.2, 5, 720, true},
        {12, "", 2.3, -6.1, 4, 744, true}};
    const QString period = QStringLiteral(
        "INSERT OR IGNORE INTO norm_temp_periods (Id, IdGroup, Month, Period, Temp_Grunt, Temp_Voz, TempHolodVoda, "
        "KolChasov, Ispitanie, Zapolnenie, IsOtop, SredneGod) VALUES (?, 3, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
    int periodId = 200;
    for (const auto& m : months)
        db.Exec(period,
            {++periodId, m.Month, L(m.Period), m.Grunt, m.Voz, m.Holod, m.Hours, m.Month == 6 ? 1 : 0,
                m.Month == 9 ? 1 : 0, m.Otop ? 1 : 0});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO norm_temp_periods (Id, IdGroup, Month, Temp_Grunt, Temp_Voz, "
                           "TempHolodVoda, KolChasov, SredneGod) VALUES (300, 3, 13, 6.3, 3.9, 7.8, 8760, 1)"));
    // A hot-water regime of the distribution networks in January whose return is the default.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO norm_water_temps (Id, IdPurpose, IdPeriod, Rezhim, IdTabPipe, "
                           "Rezhim_Pod, Rezhim_Obr, Temp_Pod, Temp_Obr) VALUES (1000, 2, 1, 6, 2, '65', '', 65, 45)"));
    // The forum: a rubric with a theme and its first message (RTF, Cyrillic as \u escapes).
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO forum_nodes (Id, IdUser, Caption, IdFrom) SELECT 1, MIN(Id), "
                           "'Общие вопросы', 0 FROM users"));
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO forum_nodes (Id, IdUser, Caption, IdFrom) SELECT 2, MIN(Id), "
                           "'Подготовка к отопительному сезону', 1 FROM users"));
    QString greeting;
    for (const QChar ch : QStringLiteral("Начинаем опрессовку сетей с 1 августа."))
        greeting += ch.unicode() < 0x80 ? QString(ch) : QStringLiteral("\\u%1?").arg(ch.unicode());
    db.Exec(
        QStringLiteral("INSERT OR IGNORE INTO forum_messages (Id, IdTheme, IdUser, Date, Msg) SELECT 1, 2, MIN(Id), "
                       "1754000000000, CAST(? AS BLOB) FROM users"),
        {QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\uc1{\\fonttbl{\\f0 Arial;}}\\pard\\ql{\\f0\\fs20\\b %1}}")
                .arg(greeting)
                .toLatin1()});
    // The appliances' temperature drops and specific volumes.
    const QString appliance = QStringLiteral(
        "INSERT OR IGNORE INTO appliance_values (Id, IdPribor, Tau1, Tau2, Obem) VALUES (?, ?, ?, ?, ?)");
    const double drops[][2] = {{95, 70}, {105, 70}, {130, 70}, {150, 70}};
    int id = 0;
    for (int pribor = 1; pribor <= 3; ++pribor)
        for (int i = 0; i < 4; ++i)
            db.Exec(appliance, {++id, pribor, drops[i][0], drops[i][1], (pribor * 7.5 + 30.0) / (i + 1)});
}

// The pipes' passport data: every pipe's material and diameter entries (the standard sizes in
// steel and polyethylene), the heat pipes' insulation and laying (in a channel where one carries
// them, else underground without one), the materials of chambers and wells and the directory of
// local resistances.
// The chambers of the model with their records and a fitting record on the first section
// entering each (its supply valve closed on every third chamber); the valves with a brand and
// their diameters.
void AddChamberPassports(TStorage& db, int model)
{
    db.Exec(QStringLiteral(
                "INSERT OR IGNORE INTO tk_info (IdTKam, Street, IdType, Dlina, Shirina, Visota, TolSten, Material, "
                "Zagaz, Drenazh, Zalitie, KolLukov, Nadzem, Otvet, Prin, DopInfo, God) "
                "SELECT Id, -1, 1 + Id % 2, 2.5, 2.0, 1.8, 0.2, 1, 'нет', Id % 4, 'нет', 1 + Id % 2, 0.1, "
                "1, 1, 'Обследована', 1975 + Id % 30 FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        {model, SchemTip::TKam});
    // A chamber stands on the heat main, in its district's main street.
    for (int d = 0;; ++d) {
        QSqlQuery district = db.Exec(
            QStringLiteral("SELECT Id FROM konturs WHERE IdObject = ? AND Caption = ?"), {model, DistrictCaption(d)});
        if (!district.next())
            break;
        db.Exec(QStringLiteral("UPDATE tk_info SET Street = COALESCE((SELECT Id FROM directories WHERE Kind = "
                               "'Streets' AND Cap = ?), -1) WHERE IdTKam IN (SELECT Id FROM scheme_rows WHERE "
                               "IdObject = ? AND Tip = ? AND IdKontur = ?)"),
            {MainStreet(d), model, SchemTip::TKam, district.value(0)});
    }
    db.Exec(QStringLiteral(
                "INSERT INTO tk_fittings (Id, IdTKam, IdUch, Cap, DiamP, DiamO, StepP, MarkaP, MarkaO, PrisoedP, "
                "PrisoedO) SELECT t.IdTKam, t.IdTKam, (SELECT MIN(r.Id) FROM scheme_rows r WHERE r.IdObject = ? AND "
                "r.Tip = ? AND (abs(r.Nusel) = t.IdTKam OR abs(r.Kusel) = t.IdTKam)), 'З-' || t.IdTKam, 150, 150, "
                "CASE WHEN t.IdTKam % 3 = 0 THEN 1 ELSE 0 END, 1, 2, 1, 1 FROM tk_info t WHERE t.IdTKam IN (SELECT Id "
                "FROM scheme_rows WHERE "
                "IdObject = ?) AND EXISTS (SELECT 1 FROM "
                "scheme_rows r WHERE r.IdObject = ? AND r.Tip = ? AND (abs(r.Nusel) = t.IdTKam OR abs(r.Kusel) = "
                "t.IdTKam))"),
        {model, SchemTip::Pipe, model, model, SchemTip::Pipe});
    // A valve as wide as the pipe it stands on (the nominal size of the widest pipe at it): the
    // widest pipe at each object found in one read of the pipes, not in a read of them all for
    // each valve.
    const QString ends = QStringLiteral("SELECT abs(p.%1), s.DiamU_P FROM scheme_rows p INDEXED BY "
                                        "scheme_rows_network_pipe_ends JOIN section_params s ON s.IdSection = p.Id "
                                        "WHERE p.Tip = 2");
    // One on no pipe has the usual size.
    db.Exec(QStringLiteral("WITH ends(v, d) AS (%1 UNION ALL %2), widest(v, d) AS (SELECT v, max(d) FROM ends GROUP "
                           "BY v) UPDATE valve_params SET DiamP = COALESCE(x.d, 200), MarkaP = 1, MarkaO = 1, "
                           "PrisoedP = 1, PrisoedO = 1 FROM (SELECT vp.IdValve AS id, w.d AS d FROM valve_params vp "
                           "LEFT JOIN widest w ON w.v = vp.IdValve WHERE vp.DiamP = 0) x WHERE x.id = "
                           "valve_params.IdValve")
                .arg(ends.arg(QLatin1String("Nusel")), ends.arg(QLatin1String("Kusel"))));
    db.Exec(QStringLiteral("UPDATE valve_params SET DiamO = DiamP WHERE DiamO = 0"));
    db.Exec(QStringLiteral("UPDATE tk_fittings SET DiamP = COALESCE((SELECT s.DiamU_P FROM section_params s WHERE "
                           "s.IdSection = tk_fittings.IdUch AND s.DiamU_P > 0), DiamP), DiamO = COALESCE((SELECT "
                           "s.DiamU_O FROM section_params s WHERE s.IdSection = tk_fittings.IdUch AND s.DiamU_O > 0), "
                           "DiamO)"));
}

void AddPipePassports(TStorage& db, int model)
{
    // The sizes the demo's sections are laid in join the standard ones where the material lacks
    // them; every size is insulated to 100 mm over its outer diameter.
    const QString diam =
        QStringLiteral("INSERT INTO pipe_diameters (Id, IdMater, DiamV, DiamU, DiamN, Stenka) SELECT "
                       "(SELECT COALESCE(max(Id), 0) + 1 FROM pipe_diameters), ?, ?, ?, ?, ? WHERE NOT EXISTS "
                       "(SELECT 1 FROM pipe_diameters WHERE IdMater = ? AND DiamV = ?)");
    for (int mater : {1, 2})
        for (const auto& d : kSizes)
            db.Exec(diam, {mater, d[0], d[1], d[2], (d[2] - d[0]) / 2, mater, d[0]});
    db.Exec(diam,
        {1, kMainSizes[0][0], kMainSizes[0][1], kMainSizes[0][2], (kMainSizes[0][2] - kMainSizes[0][0]) / 2, 1,
            kMainSizes[0][0]});
    db.Exec(QStringLiteral("UPDATE pipe_diameters SET DiamIsol = DiamN + 100 WHERE DiamIsol = 0"));
    // The roughness of every size, those added here among them.
    db.Exec(QStringLiteral("INSERT OR REPLACE INTO directory_values (Kind, Id, Field, Value) SELECT 'PipeDiams', Id, "
                           "'Sher', CASE IdMater WHEN 1 THEN '0.5' ELSE '0.01' END FROM pipe_diameters"));
    db.Exec(QStringLiteral(
                "INSERT OR IGNORE INTO section_passport (IdSection, IdDiamTab, IdDiamP, IdDiamO, P_TipIzol, O_TipIzol, "
                "P_TolIzol, O_TolIzol, Prokladka, Glubina, Rasstoyanie, SoprP, SoprO) SELECT r.Id, 1, "
                "COALESCE((SELECT d.Id FROM pipe_diameters d WHERE d.IdMater = 1 AND d.DiamV = s.DiamV_P), 0), "
                "COALESCE((SELECT d.Id FROM pipe_diameters d WHERE d.IdMater = 1 AND d.DiamV = s.DiamV_O), 0), "
                "CASE WHEN n.IdBase IN (0, 1) THEN 1 + r.Id % 2 ELSE 0 END, "
                "CASE WHEN n.IdBase IN (0, 1) THEN 1 + r.Id % 2 ELSE 0 END, "
                "CASE WHEN n.IdBase IN (0, 1) THEN 40 + 10 * (r.Id % 3) ELSE 0 END, "
                "CASE WHEN n.IdBase IN (0, 1) THEN 30 + 10 * (r.Id % 3) ELSE 0 END, "
                "CASE WHEN n.IdBase IN (0, 1) THEN 3 ELSE 0 END, 1.2, 0.4, 2.5, 2.5 "
                "FROM scheme_rows r JOIN section_params s ON s.IdSection = r.Id "
                "LEFT JOIN network_types n ON n.Id = r.IdNetwork WHERE r.IdObject = ? AND r.Tip = ?"),
        {model, SchemTip::Pipe});
    // The channels' own laying: 1.2 m high, 1.5 m wide, 1.8 m deep.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO section_passport (IdSection, Prokladka, Visota, Glubina, Shirina) "
                           "SELECT Id, 1, 1.2, 1.8, 1.5 FROM scheme_rows WHERE IdObject = ? AND Tip = ?"),
        {model, SchemTip::Kanal});
    const QString mater = QStringLiteral("INSERT OR IGNORE INTO materials (Id, Cap, DopInfo) VALUES (?, ?, ?)");
    // An empty note, not none: the note may not be NULL, and OR IGNORE would drop the row.
    db.Exec(mater, {1, QStringLiteral("Сталь"), QStringLiteral("")});
    db.Exec(mater, {2, QStringLiteral("Чугун"), QStringLiteral("")});
    db.Exec(mater, {3, QStringLiteral("Полиэтилен"), QStringLiteral("ПЭ 100")});
    db.Exec(mater, {4, QStringLiteral("Бетон"), QStringLiteral("сборный железобетон")});
    const QString skms = QStringLiteral("INSERT OR IGNORE INTO skms (Id, Cap, KMS) VALUES (?, ?, ?)");
    db.Exec(skms, {1, QStringLiteral("Задвижка"), 0.5});
    db.Exec(skms, {2, QStringLiteral("Отвод 90°"), 0.3});
    db.Exec(skms, {3, QStringLiteral("Тройник на проход"), 1.0});
    db.Exec(skms, {4, QStringLiteral("Компенсатор сальниковый"), 0.3});
}

// A regulator set into the CTP's feed as the scheme editor inserts one into a pipe: the feed ends
// at the regulator's inlet, and a copy of it, with the rest of its length, goes on from the
// regulator's outlet into the CTP. The feed's path is the one the district builder lays (Ctp).
void PutIntoFeed(TStorage& db, TTownBuilder& b, int ctp, int regulator, QPointF ctpAt, QPointF at)
{
    QSqlQuery feed =
        db.Exec(QStringLiteral("SELECT p.Id, p.IdKontur FROM scheme_rows p WHERE p.Tip = ? AND p.IdNetwork = ? AND "
                               "p.Kusel = ? ORDER BY p.Id LIMIT 1"),
            {SchemTip::Pipe, kHeat, ctp});
    if (regulator <= 0 || !feed.next())
        return;
    const int first = feed.value(0).toInt();
    const QPointF chamber = ctpAt - QPointF(110, 40);
    const QList<QPointF> before = {chamber, chamber + QPointF(14, 22), at};
    TRowSpec rest;
    rest.Tip = SchemTip::Pipe;
    rest.Points = {at, QPointF(ctpAt.x() + 35, at.y()), QPointF(ctpAt.x() + 35, ctpAt.y())};
    rest.Kontur = feed.value(1).toInt();
    rest.Network = kHeat;
    rest.ZBuf = kZPipe;
    rest.Nusel = -regulator;
    rest.Kusel = ctp;
    feed.finish();
    const int second = b.Label(rest);
    db.Exec(QStringLiteral("UPDATE scheme_rows SET Xo = ?, Yo = ?, XY = ?, XYCount = ?, Kusel = ? WHERE Id = ?"),
        {chamber.x(), chamber.y(), PackXY(before, chamber.x(), chamber.y()), static_cast<int>(before.size()), regulator,
            first});
    for (const QString& table : {QStringLiteral("section_params"), QStringLiteral("element_classes")}) {
        QStringList columns = FindTable(table)->ColumnNames();
        const QString key = columns.takeFirst();
        const QString list = columns.join(QStringLiteral(", "));
        db.Exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT ?, %3 FROM %1 WHERE %2 = ?").arg(table, key, list),
            {second, first});
    }
    const QString length = QStringLiteral("UPDATE section_params SET DlinaP = ?, DlinaO = ? WHERE IdSection = ?");
    db.Exec(length, {Length(before), Length(before), first});
    db.Exec(length, {Length(rest.Points), Length(rest.Points), second});
}

// A regulator on the feed of the first district's first CTP and a clean-water reservoir
// beside its pumping station, which the reservoir feeds through a water pipe into its suction;
// the reservoir has its regime on the water network, without which it has no passport.
void AddDistrictEquipment(TStorage& db, int model)
{
    const int kontur = FirstTopKontur(db, model);
    QSqlQuery ctp =
        db.Exec(QStringLiteral("SELECT Xo, Yo, Id FROM scheme_rows WHERE IdObject = ? AND IdKontur = ? AND Tip = ? "
                               "ORDER BY Id LIMIT 1"),
            {model, kontur, SchemTip::CTP});
    QSqlQuery pns = db.Exec(
        QStringLiteral("SELECT Id, Xo, Yo, Geo FROM scheme_rows WHERE IdObject = ? AND IdKontur = ? AND Tip = ? "
                       "ORDER BY Id LIMIT 1"),
        {model, kontur, SchemTip::PNS});
    if (!ctp.next() || !pns.next())
        return;
    TTownBuilder b(db, model, 3);
    // The CTP's feed runs along its top edge, 18 above it; the regulator (20 by 20) sits on it.
    const QPointF ctpAt(ctp.value(0).toDouble(), ctp.value(1).toDouble());
    const int ctpId = ctp.value(2).toInt();
    const QPointF regulatorAt = ctpAt + QPointF(-30, -18);
    TRowSpec reg;
    reg.Tip = SchemTip::Regul;
    reg.Xo = regulatorAt.x() - 10;
    reg.Yo = regulatorAt.y() - 10;
    reg.Xcap = -4;
    reg.Ycap = -22;
    reg.Cod = QStringLiteral("РД-1");
    reg.Kontur = kontur;
    reg.Network = kHeat;
    reg.ZBuf = kZPoint;
    // It takes part in the calculation.
    const int regulator = b.Element(reg);
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO calc_results (IdElem, InCalc) VALUES (?, 1)"), {regulator});

    const QPointF station(pns.value(1).toDouble(), pns.value(2).toDouble());
    TRowSpec tank;
    tank.Tip = SchemTip::Reservuar;
    tank.Vid = 4; // the kind of source, as the boiler house, CTP and pump station carry theirs
    tank.Points = Rect(station.x() + 140, station.y() - 110, 80, 50);
    tank.Cod = QStringLiteral("РЧВ-1");
    tank.Ycap = -16;
    tank.Kontur = kontur;
    tank.Network = kColdWater;
    tank.ZBuf = kZArea;
    const int reservoir = b.Element(tank);
    // On the station's ground; its outlet's head is the level of its water, which the station's
    // pumps lift.
    db.Exec(QStringLiteral("UPDATE scheme_rows SET Geo = ? WHERE Id = ?"), {pns.value(3).toDouble(), reservoir});
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO istok_networks (IdIstok, IdNetwork, NaporP) VALUES (?, ?, ?)"),
        {reservoir, kColdWater, kReservoirLevel});
    db.Exec(QStringLiteral("INSERT INTO equip_params (IdElem, VisotaVoda, InWork) VALUES (?, ?, 1) "
                           "ON CONFLICT(IdElem) DO UPDATE SET VisotaVoda = excluded.VisotaVoda, InWork = 1"),
        {reservoir, kReservoirLevel});

    TRowSpec pipe;
    pipe.Tip = SchemTip::Pipe;
    // Down from the tank and along into the station's side, clear of the district's title.
    pipe.Points = {station + QPointF(180, -60), station + QPointF(180, 12), station + QPointF(90, 12)};
    pipe.Kontur = kontur;
    pipe.Network = kColdWater;
    pipe.ZBuf = kZPipe;
    pipe.Nusel = reservoir;
    pipe.Kusel = pns.value(0).toInt();
    const int id = b.Element(pipe);
    b.Section(id, 3, Length(pipe.Points), 2005);
    PutIntoFeed(db, b, ctpId, regulator, ctpAt, regulatorAt);
    // Into the base layer with the rest of the town.
    AddBaseLayer(db, model);
}

// The quarters of a model as closed polygons on a layer of their own ("Кварталы"), so that the
// load summary by the polygons of a layer has areas to group consumers by: a rectangle around
// the houses of each contour that holds some, filled pale green under everything else. The layer
// is hidden until the user shows it: the scheme looks as it did without it.
void AddQuarterPolygons(TStorage& db, int model)
{
    constexpr double kMargin = 45;
    constexpr int kZUnder = 500;
    QSqlQuery next = db.Exec(QStringLiteral("SELECT coalesce(max(Id), 0) + 1 FROM layers WHERE IdObject = ?"), {model});
    const int id = next.next() ? next.value(0).toInt() : 1;
    next.finish();
    db.Exec(QStringLiteral("INSERT INTO layers (IdObject, Id, Caption, IsVisible) VALUES (?, ?, ?, 0)"),
        {model, id, QStringLiteral("Кварталы")});
    const QString row =
        QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, Xcap, Ycap, Color, ColorBorder, "
                       "IdKontur, IdLayer, zBuf) VALUES (?, ?, ?, ?, ?, 4, 1, 1, ?, ?, ?, ?, ?)");
    // Colours as the client keeps them, 0x00BBGGRR: a pale green fill, a darker green outline.
    constexpr int fill = 0xDAEFE2, border = 0x47AD70;
    for (const QVariantList& a : HouseAreas(db, model)) {
        const double x = a[1].toDouble() - kMargin, y = a[2].toDouble() - kMargin;
        const QList<QPointF> outline =
            Rect(x, y, a[3].toDouble() + kHouseW + kMargin - x, a[4].toDouble() + kHouseH + kMargin - y);
        db.Exec(row, {model, SchemTip::Line, x, y, PackXY(outline, x, y), fill, border, a[0], id, kZUnder});
    }
}

} // namespace

void CreateDemoAccounts(TStorage& db)
{
    db.Begin();
    try {
        AddRole(db, kAdminRole, QStringLiteral("Администратор"));
        AddRole(db, kViewerRole, QStringLiteral("Просмотр"));
        for (const char* rule : kRules) {
            const QString name = QString::fromLatin1(rule);
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO access_rules (RoleId, ObjName, AccessType) VALUES (?, ?, 2)"),
                {kAdminRole, name});
            db.Exec(QStringLiteral("INSERT OR IGNORE INTO access_rules (RoleId, ObjName, AccessType) VALUES (?, ?, 1)"),
                {kViewerRole, name});
        }
        const QString insertUser = QStringLiteral(
            "INSERT OR IGNORE INTO users (Id, OsLogin, FIO, RoleId, ReadOnly, AllKontursAllowed, DynamicLoading, "
            "CanEditBase, PingInterval, IdUserRes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        db.Exec(insertUser,
            {1, QStringLiteral("admin"), QStringLiteral("Иванов Иван Иванович"), kAdminRole, 0, 1, 0, 1, 30000, 0});
        db.Exec(insertUser,
            {2, QStringLiteral("engineer"), QStringLiteral("Петров Пётр Петрович"), kAdminRole, 0, 1, 1, 0, 30000, 1});
        db.Exec(insertUser,
            {3, QStringLiteral("viewer"), QStringLiteral("Сидорова Анна Сергеевна"), kViewerRole, 1, 0, 0, 0, 60000,
                0});
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

void MapDemoUser(TStorage& db, const QString& osLogin, bool readOnly)
{
    if (readOnly)
        AddRole(db, kViewerRole, QStringLiteral("Просмотр"));
    else
        AddRole(db, kAdminRole, QStringLiteral("Администратор"));
    db.Exec(
        QStringLiteral("INSERT INTO users (OsLogin, FIO, RoleId, ReadOnly, PingInterval) VALUES (?, ?, ?, ?, 30000) "
                       "ON CONFLICT(OsLogin) DO UPDATE SET RoleId = excluded.RoleId, ReadOnly = excluded.ReadOnly, "
                       "PingInterval = 30000"),
        {osLogin, osLogin, readOnly ? kViewerRole : kAdminRole, readOnly ? 1 : 0});
    SetDemoPlace(db);
}

namespace {

// Bytes of a picture saved in a format ("JPEG", "BMP").
QByteArray Saved(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// A house's front as a photograph would show it: sky, walls, windows and a roof.
QImage HouseFront(int floors)
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(QColor(150, 190, 230));
    QPainter p(&image);
    p.fillRect(0, 260, 480, 60, QColor(90, 120, 70));
    const int top = 260 - floors * 36;
    p.fillRect(90, top, 300, 260 - top, QColor(200, 170, 140));
    p.setBrush(QColor(120, 60, 50));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(80, top), QPoint(400, top), QPoint(240, top - 60)}));
    for (int f = 0; f < floors; ++f)
        for (int w = 0; w < 5; ++w)
            p.fillRect(110 + w * 58, top + 8 + f * 36, 30, 22, QColor(70, 100, 140));
    return image;
}

// A building's plan in DXF: the outer walls, a partition and the inlet.
QByteArray PlanDxf()
{
    QByteArray out = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
    auto line = [&out](double x1, double y1, double x2, double y2) {
        out += QStringLiteral("0\r\nLINE\r\n8\r\n0\r\n10\r\n%1\r\n20\r\n%2\r\n11\r\n%3\r\n21\r\n%4\r\n")
                   .arg(x1)
                   .arg(y1)
                   .arg(x2)
                   .arg(y2)
                   .toLatin1();
    };
    line(0, 0, 24000, 0);
    line(24000, 0, 24000, 12000);
    line(24000, 12000, 0, 12000);
    line(0, 12000, 0, 0);
    line(9000, 0, 9000, 12000);
    line(9000, 6000, 24000, 6000);
    line(-3000, 3000, 0, 3000);
    out += "0\r\nENDSEC\r\n0\r\nEOF\r\n";
    return out;
}

// The list preview of a drawing: a sheet with a few lines.
QImage SheetPreview()
{
    QImage image(70, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QPen(QColor(40, 70, 130), 2));
    p.drawRect(12, 6, 46, 58);
    p.drawLine(18, 20, 52, 20);
    p.drawLine(18, 32, 52, 32);
    p.drawLine(35, 20, 35, 56);
    return image;
}

// Photographs of the first consumers with an address, and the first one's plan.
void AddDemoImages(TStorage& db, int model)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip = ? AND IdAddress > 0 "
                                         "ORDER BY Id LIMIT 3"),
        {model, SchemTip::Potreb});
    QList<int> consumers;
    while (q.next())
        consumers << q.value(0).toInt();
    const QString insert = QStringLiteral("INSERT INTO images (Id2d, Caption, DopInfo, FileType, Img, PreviewImg, "
                                          "WhenLoaded) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const qint64 when = QDateTime(QDate(2024, 5, 14), QTime(10, 30)).toMSecsSinceEpoch();
    for (int i = 0; i < consumers.size(); ++i) {
        const QImage front = HouseFront(3 + i * 2);
        db.Exec(insert,
            {consumers[i], QStringLiteral("Фасад"), QStringLiteral("Снимок с улицы"), QStringLiteral(".jpg"),
                Saved(front, "JPEG"),
                Saved(front.scaled(70, 70, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_RGB888),
                    "BMP"),
                when + i * 86400000ll});
    }
    if (!consumers.isEmpty())
        db.Exec(insert,
            {consumers.first(), QStringLiteral("План первого этажа"), QStringLiteral(""), QStringLiteral(".dxf"),
                PlanDxf(), Saved(SheetPreview().convertToFormat(QImage::Format_RGB888), "BMP"), when});
}

// The houses with images stand also in the water and wastewater networks and in the view of all
// networks (network 0), at the same place and address, so that their passports of each view
// open from the scheme.
void AddDemoBuildingsInAllViews(TStorage& db, int model)
{
    QSqlQuery q = db.Exec(QStringLiteral("SELECT DISTINCT Id2d FROM images ORDER BY Id2d"));
    QList<int> houses;
    while (q.next())
        houses << q.value(0).toInt();
    const QString cols =
        ColumnListWithout(AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")}), QStringLiteral("Id"));
    for (int house : houses)
        for (int network : {0, kColdWater, kDrain}) {
            QSqlQuery copy = db.Exec(
                QStringLiteral("INSERT INTO scheme_rows (%1) SELECT %1 FROM scheme_rows WHERE Id = ? AND IdObject = ?")
                    .arg(cols),
                {house, model});
            db.Exec(QStringLiteral("UPDATE scheme_rows SET IdNetwork = ? WHERE Id = ?"),
                {network, copy.lastInsertId().toInt()});
        }
}

} // namespace

namespace {
int BuildTownModel(
    TStorage& db, int elements, const QString& caption, bool waterServices, TTownDensity density, bool seeded);
} // namespace

// The heating parameters of the demo's runs: the launch's text with its default settings at the
// design outdoor temperature.
const QString kDemoRunText =
    QStringLiteral("Temp=-25, Ras_Tochnost=0.001, Ras_TeploTochnost=5, Dol_Poter=20, TeploPoteriType=0, TeploKoefID=0, "
                   "MaxNapor=25, MinSoplo=3, MinShaiba=3, TempGVS_obr=30, TempHVZ=5, TempHVL=15, IsNewElevMethod=1");

void CreateDemoData(TStorage& db)
{
    CreateDemoAccounts(db);
    const int base = BuildTownModel(db, 8000, QStringLiteral("Демоград"), true, TTownDensity::Sparse, false);
    InTransaction(db, [&] {
        AddPassportDirectories(db);
        AddStreetPlaces(db);
        AddDirectoryDetails(db);
        AddDistrictEquipment(db, base);
        AddPipePassports(db, base);
        AddChamberPassports(db, base);
        AddBuildingsAndTenants(db, base);
        AddPlots(db, base);
        AddDispatchReadings(db, base);
        AddDemoImages(db, base);
        AddDemoBuildingsInAllViews(db, base);
        // The water and wastewater networks each in a layer of their own, so that
        // they can be hidden or locked apart from the heat network.
        const QString layer = QStringLiteral("INSERT OR IGNORE INTO layers (IdObject, Id, Caption) VALUES (?, ?, ?)");
        db.Exec(layer, {base, 2, QStringLiteral("Водопровод")});
        db.Exec(layer, {base, 3, QStringLiteral("Канализация")});
        db.Exec(QStringLiteral("UPDATE scheme_rows SET IdLayer = 2 WHERE IdObject = ? AND IdNetwork = ?"),
            {base, kColdWater});
        db.Exec(QStringLiteral(
                    "UPDATE scheme_rows SET IdLayer = 3 WHERE IdObject = ? AND IdNetwork = ? AND Tip IN (?, ?, ?)"),
            {base, kDrain, SchemTip::Pipe, kTipDrainWell, SchemTip::DrainClear});
        AddQuarterPolygons(db, base);
        KeepKindsInStep(db);
        return 0;
    });
    // An adjusted town, as a network is handed over after its adjustment: the throttle devices
    // at every input sized by "Наладка" and written into the systems' source data; then the
    // results the view modes and result windows show before any run of the user's, every
    // source's networks calculated as "Расчет" at the design outdoor temperature, which with the
    // devices gives each consumer its plan flow.
    InTransaction(db, [&] {
        CalculateModel(db, base, 2, kDemoRunText, true);
        QSqlQuery adjusted = db.Exec(QStringLiteral("SELECT DISTINCT IdIstok, IdNetwork FROM calc_throttles"));
        QList<std::pair<int, int>> pairs;
        while (adjusted.next())
            pairs.append({adjusted.value(0).toInt(), adjusted.value(1).toInt()});
        for (const auto& [source, network] : std::as_const(pairs))
            ExportThrottles(db, source, network);
        return CalculateModel(db, base, 1, kDemoRunText);
    });
    InTransaction(db, [&] {
        QList<int> networks;
        QSqlQuery q = db.Exec(QStringLiteral("SELECT Id FROM network_types ORDER BY Id"));
        while (q.next())
            networks.append(q.value(0).toInt());

        TNewModel v;
        v.Parent = base;
        v.Caption = QStringLiteral("Демоград (реконструкция)");
        v.DopInfo = QStringLiteral("Вариант реконструкции всей сети");
        v.IdRole = kAdminRole;
        v.IdCity = 1;
        const int whole = CreateVariant(db, v, {0, 0, 0, networks});
        CopyModelLayers(db, base, whole);

        TNewModel d = v;
        d.Parent = whole;
        d.Caption = QStringLiteral("Демоград (реконструкция) - Район 1");
        d.DopInfo = QStringLiteral("Район 1 с кварталами");
        const int district = CreateVariant(db, d, {2, FirstTopKontur(db, whole), 0, networks});
        CopyModelLayers(db, whole, district);
        return district;
    });
    SetDemoPlace(db);
}

namespace {

// A town as GenerateTown makes it; with seeded, the results of a calculation made up from the
// ids (SeedCalcFigures), else none until a run calculates them.
int BuildTownModel(
    TStorage& db, int elements, const QString& caption, bool waterServices, TTownDensity density, bool seeded)
{
    return InTransaction(db, [&] {
        AddDirectories(db);
        TNewModel m;
        m.Caption = caption;
        m.IdCity = 1;
        m.DopInfo = QStringLiteral("Сгенерированный город: %1 элементов схемы").arg(elements);
        const int model = InsertModel(db, m);
        TTownBuilder b(db, model, elements);
        BuildTown(b, elements, density);
        if (waterServices)
            ConnectColdWaterHouses(b, db, model);
        AddSourceRegimes(db, model);
        AddCtpPassports(db, model);
        AddConsumerAddresses(db, model);
        AddBaseLayer(db, model);
        AddCalcClasses(db, model);
        if (seeded)
            SeedCalcFigures(db, model);
        // The demo shows the input check its faults; a generated town is all calculable.
        AddCalcInputs(db, model, waterServices);
        AddBoilerHousePassports(db, model);
        // Every source's record on a network has a kind of network from the list.
        KeepKindsInStep(db);
        return model;
    });
}

} // namespace

int GenerateTown(TStorage& db, int elements, const QString& caption, bool waterServices, TTownDensity density)
{
    return BuildTownModel(db, elements, caption, waterServices, density, true);
}

void SetDemoPlace(TStorage& db)
{
    const int model = FirstBaseModel(db);
    if (model <= 0)
        return;
    const int kontur = FirstTopKontur(db, model);
    db.Exec(QStringLiteral(
                "INSERT INTO user_params (UserId, LastObject, LastKontur) SELECT Id, ?, ? FROM users WHERE true "
                "ON CONFLICT(UserId) DO UPDATE SET LastObject = excluded.LastObject, LastKontur = excluded.LastKontur "
                "WHERE LastObject <= 0"),
        {model, kontur > 0 ? kontur : -1});
}
