#include "scheme/objects/Equipment.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/objects/EditorState.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>

namespace {

const QString kCommon = QStringLiteral("Общие");
enum : int { rowOutBorder = 0, rowOutBgnd, rowSelBorder, rowSelBgnd };

const QString kZadElement = QStringLiteral("Задвижки");
const QString kRegElement = QStringLiteral("Регуляторы");
const QString kShaibaElement = QStringLiteral("Шайбы");
const QString kPeremElement = QStringLiteral("Перемычка");
const QString kSchetElement = QStringLiteral("Счетчик");
const QString kGidrantElement = QStringLiteral("Вод. колодец");

// Rows beyond the first four (border, fill, edit border, edit fill) of each element.
enum : int { zadInfo = 4, zadClose, zadOpen, zadOpenClose, zadBorderBW, zadBgndBW };
enum : int { regBorder = 0, regBgnd = 1, regZnak = 4, regInfo, regBorderBW, regBgndBW };
enum : int { boxBorderBW = 4, boxBgndBW = 5 };   // the elements of border and fill rows only

constexpr int kTipZad = 10;
constexpr int kTipRegul = 11;
constexpr int kTipShaiba = 12;
constexpr int kTipPerem = 13;
constexpr int kTipSchet = 14;
constexpr int kTipGidr = 15;

constexpr int kPassportZad = 110;
constexpr int kPassportRegul = 111;
constexpr int kPassportShaiba = 112;
constexpr int kPassportPerem = 113;
constexpr int kPassportSchet = 114;
constexpr int kPassportGidr = 115;

constexpr double kCaptionMinScale = 0.6;
constexpr int kWaterBase = 2;
constexpr int kSaved = 6;
// The view mode that recolours valves and regulators by their passports.
constexpr TViewModes8 kStateViewMode = 1u << 1;

using TSet = TEquipPassportRun::TSet;

void TakeElementColors(TSchemObject& o, const QString& element)
{
    o.UpdateColors(SchemElementColor(element, 0), SchemElementColor(element, 1), SchemElementColor(element, 2),
                   SchemElementColor(element, 3));
}

TClientDataSet* DataSetOf(TDm& dm, TSet s)
{
    switch (s) {
    case TSet::Schema:
        return dm.cdsSchema;
    case TSet::PotrInfo:
        return dm.cdsPotrInfo;
    case TSet::Uchastki:
        return dm.cdsUchastki;
    case TSet::UchInfo:
        return dm.cdsUchInfo;
    }
    return dm.cdsSchema;
}

// The caption offsets and angle of a valve, regulator or washer row: a row of another view
// ("Vid" not 0) keeps the offsets the object has.
void ReadCaptionByVid(TClientDataSet& ds, double& xCap, double& yCap, qint16& angle)
{
    if (ds.FieldByName(QStringLiteral("Vid"))->AsInteger() != 0) {
        angle = 0;
        return;
    }
    xCap = ds.FieldByName(QStringLiteral("Xcap"))->AsFloat();
    yCap = ds.FieldByName(QStringLiteral("Ycap"))->AsFloat();
    angle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
}

void ReadCaptionAlways(TClientDataSet& ds, double& xCap, double& yCap, qint16& angle)
{
    xCap = ds.FieldByName(QStringLiteral("Xcap"))->AsFloat();
    yCap = ds.FieldByName(QStringLiteral("Ycap"))->AsFloat();
    angle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
}

// The fields of an equipment row from "Cod" on, in the family's order; vid < 0 writes no "Vid".
void WriteEquipFields(TClientDataSet& ds, const ICapObject& o, int tip, int vid)
{
    ds.FieldByName(QStringLiteral("Cod"))->SetAsString(o.GetCaption());
    ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(tip);
    if (vid >= 0)
        ds.FieldByName(QStringLiteral("Vid"))->SetAsInteger(vid);
    ds.FieldByName(QStringLiteral("Xcap"))->SetAsFloat(o.GetxCap());
    ds.FieldByName(QStringLiteral("Ycap"))->SetAsFloat(o.GetyCap());
    ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(o.GetCapAngle());
}

// NewObjState is -1 while a new object's first save (and so its first passport) runs.
class TNewObjStateScope
{
public:
    explicit TNewObjStateScope(bool isNew) : fOn(isNew)
    {
        if (fOn)
            NewObjState = -1;
    }
    ~TNewObjStateScope()
    {
        if (fOn)
            NewObjState = 0;
    }
    TNewObjStateScope(const TNewObjStateScope&) = delete;
    TNewObjStateScope& operator=(const TNewObjStateScope&) = delete;

private:
    bool fOn;
};

QRect BoxRect(const TEquipBox& b)
{
    // The box includes its left and top edges and excludes the right and bottom ones.
    return QRect(QPoint(b.Left, b.Top), QPoint(b.Right - 2, b.Bottom - 2));
}

void BeginPaint(QPainter& Cnv, bool xorPaint, const TEquipColors& c, int width, Qt::PenStyle style = Qt::SolidLine)
{
    Cnv.setCompositionMode(xorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    Cnv.setPen(QPen(ColorToQColor(c.Pen), width, style));
    Cnv.setBrush(ColorToQColor(c.Brush));
}

template <class TObj>
bool ShouldPaint(TObj& o, bool xorPaint, int HorzPos, int VertPos, const TIntRect& ClipR, float Scale)
{
    return o.CanPaint() && o.IsVisible() && (xorPaint || o.IsInView(HorzPos, VertPos, ClipR, Scale));
}

template <class TObj>
void RunPassport(TObj& o, TEquipPassport p, const TEquipPassportRun& run)
{
    TObjRef self(&o);
    TDm* dm = nullptr;
    try {
        dm = RequireDataModule();
        {
            TSchemBusy busy;
            for (TSet s : run.Closed)
                DataSetOf(*dm, s)->Close();
            int id = o.Id();
            int kontur = o.IdKontur();
            TSchemObject::DoQuery(id, ActiveObjectId, TArg::Ref(kontur), 0, run.Code);
            dm->cdsSchema->Open();
        }
        for (const TEquipPassportRun::TCheck& c : run.Checks) {
            TClientDataSet* ds = DataSetOf(*dm, c.Set);
            if (!ds->Active())
                ds->Open();
            if (ds->IsEmpty())
                throw ESchemSaveAbort(c.NoData);
            if (run.EditData)
                ds->Edit();
        }

        const bool isNew = o.Id() == -1;
        p.CurrObjId = isNew ? EditorState.ObjId : o.Id();
        p.IdKontur = o.IdKontur();
        p.NameEdit = o.GetCaption();
        if (ShowEquipPassport(p) && (p.ModalResult == kSaved || (isNew && run.TakeBackIfNew))) {
            o.SetCanPaint(false);
            o.ClearPlace(nullptr);
            o.SetCapVis(p.CapVis);
            if (p.NameEdit != o.GetCaption())
                o.SetCaption(p.NameEdit);
            if (run.AfterSave)
                run.AfterSave(p);
            o.SetCanPaint(true);
            o.PaintAllWindows(nullptr);
        }
    } catch (const ESchemSaveAbort& e) {
        ShowMessageBox(e.Message());
    }
    if (dm) {
        for (const TEquipPassportRun::TCheck& c : run.Checks)
            DataSetOf(*dm, c.Set)->Close();
        dm->cdsSchema->Close();
    }
    EditorState.ObjId = -1;
}

// The usual data of an equipment passport: the row, its information and its hydraulics.
TEquipPassportRun ThreeSetRun(int code, const QString& kind, const QString& noun = QStringLiteral("объекту"))
{
    TEquipPassportRun run;
    run.Code = code;
    run.Closed = {TSet::Schema, TSet::PotrInfo, TSet::Uchastki};
    const QString head = QStringLiteral("Не удалось найти данные по ") + noun + QLatin1Char(' ') + kind;
    run.Checks = {{TSet::Schema, head + QStringLiteral(" [Схема]")},
                  {TSet::PotrInfo, head + QStringLiteral(" [Инфо]")},
                  {TSet::Uchastki, head + QStringLiteral(" [Гидравлика]")}};
    return run;
}

bool HeadIsSet(const QString& text)
{
    return !text.isEmpty() && text != QStringLiteral("0");
}

}   // namespace

// ---------------------------------------------------------------------------------------
// Shared by the equipment and drainage objects

TEquipColors EquipPaintColors(const TSchemObject& o, TObjPaintMode mode, const QString& element, int bwBorderRow,
                              int bwBgndRow)
{
    if (mode == opmPrintBW)
        return {SchemElementColor(element, bwBorderRow), SchemElementColor(element, bwBgndRow)};
    if (o.InEdit())
        return {o.ColEditBorder(), o.ColEditBgnd()};
    if (o.ShowsSelection(mode))
        return {SchemElementColor(kCommon, rowSelBorder), SchemElementColor(kCommon, rowSelBgnd)};
    if (o.IdKontur() == ActiveKontur.Id || ParamSet.ViewAllKonturs)
        return {o.ColBorder(), o.ColBgnd()};
    return {SchemElementColor(kCommon, rowOutBorder), SchemElementColor(kCommon, rowOutBgnd)};
}

TEquipBox EquipBox(const TFixedObject& o, float Scale, int HorzPos, int VertPos)
{
    const double s = Scale;
    TEquipBox b;
    b.Left = RoundHalfEven(s * o.Xo() - HorzPos);
    b.Top = RoundHalfEven(s * o.Yo() - VertPos);
    b.Right = b.Left + RoundHalfEven(s * o.Width());
    b.Bottom = b.Top + RoundHalfEven(s * o.Height());
    return b;
}

void RunEquipPassport(TCapFixedObject& o, const TEquipPassport& p, const TEquipPassportRun& run)
{
    RunPassport(o, p, run);
}

void RunEquipPassport(TCapPolyPixObject& o, const TEquipPassport& p, const TEquipPassportRun& run)
{
    RunPassport(o, p, run);
}

// ---------------------------------------------------------------------------------------
// TZadvizhka

namespace {
QList<TRealPoint> ValveOutline()
{
    return {{0, 0}, {0, 9}, {9, 0}, {9, 9}};
}
}   // namespace

TZadvizhka::TZadvizhka()
{
    fObjType = obZad;
    fIsPolygon = true;
    fPix = ValveOutline();
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kZadElement);
}

