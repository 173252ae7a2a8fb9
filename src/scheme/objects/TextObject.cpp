/*
 * Keeps a one-line text, its font, angle and caret together with the four corners derived from
 * them, and paints, edits, reloads and deletes it. A change of text, font or angle erases the old
 * picture first, then rebuilds the corners in UpdateTxt, then repaints; erasing later would work
 * from the new corners and miss the old place. The corners feed painting, the caret position and
 * the return of the angle when rotation starts. A mouse press puts the text into edit and shows a
 * dragged frame, and the release brings the caret back. Cancel and DeleteObj go to the server
 * through EditTxt, and Cancel reads the stored row back through the shared dataset cdsPotrInfo.
 */
#include "scheme/objects/TextObject.h"

#include "schemdefs/SchemColors.h"
#include "scheme/objects/PaintState.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/PassportServices.h"
#include "scheme/objects/PaintState.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemAppearance.h"
#include "scheme/objects/SchemCalls.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

const QString kElement = ColElementCaption(obTxt);
const QString kCommon = ColElementCaption(ceCommon);

// Virtual-key codes of the caret keys.
enum : quint16 {
    VK_BACK = 8,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_RIGHT = 39,
    VK_DELETE = 46,
};

constexpr double kDeg = std::numbers::pi / 180;

const QString kDeleteQuestion = QStringLiteral("Удаление объекта \"Надпись\"! Продолжить?");

// Null when no window service is registered, so callers must test the result.
ISchemWindow* ActiveSchemForm()
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    return windows ? windows->SchemForm() : nullptr;
}

} // namespace

TTextObject::TTextObject()
{
    fObjType = obTxt;
    fFontName = QStringLiteral("Arial");
    fFontHeight = 60;
    const TColor main = SchemElementColor(kElement, rowMain);
    const TColor edit = SchemElementColor(kElement, rowEdit);
    UpdateColors(main, main, edit, edit);
    fFontColor = main;
    // The vertex list has its four entries from the start, before there is a text to measure, so
    // corners 0 to 3 can be asked for.
    SetPixCount(4);
    SavePixTemp();
}

TTextObject::~TTextObject() = default;

void TTextObject::EditTxt(int& id, int& network, int operation)
{
    SchemCalls::EditTxt(id, network, operation);
}

// ---------------------------------------------------------------------------------------
// Font and corners

QFont TTextObject::TextFont(int pixelHeight) const
{
    QFont f(fFontName);
    f.setPixelSize(std::max(1, pixelHeight));
    f.setBold(fFontIsBold);
    f.setItalic(fFontIsItalic);
    f.setUnderline(fFontIsUnderline);
    f.setStrikeOut(fFontIsStrikeOut);
    return f;
}

// Measures the caption at zoom 1, turns its rectangle about the first corner, then shifts all
// corners so that the smallest X and Y are 0. The origin is thus the top left of the turned text's
// bounding box, not the text's own first corner. With w = 98, h = 20 and 90 degrees the turned
// corners are (0,0), (0,100), (-20,100), (-20,0); after the shift they are (20,0), (20,100),
// (0,100), (0,0).
void TTextObject::UpdateTxt()
{
    const QFontMetrics fm(TextFont(fFontHeight));
    const double w = fm.horizontalAdvance(fCaption);
    const double h = fm.height();
    const double a = fAngle * kDeg;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double rect[4][2] = {{0, 0}, {w + 2, 0}, {w + 2, h}, {0, h}};
    TPixList pts;
    double minX = 0;
    double minY = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = rect[i][0] * c - rect[i][1] * s;
        const double y = rect[i][0] * s + rect[i][1] * c;
        pts.append({float(x), float(y)});
        // The first corner seeds the minimum, and the others can only lower it.
        minX = i == 0 ? x : std::min(minX, x);
        minY = i == 0 ? y : std::min(minY, y);
    }
    for (TRealPoint& p : pts) {
        p.X = float(p.X - minX);
        p.Y = float(p.Y - minY);
    }
    fPix = std::move(pts);
}

// ---------------------------------------------------------------------------------------
// Properties

void TTextObject::SetCaption(const QString& Value)
{
    EraseIfReady();
    // A caret at the end stays at the end of the new text.
    if (fCaption.isEmpty() || fCursorPos >= fCaption.size())
        fCursorPos = int(Value.size());
    fCaption = Value;
    // A shorter text may end before the old caret: caret 4 in a six-letter text becomes 2 when the
    // new text is "ab".
    fCursorPos = std::clamp(fCursorPos, 0, int(fCaption.size()));
    UpdateTxt();
    RepaintIfReady();
}

