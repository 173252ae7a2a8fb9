/*
 * Draws a pipe, keeps the flows and valve marks it may carry, and runs the server requests made on
 * it. Flows and marks live in two tables keyed by the object's address, and the bits fHasFlows and
 * fHasZads must agree with those tables. Painting and the invalidation of arrows both go through
 * ArrowPlaces and ArrowPolygon, so they agree on where an arrow lies. The end ids are written
 * through WriteEnds, which changes fNusel and fKusel only once the server has accepted them.
 * Operations that open a window or wait for the server hold a TObjRef to the pipe meanwhile.
 */
#include "scheme/objects/Pipe.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/LineEnds.h"
#include "schemdefs/AccidentServices.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/PassportObject.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/AccidentMessages.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

const QString kElement = ColElementCaption(obTruba);

constexpr int kCodeSection = 100;
constexpr int kFlowViewBit = 32; // bit 5 of UchViewModes: flow direction
// Serves twice in ArrowPlaces: a segment up to this length gets no arrow, and a remainder shorter
// than this takes one division away.
constexpr double kMinArrowSegment = 15;
constexpr int kArrowStep = 80;
// Compared in single precision, as the windows give the zoom: 60 % (0.6f) hides the marks.
constexpr float kZadMinScale = 0.6f;

// A loaded pipe costs its object (a pool block of 16-byte grain, its vertices inside up to four
// of them) and its slot and id-index entry in the array: the object is held to 160 bytes so
// that a pipe of four vertices or fewer stays under 200 bytes.
static_assert(sizeof(TPipe) <= 160, "a pipe grew beyond its block");

// The valve marks of a pipe that has any.
struct TPipeZads
{
    // An empty pointer means that this end has no valve; LoadZads stores an entry only when at
    // least one of the two is set.
    std::unique_ptr<TPipeZad> N;
    std::unique_ptr<TPipeZad> K;
};

// The tables beside the pipes (user-interface thread only). Never destroyed: pipes released
// during static destruction still take their entries out.
std::unordered_map<const TPipe*, TPipe::TFlows>& FlowsTable()
{
    static auto* table = new std::unordered_map<const TPipe*, TPipe::TFlows>();
    return *table;
}

std::unordered_map<const TPipe*, TPipeZads>& ZadsTable()
{
    static auto* table = new std::unordered_map<const TPipe*, TPipeZads>();
    return *table;
}

// Runs a function when the scope ends, however it ends.
template <typename F> class TFinally
{
public:
    // The function runs from a destructor, also while an exception unwinds, so it must not throw:
    // that would end the program.
    explicit TFinally(F f) : fF(std::move(f)) {}
    ~TFinally() { fF(); }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F fF;
};

TDm* DataModule()
{
    return RequireDataModule();
}

QString GeneralNumber(double v)
{
    return QString::number(v, 'g', 15);
}

QString LengthText(double v)
{
    return QString::number(v, 'f', ParamSet.ViewObj.UDlinaZnak);
}

} // namespace