TZadvizhka::~TZadvizhka() = default;

void TZadvizhka::LoadFromBase(TClientDataSet& ds)
{
    const int remembered = fId;
    fIsReady = true;
    LoadXY(ds);
    if (fPix.size() < 2)
        fPix = ValveOutline();
    LoadRowHead(ds);
    fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(ds, true);
    ReadCaptionByVid(ds, fXcap, fYcap, fCapAngle);
    fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    fIsPolygon = true;
    MeasureCaption();
    if (remembered > 0)
        UpdateAllWindows(nullptr);
}

void TZadvizhka::SaveToBase(bool)
{
    TSchemRowSave how;
    how.Tip = kTipZad;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::ActiveByRef;
    how.RowError = QStringLiteral("Проблемы при записи объекта Задвижка");
    how.WriteVertices = [this](TClientDataSet& ds) { return SaveXY(ds); };
    how.VertexError = QStringLiteral("Ошибка при записи координат объекта Задвижка!");
    how.WriteFields = [this](TClientDataSet& ds) { WriteEquipFields(ds, *this, kTipZad, 0); };
    how.AfterErase = [this] { fIsVisibleVertex = false; };
    how.SaveDependsAfter = true;
    TNewObjStateScope state(fId == -1);
    SaveSchemRow(how);
}