template <typename T> void TTextObject::ChangeFont(T& field, const T& value)
{
    if (field == value)
        return;
    EraseIfReady();
    field = value;
    // Before the object is ready only the field changes. The corners then still fit the old font
    // until UpdateTxt runs.
    if (fIsReady) {
        UpdateTxt();
        Repaint();
    }
}

void TTextObject::SetFontName(const QString& Value)
{
    ChangeFont(fFontName, Value);
}

void TTextObject::SetFontHeight(int Value)
{
    ChangeFont(fFontHeight, Value);
}

void TTextObject::SetFontIsBold(bool Value)
{
    ChangeFont(fFontIsBold, Value);
}

void TTextObject::SetFontIsItalic(bool Value)
{
    ChangeFont(fFontIsItalic, Value);
}

void TTextObject::SetFontIsUnderline(bool Value)
{
    ChangeFont(fFontIsUnderline, Value);
}

void TTextObject::SetFontIsStrikeOut(bool Value)
{
    ChangeFont(fFontIsStrikeOut, Value);
}

void TTextObject::SetFontColor(TColor Value)
{
    // A colour changes no measurement, so the corners stay and a repaint in the same place is
    // enough.
    fFontColor = Value;
    RepaintIfReady();
}

void TTextObject::SetCursorPos(int Value)
{
    fCursorPos = std::clamp(Value, 0, int(fCaption.size()));
}

void TTextObject::SetAngle(double Value)
{
    // Erasing comes before the new angle because the old picture can only be found from the old
    // corners.
    Erase();
    fAngle = WrappedAngle(Value);
    UpdateTxt();
    Repaint();
}

void TTextObject::SetObjMode(TObjMode Value)
{
    if (Value == fObjMode)
        return;
    CurVertex = -1;
    fObjMode = Value;
    if (Value == omMove) {
        Erase();
        Repaint();
    } else if (Value == omRotate) {
        // Rotation starts from the angle the corners really have, not from the stored number. The
        // pixel angle has the opposite sign, so -30 gives an angle of 30.
        fAngle = -GetPixAngle();
        SavePixTemp();
        Erase();
        Repaint();
    }
}

void TTextObject::SetInEdit(bool Value)
{
    if (Value == fInEdit)
        return;
    TSchemObject::SetInEdit(Value);
    // The dashed frame around the text is shown exactly while it is in edit.
    fIsVisibleVertex = Value;
    fIsReady = false;
    if (!Value)
        return;
    CurVertex = -1;
    // The font palette is told the text's present font so that it opens on those values.
    // Strike-out is not among them. Without the tools service the edit goes on with no palette.
    if (ISchemEditorTools* tools = FindService<ISchemEditorTools>())
        tools->PaletteShowTextFont({fFontName, fFontHeight, fFontColor, fFontIsBold, fFontIsItalic, fFontIsUnderline});
    // The caret needs a window to stand on. With none active the text is still in edit, and a
    // later mouse release places the caret.
    if (ISchemWindow* form = ActiveSchemForm()) {
        SetTxtCaretPos(form);
        ShowTxtCaret(form);
    }
}

// ---------------------------------------------------------------------------------------
// Typing

void TTextObject::InsertInCap(const QString& Value)
{
    if (Value == QStringLiteral("\b"))
        return;
    EraseIfReady();
    fCursorPos = std::clamp(fCursorPos, 0, int(fCaption.size()));
    fCaption.insert(fCursorPos, Value);
    UpdateTxt();
    RepaintIfReady();
    // The caret moves by the whole inserted length, not by one: "ab" put into "xy" at 1 gives
    // "xaby" with the caret at 3.
    fCursorPos = std::min(fCursorPos + int(Value.size()), int(fCaption.size()));
}

void TTextObject::BackSpace(bool Before)
{
    if (fCaption.isEmpty())
        return;
    fCursorPos = std::clamp(fCursorPos, 0, int(fCaption.size()));
    EraseIfReady();
    // For "abc" with the caret at 2, deleting before gives "ac" and caret 1, while deleting after
    // gives "ab" and caret 2. At the start or the end of the text the matching call removes
    // nothing.
    if (Before) {
        if (fCursorPos > 0) {
            fCaption.remove(fCursorPos - 1, 1);
            --fCursorPos;
        }
    } else if (fCursorPos < fCaption.size()) {
        fCaption.remove(fCursorPos, 1);
    }
    UpdateTxt();
    RepaintIfReady();
}