// Both solid styles, and a number outside the enumeration, come out as a solid line.
Qt::PenStyle TPipe::PenStyleOf(quint8 style)
{
    switch (style) {
    case TPipe::psDot:
        return Qt::DotLine;
    case TPipe::psDash:
        return Qt::DashLine;
    case TPipe::psDashDot:
        return Qt::DashDotLine;
    case TPipe::psDashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

// ---------------------------------------------------------------------------------------
// Life

TPipe::TPipe() : TSectionLine(TLineKind::Pipe, obTruba, 3, kElement) {}

// The tables outlive the pipes and are keyed by address, so an entry left here would stay for the
// rest of the run, valve marks included.
TPipe::~TPipe()
{
    if (fHasFlows)
        FlowsTable().erase(this);
    if (fHasZads)
        ZadsTable().erase(this);
}

// The bit spares pipes without flows the table lookup. If it were set without an entry, at() would
// throw, so change the bit and the table together.
TPipe::TFlows TPipe::Flows() const
{
    if (!fHasFlows)
        return {};
    return FlowsTable().at(this);
}

void TPipe::SetFlows(const TFlows& v)
{
    // Storing zeros would cost an entry that says no more than its absence, since Flows() returns
    // zeros for a cleared bit.
    if (v.RashodP == 0 && v.RashodO == 0 && v.StepP == 0 && v.StepO == 0) {
        if (fHasFlows)
            FlowsTable().erase(this);
        fHasFlows = false;
        return;
    }
    FlowsTable()[this] = v;
    fHasFlows = true;
}

// The mark stays owned by the table: the pointer holds until LoadZads runs again or the pipe is
// destroyed, so don't keep it across a reload.
TPipeZad* TPipe::ZadN() const
{
    return fHasZads ? ZadsTable().at(this).N.get() : nullptr;
}

TPipeZad* TPipe::ZadK() const
{
    return fHasZads ? ZadsTable().at(this).K.get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Geometry

int TPipe::PenWidth(int Tol, float Scale, TObjPaintMode mode)
{
    // On the screen the width stops following the zoom at 1, while other modes go on scaling: a
    // Tol of 3 gives 3 on the screen at zoom 2 but 6 in print. Below 1 both shrink: 3 at 0.5 is
    // 1.5, which rounds half to even to 2.
    if (mode == opmScreen && Scale >= 1)
        return Tol;
    return std::max(1, RoundHalfEven(double(Tol) * Scale));
}

// A step of 1 rules its side out whatever its flow, and a flow of 0 does the same. One remaining
// side is enough for arrows.
bool TPipe::ShowsFlowArrows() const
{
    if ((UchViewModes & kFlowViewBit) == 0 || fInEdit)
        return false;
    const TFlows f = Flows();
    return (f.StepP != 1 && f.RashodP != 0) || (f.StepO != 1 && f.RashodO != 0);
}

// The O side decides only while StepP is 1, and with the opposite sign: StepP 1, StepO 0 and
// RashodO -5 point forward, RashodO 5 backward.
bool TPipe::ArrowsForward() const
{
    const TFlows f = Flows();
    return (f.StepP != 1 && f.RashodP > 0) || (f.StepP == 1 && f.StepO != 1 && f.RashodO < 0);
}

// Each segment is cut into n equal parts with an arrow at every inner division, so none falls on a
// vertex. A length of 330 gives n = 4, the remainder 10 lowers it to 3, and the arrows stand at
// 110 and 220.
QList<TPipe::TArrowPlace> TPipe::ArrowPlaces() const
{
    QList<TArrowPlace> r;
    for (int i = 0; i + 1 < fPix.size(); ++i) {
        const double dx = double(fPix[i + 1].X) - fPix[i].X;
        const double dy = double(fPix[i + 1].Y) - fPix[i].Y;
        const double L = std::hypot(dx, dy);
        if (L <= kMinArrowSegment)
            continue;
        const int R = RoundHalfEven(L);
        int n = R / kArrowStep;
        if (R % kArrowStep < kMinArrowSegment)
            --n;
        // At least two parts, so a short segment still gets one arrow at its middle: a length of
        // 16 starts from n = 0 and puts its arrow at 8.
        n = std::max(n, 2);
        const double a = std::atan2(dy, dx);
        for (int k = 1; k < n; ++k) {
            const double x = double(fXo) + fPix[i].X + k * dx / n;
            const double y = double(fYo) + fPix[i].Y + k * dy / n;
            r.append({QPoint(RoundHalfEven(x), RoundHalfEven(y)), a});
        }
    }
    return r;
}

// The triangle is built around the origin, 12 long and 8 wide, turned by the segment's angle and
// then moved to its anchor. From zoom 1 up only the anchor is scaled; below 1 the triangle shrinks
// too, and at exactly 1 both formulas agree. With angle 0, forward, anchor (100, 50) and no
// scrolling, the tip is at (206, 100) at zoom 2 and at (53, 25) at zoom 0.5.
QPolygon TPipe::ArrowPolygon(const TArrowPlace& a, float Scale, int HorzPos, int VertPos) const
{
    const bool forward = ArrowsForward();
    const double t = forward ? 6 : -6;
    const double b = -t;
    const double c = std::cos(a.Angle);
    const double s = std::sin(a.Angle);
    QPolygon poly;
    for (const auto& [x, y] : {std::pair<double, double> {b, -4}, {t, 0}, {b, 4}}) {
        const double tx = x * c - y * s;
        const double ty = x * s + y * c;
        if (Scale >= 1)
            poly << QPoint(RoundHalfEven(tx + a.Anchor.x() * double(Scale)) - HorzPos,
                RoundHalfEven(ty + a.Anchor.y() * double(Scale)) - VertPos);
        else
            poly << QPoint(RoundHalfEven((tx + a.Anchor.x()) * Scale) - HorzPos,
                RoundHalfEven((ty + a.Anchor.y()) * Scale) - VertPos);
    }
    return poly;
}

// ---------------------------------------------------------------------------------------
// Loading and saving

void TPipe::LoadZads(TClientDataSet& ds)
{
    // The old marks go before anything is read, so a row without valves, or a read that throws,
    // leaves the pipe with none rather than with stale ones.
    if (fHasZads)
        ZadsTable().erase(this);
    fHasZads = false;
    auto make = [&ds](const QString& end) {
        auto z = std::make_unique<TPipeZad>(ds.FieldByName(end + QStringLiteral("Id"))->AsInteger());
        z->fPod = ds.FieldByName(end + QStringLiteral("Pod"))->AsBoolean();
        // The sense turns round here: a step of 0 in the row becomes true, which TPipeZad::Paint
        // shows as open; other values become false.
        z->fStepP = ds.FieldByName(end + QStringLiteral("StepP"))->AsFloat() == 0;
        z->fObr = ds.FieldByName(end + QStringLiteral("Obr"))->AsBoolean();
        z->fStepO = ds.FieldByName(end + QStringLiteral("StepO"))->AsFloat() == 0;
        return z;
    };
    // A row without valve fields (a scheme packet that carries none) gives no marks.
    const TField* nId = ds.FindField(QStringLiteral("NId"));
    const TField* kId = ds.FindField(QStringLiteral("KId"));
    TPipeZads zads;
    if (nId && nId->AsInteger() > 0)
        zads.N = make(QStringLiteral("N"));
    if (kId && kId->AsInteger() >= 1)
        zads.K = make(QStringLiteral("K"));
    if (zads.N || zads.K) {
        ZadsTable()[this] = std::move(zads);
        fHasZads = true;
    }
}

// A missing row is success or failure depending on onlyWithRow, and in neither case do the pipe's
// ids change. On success cdsUchastki stays open unless closeAfter is set; a refusal closes it
// regardless.
bool TPipe::WriteEnds(const QString& nText, const QString& kText, bool onlyWithRow, bool closeAfter)
{
    const TEndsWrite written = WriteSectionEnds(kCodeSection, fId, fIdKontur, nText, kText);
    if (written == TEndsWrite::NoRow) {
        if (onlyWithRow)
            return true;
        ShowMessageBox(kSectionRowError);
        return false;
    }
    TClientDataSet& ds = *DataModule()->cdsUchastki;
    if (written == TEndsWrite::Refused) {
        // The server keeps the ids it had; so does the pipe.
        ds.Close();
        ShowMessageBox(kSectionRowError);
        return false;
    }
    // Taken over only after the server accepted the texts, so that the pipe and its row keep the
    // same ends.
    fNusel = EndIdValue(nText);
    fKusel = EndIdValue(kText);
    if (closeAfter)
        ds.Close();
    return true;
}

// Leaves the texts in LineEnds; both callers, GetInfo and the row gateway's Save, clear them when
// they finish, so that they don't reach the next line created.
void TPipe::WriteNewEnds()
{
    TakeNewEndTexts();
    WriteEnds(LineEnds.NuselIdText, LineEnds.KuselIdText, false, true);
}

// An id of 0 marks an unbound end; the test is for equality because bound ids may be negative.
// Both texts start from the present ids, so when only one end is searched the other is written
// back unchanged.
bool TPipe::CheckTopology()
{
    TLineEndState& s = LineEnds;
    const bool searchStart = fNusel == 0;
    const bool searchEnd = fKusel == 0;
    if (!searchStart && !searchEnd)
        return false;
    QString nText = QString::number(fNusel);
    QString kText = QString::number(fKusel);
    if (searchStart)
        FindEndAt(*this, 0, fIdNetwork, s.NuselFoundTip, nText, s.NuselIndex);
    if (searchEnd)
        FindEndAt(*this, std::max(0, PixCount() - 1), fIdNetwork, s.KuselFoundTip, kText, s.KuselIndex);
    WriteEnds(nText, kText, false, false);
    return false;
}

// ---------------------------------------------------------------------------------------
// Painting

bool TPipe::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    if (!fCanPaint || !IsVisible())
        return false;
    // An XOR pass skips the view test and draws just the bare line, without valve marks, vertices
    // or arrows.
    if (!fXorPaint && !IsInView(HorzPos, VertPos, ClipR, Scale))
        return false;
    // One buffer for the points of every pipe painted on a thread (painting is not re-entered).
    static thread_local QPolygon pts;
    LineScreenPointsInto(pts, *this, Scale, HorzPos, VertPos);
    const int w = PenWidth(fTol, Scale, ObjPaintMode);

    if (fXorPaint) {
        DrawLinePolyline(Cnv, pts, w, true, QColor(), Qt::SolidLine);
        return true;
    }

    const bool inKontur = fIdKontur == ActiveKontur.Id || ParamSet.ViewAllKonturs;
    // The arrows are drawn only outside edit, so they take the line's own colour.
    const TColor color = LineColor(*this, kElement, ObjPaintMode);
    DrawLinePolyline(Cnv, pts, w, false, ColorToQColor(color), PenStyleOf(fPaintStyle));

    if (ParamSet.ViewObj.VisZad && Scale > kZadMinScale && !pts.isEmpty()) {
        // Each mark gets its own end first and the neighbouring vertex second, so it is placed
        // inwards along the line. With a single vertex both points coincide, and TPipeZad::Paint
        // then draws nothing.
        const int last = int(pts.size()) - 1;
        if (TPipeZad* z = ZadN())
            z->Paint(Cnv, Scale, pts[0], pts[std::min(1, last)], ObjPaintMode, inKontur);
        if (TPipeZad* z = ZadK())
            z->Paint(Cnv, Scale, pts[last], pts[std::max(0, last - 1)], ObjPaintMode, inKontur);
    }

    if (fIsVisibleVertex)
        DrawVertices(Cnv, HorzPos, VertPos, Scale);

    if (ShowsFlowArrows()) {
        // Pen, brush and composition mode are put back afterwards, so that the next object painted
        // doesn't inherit them.
        Cnv.save();
        Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
        Cnv.setPen(QPen(ColorToQColor(color), 1));
        Cnv.setBrush(ColorToQColor(color));
        for (const TArrowPlace& a : ArrowPlaces())
            Cnv.drawPolygon(ArrowPolygon(a, Scale, HorzPos, VertPos));
        Cnv.restore();
    }
    return true;
}

// Asks only for the view bit, not ShowsFlowArrows: a pipe that has just entered edit or lost its
// flows still has old arrows on the window to wipe out.
void TPipe::InvalidateMarks(ISchemWindow* Form)
{
    if (UchViewModes & kFlowViewBit)
        ClearStreams(Form);
}

void TPipe::ClearStreams(ISchemWindow* Sender)
{
    if (!Sender)
        return;
    // At 100 % and above the arrows keep their pixel size (ArrowPolygon compares the zoom
    // factor with 1 as painting does).
    const float s = Sender->dScale();
    for (const TArrowPlace& a : ArrowPlaces()) {
        const QRegion r(ArrowPolygon(a, s, Sender->HorzPos(), Sender->VertPos()));
        // The outline of the triangle is drawn too: one pixel around it.
        Sender->Invalidate(TIntRect::FromQRect(r.boundingRect().adjusted(-1, -1, 1, 1)), true);
    }
}

// ---------------------------------------------------------------------------------------
// Passport, information window, disconnection, accident

void TPipe::RefreshLabels(double DiamP, double DiamO, double DlinaP, double DlinaO)
{
    int id = fId;
    int network = fIdNetwork;
    double further1 = 0;
    double further2 = 0;
    QString dateRem;
    SchemCalls::PipeParams(
        id, network, DiamP, DiamO, DlinaP, DlinaO, further1, further2, dateRem, ParamSet.Tables.IspDiam + 10);
    TPipeLabCaps caps;
    // Bases 2 and 3 label the P values alone. Bases 0 and 1 show both sides when they differ:
    // diameters 100 and 80 give "100 / 80", equal ones a single "100". For another base the sizes
    // are left unset and only the date caption is passed on.
    switch (ActiveNetwork.Base) {
    case 2:
    case 3:
        caps.SetSizes = true;
        caps.CapDiam = GeneralNumber(DiamP);
        caps.CapDlina = LengthText(DlinaP);
        break;
    case 0:
    case 1:
        caps.SetSizes = true;
        caps.CapDiam =
            DiamP == DiamO ? GeneralNumber(DiamP) : GeneralNumber(DiamP) + QStringLiteral(" / ") + GeneralNumber(DiamO);
        caps.CapDlina =
            DlinaP == DlinaO ? LengthText(DlinaP) : LengthText(DlinaP) + QStringLiteral(" / ") + LengthText(DlinaO);
        break;
    default:
        break;
    }
    caps.CapDateRem = dateRem;
    if (ISchemArrays* arrays = FindService<ISchemArrays>())
        arrays->RefreshPipeLabels(fId, fIdNetwork, caps);
}

void TPipe::GetInfo()
{
    TObjRef self(this);
    // Clearing the flag tells the Save that may be waiting around this call that the ends have
    // been dealt with; otherwise it would write them a second time.
    const bool writeEnds = std::exchange(fEndsPending, false);
    TFinally clearTexts([writeEnds] {
        if (writeEnds) {
            LineEnds.NuselIdText.clear();
            LineEnds.KuselIdText.clear();
        }
    });
    if (writeEnds)
        WriteNewEnds();

    TPipePassport p;
    FillSectionPassport(p);
    TPassportObject view(*this);
    Service<IPassportRequests>().RunPipePassport(view, p, [this](const TPipePassport& r) {
        // Must come before the windows are updated, so that they repaint from the converted
        // vertices.
        if (r.NodesSwapped)
            ConvertPix();
        UpdateAllWindows(nullptr);
        RefreshLabels(r.DiamP, r.DiamO, r.DlinaP, r.DlinaO);
    });
}

void TPipe::DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message)
{
    const TEditModes modes = EditorState.ModeFlags();
    if (modes.Contains(emInfo) && !modes.Contains(emSelect) && EditorState.ObjIndex() < 0 && Sender &&
        Sender->HasPipeMenu()) {
        // The message is marked as handled before the menu opens, and the base class doesn't see
        // it.
        Message.Msg = TMouseMsg::Null;
        Message.Result = 1;
        Sender->PopupPipeMenu(ArrayId());
        return;
    }
    TSectionLine::DoRButtonDown(Sender, Message);
}

void TPipe::GetHintInfo()
{
    const int base = ActiveNetwork.Base;
    if (base == 0 || base == 1 || base == 2)
        ShowUchHint(base, fId);
}

// The chosen end goes first in the request: with ends 12 and 15, 0 sends "12", "15" and 1 sends
// "15", "12". A value above 1 only clears the selection and the list.
void TPipe::GetNetFromUsel(quint8 _NorK)
{
    TObjRef self(this);
    TDm* dm = DataModule();
    ShowWait();
    TFinally hide([] { HideWait(); });
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (arrays)
        arrays->UnSelectAll();
    TClientDataSet& list = *dm->cdsSpisok;
    list.Close();
    if (_NorK > 1)
        return;
    QString first = QString::number(_NorK == 0 ? fNusel : fKusel);
    QString second = QString::number(_NorK == 0 ? fKusel : fNusel);
    SchemCalls::CutOffPath(fId, ActiveNetwork.Id, first, second);
    if (arrays)
        arrays->SelectFromDataset(list);
    list.Close();
}

void TPipe::SetDamage()
{
    if (ActiveIstok.Id <= 0) {
        ShowMessageBox(QStringLiteral("Не выбран активный источник!"));
        return;
    }
    TObjRef self(this);
    double Tnv = 0;
    if (ActiveNetwork.Base != 3) {
        ISchemEditorTools* tools = FindService<ISchemEditorTools>();
        const QString text = tools ? tools->TempEditText().trimmed() : QString();
        if (!text.isEmpty()) {
            bool ok = false;
            Tnv = CommaToPoint(text).toDouble(&ok);
            if (!ok || !std::isfinite(Tnv)) {
                ShowMessageBox(QStringLiteral("Некорректное значение температуры наружного воздуха!"));
                return;
            }
        }
    }
    TDm* dm = DataModule();
    QString result;
    int r = 0;
    try {
        ShowWait();
        // Declared inside the try block so that unwinding hides the wait window before the handler
        // below shows its message.
        TFinally hide([] { HideWait(); });
        if (ISchemArrays* arrays = FindService<ISchemArrays>())
            arrays->UnSelectAll();
        dm->cdsSpisok->Close();
        r = SchemCalls::AccidentArea(fId, ActiveNetwork.Id, ActiveIstok.Id, QString::number(fNusel), Tnv, result);
    } catch (const ERemoteError& e) {
        ShowMessageBox(QString::fromUtf8(e.what()));
        return;
    }
    // A non-zero answer replaces the selection by a message, if it has one; the accident window
    // opens in either case.
    if (r == 0) {
        if (ISchemArrays* arrays = FindService<ISchemArrays>())
            arrays->SelectFromDataset(*dm->cdsSpisok);
    } else if (const QString message = SchemCalls::AccidentAreaMessage(r); !message.isEmpty()) {
        ShowMessageBox(message);
    }
    ShowCommunTask(fId, ActiveIstok.Id, ActiveNetwork.Id, result, Tnv);
}