bool TZadvizhka::Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
                       TObjPaintMode ObjPaintMode)
{
    if (!ShouldPaint(*this, fXorPaint, HorzPos, VertPos, ClipR, Scale))
        return false;
    const double s = Scale;
    QPolygon pts;
    pts.reserve(fPix.size());
    for (const TRealPoint& v : fPix)
        pts.append(QPoint(RoundHalfEven((v.X + fXo) * s) - HorzPos, RoundHalfEven((v.Y + fYo) * s) - VertPos));

    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kZadElement, zadBorderBW, zadBgndBW);
    Cnv.save();
    BeginPaint(Cnv, fXorPaint, c, 1);
    Cnv.drawPolygon(pts);
    Cnv.restore();

    if (fOnWay && !pts.isEmpty())
        DrawWayFlag(Cnv, pts.first().x(), pts.first().y());
    if (!fXorPaint)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    return true;
}

void TZadvizhka::GetInfo()
{
    const bool heat = ActiveNetwork.Base != kWaterBase;
    TEquipPassport p;
    p.Kind = heat ? TEquipPassport::TKind::ZadDat : TEquipPassport::TKind::ZadHydroDat;
    p.IdObject = ActiveObjectId;
    TEquipPassportRun run = ThreeSetRun(kPassportZad, QStringLiteral("Задвижка"));
    if (heat)
        run.AfterSave = [this](const TEquipPassport& r) {
            if (!(ZadViewModes & kStateViewMode))
                return;
            int row = zadOpenClose;
            if (r.InfoZad)
                row = zadInfo;
            else if (r.ZakrP == 0 && r.ZakrO == 0)
                row = zadOpen;
            else if (r.ZakrP >= 1 && r.ZakrO >= 1)
                row = zadClose;
            const TColor col = SchemElementColor(kZadElement, row);
            fColBorder = col;
            fColBgnd = col;
        };
    RunEquipPassport(*this, p, run);
}