void TTextObject::KeyPress(ISchemWindow* Sender, quint16 Key, float)
{
    switch (Key) {
    case VK_BACK:
        BackSpace(true);
        break;
    case VK_END:
        SetCursorPos(int(fCaption.size()));
        break;
    case VK_HOME:
        SetCursorPos(0);
        break;
    case VK_LEFT:
        // SetCursorPos holds the result within the text, so Left at 0 and Right at the end need no
        // test here.
        SetCursorPos(fCursorPos - 1);
        break;
    case VK_RIGHT:
        SetCursorPos(fCursorPos + 1);
        break;
    case VK_DELETE:
        BackSpace(false);
        break;
    default:
        // Any other key leaves both the text and the window's caret untouched, so the caret is not
        // placed again.
        return;
    }
    SetTxtCaretPos(Sender);
}

void TTextObject::SetTxtCaretPos(ISchemWindow* Sender)
{
    if (!Sender)
        return;
    QFont f = TextFont(fFontHeight);
    f.setStrikeOut(false);
    const QFontMetrics fm(f);
    // The width of the text before the caret is measured at zoom 1, laid off from the bottom-left
    // corner along the turned base line, and only then scaled and scrolled. With that corner at
    // (100, 50) on the scheme, a width of 30, angle 0 and scale 2, the caret goes to 260 less the
    // horizontal and 100 less the vertical scroll position.
    const double p = fm.horizontalAdvance(fCaption.left(fCursorPos));
    const double a = fAngle * kDeg;
    const TRealPoint c3 = GetRVertex(3);
    const double s = Sender->dScale();
    Sender->SetTextCaretPos(RoundHalfEven((fXo + c3.X + p * std::cos(a)) * s) - Sender->HorzPos(),
        RoundHalfEven((fYo + c3.Y + p * std::sin(a)) * s) - Sender->VertPos());
}

void TTextObject::ShowTxtCaret(ISchemWindow* Sender)
{
    if (Sender)
        Sender->ShowTextCaret(5, 5);
}

// ---------------------------------------------------------------------------------------
// Mouse

void TTextObject::DoLButtonDown(ISchemWindow* Sender, TObjMessage)
{
    // Holds the object for the whole handler: the delete question below runs the event loop,
    // during which the text may be dropped elsewhere.
    TObjRef self(this);
    const TEditModes modes = EditorState.ModeFlags();
    if (modes.Contains(emDelete)) {
        DeleteObj(true);
    } else if (modes.Contains(emEditor)) {
        // With no object in edit yet, this text becomes the edited one. The editor state is filled
        // in before SetInEdit and the repaints, so that they already find it there. The mode field
        // is set directly, which avoids the erase and repaint of SetObjMode.
        if (EditorState.ObjIndex() < 0) {
            EditorState.ObjId = fId;
            EditorState.SetObjType(obTxt);
            EditorState.SetCurIndex(ArrayId());
            fObjMode = omMove;
            SetInEdit(true);
            PaintOnWindow(Sender);
            PaintAllWindows(Sender);
        }
        if (fObjMode == omMove || fObjMode == omRotate) {
            // The finished picture is cleared once before the drag. From then on Paint leaves out
            // the text and draws only the frame in XOR mode.
            if (fIsReady) {
                ClearPlaceNow(Sender);
                fXorPaint = true;
            }
            PaintOnWindow(Sender);
        }
    }
    if (Sender)
        Sender->HideTextCaret();
}

void TTextObject::DoLButtonUp(ISchemWindow* Sender)
{
    // The base class ends the drag first, because the caret is worked out from the origin and
    // corners that it leaves.
    TPolyPixObject::DoLButtonUp(Sender);
    if (fInEdit) {
        SetTxtCaretPos(Sender);
        ShowTxtCaret(Sender);
    }
}

// ---------------------------------------------------------------------------------------
// Painting

TColor TTextObject::TextColor(TObjPaintMode mode) const
{
    if (fInEdit)
        return fColEditBorder;
    if (mode == opmPrintBW)
        return SchemElementColor(kElement, rowBW);
    if (ShowsSelection(mode))
        return SchemElementColor(kCommon, rowSelBorder);
    return fFontColor;
}

namespace {

// No character that a layout would break or space otherwise than drawText.
bool OneLine(const QString& text)
{
    return std::none_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; });
}

// The largest glyphs, in pixels, that the painter draws from its glyph cache rather than as
// outlines (64 unless the environment sets another).
int CachedGlyphSizeLimit()
{
    // The variable is read once per process. Unset, zero or not a number all give 0 here and so
    // fall back to 64.
    static const int limit = [] {
        const int env = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return env ? env : 64;
    }();
    return limit;
}

} // namespace

