#include "passports/elements/PassportRequests.h"

namespace {

using TSet = TPassportSets::TSet;
using K = TEquipPassport::TKind;

// The server's codes of the rows each passport is prepared with.
constexpr int kPassportZad = 110;
constexpr int kPassportRegul = 111;
constexpr int kPassportShaiba = 112;
constexpr int kPassportPerem = 113;
constexpr int kPassportSchet = 114;
constexpr int kPassportGidr = 115;
constexpr int kPassportKolodec = 1101;
constexpr int kPassportClear = 1102;
constexpr int kPassportTKam = 300;
constexpr int kPassportUsel = 400;
constexpr int kPassportGeo = 500;
constexpr int kPassportKadastr = 600;

QString SetSuffix(TSet s)
{
    switch (s) {
    case TSet::Schema:
        return QStringLiteral(" [Схема]");
    case TSet::PotrInfo:
        return QStringLiteral(" [Инфо]");
    case TSet::Uchastki:
        return QStringLiteral(" [Гидравлика]");
    case TSet::UchInfo:
        break;
    }
    return QString();
}

// A request whose checked data sets each report "<head> [Схема]", " [Инфо]" or " [Гидравлика]".
TPassportSets Checked(int code, const QList<TSet>& closed, const QList<TSet>& checked, const QString& head)
{
    TPassportSets r;
    r.Code = code;
    r.Closed = closed;
    for (TSet s : checked)
        r.Checks.append({s, head + SetSuffix(s)});
    return r;
}

// The usual data of an equipment passport: the row, its information and its hydraulics.
TPassportSets ThreeSets(int code, const QString& kind, const QString& noun = QStringLiteral("объекту"))
{
    const QList<TSet> sets = {TSet::Schema, TSet::PotrInfo, TSet::Uchastki};
    return Checked(code, sets, sets, QStringLiteral("Не удалось найти данные по ") + noun + QLatin1Char(' ') + kind);
}

bool RequestOf(K kind, TPassportSets& r)
{
    switch (kind) {
    case K::ZadDat:
    case K::ZadHydroDat:
        r = ThreeSets(kPassportZad, QStringLiteral("Задвижка"));
        return true;
    case K::RegulDat:
    case K::RegulHydroDat:
        r = ThreeSets(kPassportRegul, QStringLiteral("Регулятор"));
        return true;
    case K::ShaibaDat:
        r = ThreeSets(kPassportShaiba, QStringLiteral("Магистральная шайба"));
        // The passport edits the three data sets; the washer stores them after a save.
        r.EditData = true;
        return true;
    case K::PeremDat:
        r.Code = kPassportPerem;
        r.Closed = {TSet::Schema, TSet::PotrInfo, TSet::Uchastki};
        // The jumper's passport needs its information row only.
        r.Checks = {{TSet::PotrInfo, QStringLiteral("Не удалось найти данные по перемычке")}};
        return true;
    case K::SchetDat:
        r = ThreeSets(kPassportSchet, QStringLiteral("Тепловой счетчик"), QStringLiteral("элементу"));
        // The meter's passport edits the data sets it is given open and in edit.
        r.EditData = true;
        return true;
    case K::HydroKolodec:
        r = Checked(kPassportGidr, {TSet::Schema, TSet::PotrInfo, TSet::Uchastki}, {TSet::Schema, TSet::PotrInfo},
            QStringLiteral("Не удалось найти данные по объекту Водопроводный колодец"));
        return true;
    case K::DrKolodec: {
        const QList<TSet> sets = {TSet::Schema, TSet::PotrInfo};
        r = Checked(kPassportKolodec, sets, sets, QStringLiteral("Не удалось найти данные по объекту Перепадный колодец"));
        return true;
    }
    case K::ClearDat:
        r.Code = kPassportClear;
        r.Closed = {TSet::Schema, TSet::UchInfo};
        r.Checks = {{TSet::Schema, QStringLiteral("Не удалось найти данные (Схема)")},
            {TSet::UchInfo, QStringLiteral("Не удалось найти данные (Инфо)")}};
        // The name and the caption's visibility come back only from a passport that saved.
        r.TakeBackIfNew = false;
        return true;
    }
    return IPassportRequests::NotRegistered().EquipRequest(kind, r);
}

// Chambers and nodes: the server prepares their rows, the information row must be there.
bool RequestOf(TElemPassport::TKind kind, TPassportSets& r)
{
    const bool node = kind == TElemPassport::TKind::UselDat;
    r.Code = node ? kPassportUsel : kPassportTKam;
    r.Closed = {TSet::Schema, TSet::UchInfo};
    r.Checks = {{TSet::UchInfo,
        node ? QStringLiteral("Не удалось найти данные по Узлу") : QStringLiteral("Не удалось найти данные по ТК")}};
    return true;
}

class TElementPassportRequests : public IPassportRequests
{
public:
    bool EquipRequest(TEquipPassport::TKind kind, TPassportSets& request) const override
    {
        return RequestOf(kind, request);
    }
    bool ElemRequest(TElemPassport::TKind kind, TPassportSets& request) const override
    {
        return RequestOf(kind, request);
    }
    bool SurveyRequest(TSurveyPassport::TKind kind, TPassportSets& request) const override
    {
        request.Code = kind == TSurveyPassport::TKind::KadastrDat ? kPassportKadastr : kPassportGeo;
        return true;
    }
};

} // namespace

IPassportRequests& ElementPassportRequests()
{
    static TElementPassportRequests requests;
    return requests;
}