// ---------------------------------------------------------------------------------------
// TRegul

TRegul::TRegul()
{
    fObjType = obRegul;
    aWidth = 20;
    aHeight = 20;
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kRegElement);
}

TRegul::~TRegul() = default;

void TRegul::LoadFromBase(TClientDataSet& ds)
{
    const int remembered = LoadRowHead(ds);
    fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(ds, true);
    ReadCaptionByVid(ds, fXcap, fYcap, fCapAngle);
    // The angle always comes from the row, whatever its view.
    fCapAngle = qint16(ds.FieldByName(QStringLiteral("CapAng"))->AsInteger());
    fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    MeasureCaption();
    if (remembered > 0)
        UpdateAllWindows(nullptr);
}

void TRegul::SaveToBase(bool)
{
    TSchemRowSave how;
    how.Tip = kTipRegul;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::ActiveByRef;
    how.RowError = QStringLiteral("Проблемы при записи объекта Регулятор");
    how.WriteFields = [this](TClientDataSet& ds) { WriteEquipFields(ds, *this, kTipRegul, 0); };
    how.SaveDependsAfter = true;
    SaveSchemRow(how);
}

bool TRegul::Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
                   TObjPaintMode ObjPaintMode)
{
    if (!ShouldPaint(*this, fXorPaint, HorzPos, VertPos, ClipR, Scale))
        return false;
    const TEquipBox b = EquipBox(*this, Scale, HorzPos, VertPos);
    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kRegElement, regBorderBW, regBgndBW);
    Cnv.save();
    BeginPaint(Cnv, fXorPaint, c, 1);
    Cnv.drawRect(BoxRect(b));

    const int height = RoundHalfEven(Scale * 10.0);
    if (!fXorPaint && Scale >= 0.6f && height > 0) {
        TColor sign = 0;
        if (ObjPaintMode == opmPrintBW)
            sign = SchemElementColor(kRegElement, regBorderBW);
        else if (ShowsSelection(ObjPaintMode))
            sign = SchemElementColor(kCommon, rowSelBorder);
        else if (fIdKontur == ActiveKontur.Id || ParamSet.ViewAllKonturs)
            sign = SchemElementColor(kRegElement, regZnak);
        else
            sign = SchemElementColor(kCommon, rowOutBorder);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(height);
        f.setBold(false);
        f.setItalic(false);
        Cnv.setFont(f);
        Cnv.setPen(ColorToQColor(sign));
        Cnv.setBackgroundMode(Qt::TransparentMode);
        Cnv.drawText(QRect(QPoint(b.Left, b.Top), QPoint(b.Right - 1, b.Bottom - 1)),
                     Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("РД"));
    }
    Cnv.restore();

    if (!fXorPaint)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, b.Left, b.Top);
    return true;
}