bool TTextObject::Paint(
    QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR, TObjPaintMode ObjPaintMode)
{
    // An XOR frame is drawn without the view test, so that the second pass that removes it cannot
    // be skipped. False means that nothing was drawn.
    if (!fCanPaint || !IsVisible() || !(fXorPaint || IsInView(HorzPos, VertPos, ClipR, Scale)))
        return false;
    // Rounding comes before the scroll position is taken off, so scrolling shifts the text by
    // whole pixels and never changes its rounding. At scale 0.5 a coordinate of 101 gives 50.5,
    // rounded half to even to 50, and with a scroll of 20 it lands on 30.
    auto screen = [&](const TRealPoint& p) {
        return QPoint(RoundHalfEven(Scale * (fXo + p.X)) - HorzPos, RoundHalfEven(Scale * (fYo + p.Y)) - VertPos);
    };

    if (!fXorPaint) {
        const int pixelHeight = RoundHalfEven(Scale * fFontHeight);
        const QFont font = TextFont(pixelHeight);
        const double pixAngle = GetPixAngle();
        // A level line of one font with no lines drawn through or under it, of glyphs the
        // painter takes from its glyph cache, into a picture of plain pixels: a kept layout
        // gives the very pixels drawText sets. Others are shaped at each paint.
        const bool kept = SmallFormsEnabled() && pixAngle == 0 && !fFontIsUnderline && !fFontIsStrikeOut &&
            pixelHeight <= CachedGlyphSizeLimit() && Cnv.device() && Cnv.device()->devType() == QInternal::Image &&
            Cnv.deviceTransform().type() <= QTransform::TxTranslate && OneLine(fCaption);
        Cnv.save();
        Cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
        Cnv.setFont(font);
        Cnv.setPen(ColorToQColor(TextColor(ObjPaintMode)));
        Cnv.setBrush(Qt::NoBrush);
        // The painter moves to the text's first corner and only then turns, so the rotation is
        // about that corner. The other order would swing the text away from its frame.
        Cnv.translate(screen(GetRVertex(0)));
        // The corners turn clockwise on the screen by Angle; the pixel angle is its opposite.
        if (pixAngle != 0)
            Cnv.rotate(-pixAngle);
        if (kept) {
            if (!fLaidOut) {
                fLaidOut.emplace();
                // Without this the layout might take a caption such as "<b>" for markup and not
                // show it as typed.
                fLaidOut->setTextFormat(Qt::PlainText);
            }
            // Setting the text throws the finished layout away, so it is done only for a changed
            // caption.
            if (fLaidOut->text() != fCaption)
                fLaidOut->setText(fCaption);
            Cnv.drawStaticText(QPoint(0, 0), *fLaidOut);
            CountSmallFormDrawn();
        } else {
            // drawText wants the base line, while drawStaticText above wants the top of the text;
            // the ascent makes up the difference.
            Cnv.drawText(QPoint(0, QFontMetrics(font).ascent()), fCaption);
        }
        Cnv.restore();
    }

    if (fIsVisibleVertex) {
        QPolygon poly;
        for (const TRealPoint& p : fPix)
            poly << screen(p);
        Cnv.save();
        // Sharp pixels are needed for the XOR frame: drawing it a second time then restores
        // exactly what lay under it.
        Cnv.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(QBrush(fXorPaint ? QColor(Qt::yellow) : QColor(192, 192, 192)), 1, Qt::DashLine, Qt::SquareCap,
            Qt::MiterJoin);
        Cnv.setCompositionMode(
            fXorPaint ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
        Cnv.setPen(pen);
        Cnv.setBrush(Qt::NoBrush);
        Cnv.drawPolygon(poly);
        Cnv.restore();
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Server

void TTextObject::Cancel()
{
    // A text that was never stored has no row to go back to, so it is only erased.
    if (fId < 0) {
        Erase();
        return;
    }
    TObjRef self(this);
    Erase();
    SetInEdit(false);
    TClientDataSet& ds = *RequireDataModule()->cdsPotrInfo;
    ds.Close();
    // EditTxt takes the id by reference and may write to it; the copy keeps the object's own id
    // unchanged.
    int id = fId;
    EditTxt(id, ActiveNetwork.Id, 1);
    ds.Open();
    // With no row on the server the text keeps the values it had in edit, though it has left edit
    // already.
    if (!ds.IsEmpty())
        LoadRow(*this, ds);
    ds.Close();
    Repaint();
}

bool TTextObject::DeleteObj(bool NeedConfirm)
{
    TObjRef self(this);
    if (NeedConfirm) {
        if (!Request(kDeleteQuestion))
            return false;
        // The question ran the event loop: the text may have gone meanwhile.
        if (!StillLoaded())
            return false;
    }
    int id = fId;
    EditTxt(id, ActiveNetwork.Id, 2);
    // The object is marked deleted only after the server call has returned.
    fIsDeleted = true;
    Erase();
    return true;
}