void TRegul::GetInfo()
{
    const bool heat = ActiveNetwork.Base != kWaterBase;
    TEquipPassport p;
    p.Kind = heat ? TEquipPassport::TKind::RegulDat : TEquipPassport::TKind::RegulHydroDat;
    p.IdObject = ActiveObjectId;
    TEquipPassportRun run = ThreeSetRun(kPassportRegul, QStringLiteral("Регулятор"));
    run.AfterSave = [this, heat](const TEquipPassport& r) {
        if (!(RegViewModes & kStateViewMode))
            return;
        const bool fixed = HeadIsSet(r.FixNaporP) || (heat && HeadIsSet(r.FixNaporO));
        fColBorder = SchemElementColor(kRegElement, regBorder);
        fColBgnd = SchemElementColor(kRegElement, fixed ? regBgnd : regInfo);
    };
    RunEquipPassport(*this, p, run);
}

// ---------------------------------------------------------------------------------------
// TShaiba

TShaiba::TShaiba()
{
    fObjType = obShaiba;
    aWidth = 14;
    aHeight = 15;
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kShaibaElement);
}

TShaiba::~TShaiba() = default;

void TShaiba::LoadFromBase(TClientDataSet& ds)
{
    const int remembered = LoadRowHead(ds);
    fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(ds, true);
    ReadCaptionByVid(ds, fXcap, fYcap, fCapAngle);
    fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    MeasureCaption();
    if (remembered > 0)
        UpdateAllWindows(nullptr);
}

void TShaiba::SaveToBase(bool)
{
    TSchemRowSave how;
    how.Tip = kTipShaiba;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::ActiveByRef;
    how.RowError = QStringLiteral("Проблемы при записи объекта Магистральная шайба");
    how.WriteFields = [this](TClientDataSet& ds) { WriteEquipFields(ds, *this, kTipShaiba, 0); };
    how.SaveDependsAfter = true;
    how.PassportAlways = true;
    TNewObjStateScope state(fId == -1);
    SaveSchemRow(how);
}

bool TShaiba::Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
                    TObjPaintMode ObjPaintMode)
{
    if (!ShouldPaint(*this, fXorPaint, HorzPos, VertPos, ClipR, Scale))
        return false;
    const TEquipBox b = EquipBox(*this, Scale, HorzPos, VertPos);
    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kShaibaElement, boxBorderBW, boxBgndBW);
    const bool legible = Scale >= 0.6f;
    Cnv.save();
    BeginPaint(Cnv, fXorPaint, c, 1);
    Cnv.drawRect(BoxRect(b));
    if (!fXorPaint && legible) {
        // Two triangles pointing at each other across the middle of the box.
        Cnv.setBrush(ColorToQColor(c.Pen));
        const double mid = (b.Top + b.Bottom) / 2.0;
        const double tenth = (b.Bottom - b.Top) / 10.0;
        const int cx = RoundHalfEven((b.Left + b.Right) / 2.0);
        const int w = RoundHalfEven(3.0 * Scale);
        const QPoint lower[] = {{cx, RoundHalfEven(mid + tenth) - 1}, {cx - w, b.Bottom - 1}, {cx + w, b.Bottom - 1}};
        const QPoint upper[] = {{cx, RoundHalfEven(mid - tenth)}, {cx - w, b.Top}, {cx + w, b.Top}};
        Cnv.drawPolygon(lower, 3);
        Cnv.drawPolygon(upper, 3);
    }
    Cnv.restore();

    if (!fXorPaint && legible)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, b.Left, b.Top);
    return true;
}

void TShaiba::GetInfo()
{
    TEquipPassport p;
    p.Kind = TEquipPassport::TKind::ShaibaDat;
    p.IdObject = ActiveObjectId;
    TEquipPassportRun run = ThreeSetRun(kPassportShaiba, QStringLiteral("Магистральная шайба"));
    // The passport edits the three data sets; the washer stores them itself after a save.
    run.EditData = true;
    run.AfterSave = [](const TEquipPassport&) {
        TDm* dm = RequireDataModule();
        for (TClientDataSet* ds : {dm->cdsSchema, dm->cdsPotrInfo, dm->cdsUchastki}) {
            try {
                if (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert)
                    ds->Post();
                if (ds->ApplyUpdates(-1) > 0)
                    ShowMessageBox(QStringLiteral("Проблемы при записи объекта Магистральная шайба"));
            } catch (const ERemoteError&) {
                ShowMessageBox(QStringLiteral("Проблемы при записи объекта Магистральная шайба"));
            }
        }
    };
    RunEquipPassport(*this, p, run);
}

// ---------------------------------------------------------------------------------------
// TPeremuchka

TPeremuchka::TPeremuchka()
{
    fObjType = obPeremuchka;
    aWidth = 14;
    aHeight = 14;
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kPeremElement);
}

TPeremuchka::~TPeremuchka() = default;

void TPeremuchka::LoadFromBase(TClientDataSet& ds)
{
    const int remembered = LoadRowHead(ds);
    fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(ds, true);
    ReadCaptionAlways(ds, fXcap, fYcap, fCapAngle);
    fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    fOnWay = false;
    MeasureCaption();
    if (remembered > 0)
        UpdateAllWindows(nullptr);
}

void TPeremuchka::SaveToBase(bool)
{
    TSchemRowSave how;
    how.Tip = kTipPerem;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::ActiveByRef;
    how.RowError = QStringLiteral("Проблемы при записи данных элемента - Перемычка");
    how.WriteFields = [this](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(kTipPerem);
        WriteCaptionRow(ds, fCap, fXcap, fYcap, fCapAngle, true);
    };
    how.SaveDependsAfter = true;
    how.PassportAlways = true;
    SaveSchemRow(how);
}

bool TPeremuchka::Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
                        TObjPaintMode ObjPaintMode)
{
    if (!ShouldPaint(*this, fXorPaint, HorzPos, VertPos, ClipR, Scale))
        return false;
    const TEquipBox b = EquipBox(*this, Scale, HorzPos, VertPos);
    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kPeremElement, boxBorderBW, boxBgndBW);
    const bool legible = Scale >= 0.6f;
    Cnv.save();
    BeginPaint(Cnv, fXorPaint, c, 1);
    Cnv.drawRect(BoxRect(b));
    if (!fXorPaint && legible) {
        // Two bars across the box joined by a dashed line down its middle.
        const double d = 3.0 * Scale;
        const int w = std::max(1, RoundHalfEven(Scale));
        const int cx = RoundHalfEven((b.Left + b.Right) / 2.0);
        const int x1 = RoundHalfEven(b.Left + d);
        const int x2 = RoundHalfEven(b.Right - d);
        const int y1 = RoundHalfEven(b.Top + d);
        const int y2 = RoundHalfEven(b.Bottom - d);
        Cnv.setPen(QPen(ColorToQColor(c.Pen), w, Qt::SolidLine));
        Cnv.drawLine(x1, y1, x2, y1);
        Cnv.drawLine(x1, y2, x2, y2);
        Cnv.setPen(QPen(ColorToQColor(c.Pen), w, Qt::DashLine));
        Cnv.drawLine(cx, y1, cx, y2);
    }
    Cnv.restore();

    if (!fXorPaint && legible)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, b.Left, b.Top);
    return true;
}

void TPeremuchka::GetInfo()
{
    TEquipPassport p;
    p.Kind = TEquipPassport::TKind::PeremDat;
    p.IdObject = ActiveObjectId;
    p.WindowCaption = QStringLiteral("Перемычка: ") + fCap;
    TEquipPassportRun run;
    run.Code = kPassportPerem;
    run.Closed = {TSet::Schema, TSet::PotrInfo, TSet::Uchastki};
    // The jumper's passport needs its information row only.
    run.Checks = {{TSet::PotrInfo, QStringLiteral("Не удалось найти данные по перемычке")}};
    RunEquipPassport(*this, p, run);
}

// ---------------------------------------------------------------------------------------
// TSchetchik

TSchetchik::TSchetchik()
{
    fObjType = obSchetchik;
    aWidth = 12;
    aHeight = 12;
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kSchetElement);
}

TSchetchik::~TSchetchik() = default;

void TSchetchik::LoadFromBase(TClientDataSet& ds)
{
    const int remembered = LoadRowHead(ds);
    fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(ds, true);
    ReadCaptionAlways(ds, fXcap, fYcap, fCapAngle);
    fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    MeasureCaption();
    if (remembered > 0)
        UpdateAllWindows(nullptr);
}

void TSchetchik::SaveToBase(bool)
{
    TSchemRowSave how;
    how.Tip = kTipSchet;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::ActiveByRef;
    how.RowError = QStringLiteral("Проблемы при записи элемента Тепловой Счетчик");
    how.WriteFields = [this](TClientDataSet& ds) { WriteEquipFields(ds, *this, kTipSchet, -1); };
    how.SaveDependsAfter = true;
    how.PassportAlways = true;
    TNewObjStateScope state(fId == -1);
    SaveSchemRow(how);
}

bool TSchetchik::Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
                       TObjPaintMode ObjPaintMode)
{
    if (!ShouldPaint(*this, fXorPaint, HorzPos, VertPos, ClipR, Scale))
        return false;
    const TEquipBox b = EquipBox(*this, Scale, HorzPos, VertPos);
    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kSchetElement, boxBorderBW, boxBgndBW);
    Cnv.save();
    BeginPaint(Cnv, fXorPaint, c, 1);
    Cnv.drawEllipse(BoxRect(b));
    if (Scale > 0.8f) {
        // A chevron pointing along the pipe; drawn while rubber-banding too.
        const int W = b.Right - b.Left;
        const int H = b.Bottom - b.Top;
        const int cw = RoundHalfEven(W / 3.0);
        const int ch = RoundHalfEven(H / 3.0);
        const QPoint chevron[] = {{b.Left + cw, b.Top + ch},
                                  {b.Left + W - cw, RoundHalfEven(b.Top + H / 2.0)},
                                  {b.Left + cw, b.Top + H - ch}};
        Cnv.drawPolyline(chevron, 3);
    }
    Cnv.restore();

    if (!fXorPaint)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, b.Left, b.Top);
    return true;
}

void TSchetchik::GetInfo()
{
    TEquipPassport p;
    p.Kind = TEquipPassport::TKind::SchetDat;
    p.IdObject = ActiveObjectId;
    TEquipPassportRun run = ThreeSetRun(kPassportSchet, QStringLiteral("Тепловой счетчик"), QStringLiteral("элементу"));
    // The meter's passport edits the data sets it is given open and in edit.
    run.EditData = true;
    RunEquipPassport(*this, p, run);
}

// ---------------------------------------------------------------------------------------
// TPozhGidr

TPozhGidr::TPozhGidr()
{
    fObjType = obPozhGidr;
    aWidth = 14;
    aHeight = 14;
    fIdNetwork = ActiveNetwork.Id;
    TakeElementColors(*this, kGidrantElement);
}

TPozhGidr::~TPozhGidr() = default;

void TPozhGidr::LoadFromBase(TClientDataSet& ds)
{
    const int remembered = LoadRowHead(ds);
    fCapVis = ds.FieldByName(QStringLiteral("IsCapVisible"))->AsBoolean();
    LoadRowPlace(ds, true);
    ReadCaptionAlways(ds, fXcap, fYcap, fCapAngle);
    fTip = quint8(ds.FieldByName(QStringLiteral("Vid"))->AsInteger());
    fCap = ds.FieldByName(QStringLiteral("Cod"))->AsString();
    MeasureCaption();
    if (remembered > 0)
        UpdateAllWindows(nullptr);
}

void TPozhGidr::SaveToBase(bool)
{
    TSchemRowSave how;
    how.Tip = kTipGidr;
    how.Second = TSchemRowSave::TSecond::ActiveObject;
    how.Kontur = TSchemRowSave::TKontur::ActiveByRef;
    how.RowError = QStringLiteral("Проблемы при записи объекта - Водопроводный колодец");
    how.WriteFields = [this](TClientDataSet& ds) { WriteEquipFields(ds, *this, kTipGidr, fTip); };
    how.SaveDependsAfter = true;
    how.PassportAlways = true;
    TNewObjStateScope state(fId == -1);
    SaveSchemRow(how);
}

bool TPozhGidr::Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
                      TObjPaintMode ObjPaintMode)
{
    if (!ShouldPaint(*this, fXorPaint, HorzPos, VertPos, ClipR, Scale))
        return false;
    const TEquipBox b = EquipBox(*this, Scale, HorzPos, VertPos);
    const TEquipColors c = EquipPaintColors(*this, ObjPaintMode, kGidrantElement, boxBorderBW, boxBgndBW);
    Cnv.save();
    BeginPaint(Cnv, fXorPaint, c, 2);
    Cnv.drawEllipse(BoxRect(b));
    if (fTip == tipGidrant || fTip == tipKolonka) {
        // The upright above the circle: a hydrant's cap or a standpipe's bar and spout.
        const double s = Scale;
        const int cx = (b.Left + b.Right) / 2;
        const int a = RoundHalfEven(2 * s);
        const int top = RoundHalfEven(b.Top - 10 * s);
        const int mid = RoundHalfEven(b.Top - 7 * s);
        Cnv.drawLine(cx, b.Top, cx, top);
        if (fTip == tipGidrant) {
            Cnv.setBrush(ColorToQColor(c.Pen));
            const QPoint cap[] = {{cx - a, mid}, {cx, top}, {cx + a, mid}};
            Cnv.drawPolygon(cap, 3);
        } else {
            Cnv.drawLine(cx - a, top, cx + a, top);
            Cnv.drawLine(cx, mid, RoundHalfEven(cx + 4 * s), mid);
        }
    }
    Cnv.restore();

    if (!fXorPaint)
        PaintCaption(Cnv, HorzPos, kCaptionMinScale, ObjPaintMode, ClipR, VertPos, Scale);
    if (fOnWay)
        DrawWayFlag(Cnv, b.Left, b.Top);
    return true;
}

void TPozhGidr::GetInfo()
{
    TEquipPassport p;
    p.Kind = TEquipPassport::TKind::HydroKolodec;
    p.IdObject = ActiveObjectId;
    TEquipPassportRun run;
    run.Code = kPassportGidr;
    run.Closed = {TSet::Schema, TSet::PotrInfo, TSet::Uchastki};
    const QString head = QStringLiteral("Не удалось найти данные по объекту Водопроводный колодец");
    run.Checks = {{TSet::Schema, head + QStringLiteral(" [Схема]")}, {TSet::PotrInfo, head + QStringLiteral(" [Инфо]")}};
    run.AfterSave = [this](const TEquipPassport& r) {
        if (r.TypeIndex >= 0)
            fTip = quint8(r.TypeIndex + 1);
    };
    RunEquipPassport(*this, p, run);
}
