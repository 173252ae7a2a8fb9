// The scheme window's mouse and keyboard tools: every message of the drawing area is routed
// by the editor mode to the window's own tools (rubber-band selection, panning, group move,
// underlay dragging, creation of new objects), to the current object, or through the arrays
// to the object under the cursor.

#include "scheme/objects/RowGateway.h"

#include "platform/core/LocaleNumber.h"
#include "scheme/view/SchemForm.h"

#include "scheme/view/ObjActionsForm.h"

#include "platform/core/Rounding.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/Labels.h"
#include "scheme/objects/Line.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/TextObject.h"
#include "scheme/objects/PolyPixObject.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "platform/remote/ClientDataSet.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QStatusBar>
#include <QWheelEvent>

#include <cmath>
#include <exception>

namespace {

// The modes are a set of flags, so more than one test can hold at the same moment and the order of
// the tests in the handlers decides.
bool Mode(TEditMode m)
{
    return EditorState.ModeFlags().Contains(m);
}

// The shift state as a whole: Shift, Ctrl, Alt.
Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers m)
{
    // Dropping the other bits, such as the keypad one, lets callers compare with ==: Ctrl with a
    // keypad digit still equals plain Ctrl.
    return m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

QString FormatFixed(double v, int decimals)
{
    return LocaleNumber(v, decimals);
}

// Length of a line object in scheme units.
double LineLength(TSchemObject* obj)
{
    // A pipe reports its own length; other polylines are summed segment by segment: vertices
    // (0,0), (3,4), (3,10) give 5 + 6 = 11. A null object, or one that is no polyline, gives 0.
    if (auto* pipe = dynamic_cast<TPipe*>(obj))
        return pipe->GetDlina();
    auto* line = dynamic_cast<TPolyPixObject*>(obj);
    if (!line)
        return 0;
    double len = 0;
    for (int i = 1; i < line->PixCount(); ++i) {
        const TRealPoint a = line->GetRVertex(i - 1);
        const TRealPoint b = line->GetRVertex(i);
        len += std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
    }
    return len;
}

// The caption interface is tried first, then the text object; an object that is neither is left
// unchanged without notice, so callers need not check the type.
void SetCaptionOf(TSchemObject* obj, const QString& caption)
{
    if (auto* c = dynamic_cast<ICapObject*>(obj))
        c->SetCaption(caption);
    else if (auto* t = dynamic_cast<TTextObject*>(obj))
        t->SetCaption(caption);
}

// The group operations window while its move page takes Ctrl-drags, else nullptr.
TObjActionsForm* GroupMoveForm()
{
    // Asked anew at the press, at moves and at the release, so the answer can change in the middle
    // of a drag and callers test it for null each time.
    return ObjActionsForm && ObjActionsForm->DragMoveAllowed() ? ObjActionsForm : nullptr;
}

ISchemEditorTools* Tools()
{
    // Null when the service is not registered; callers have to test it or fall back to default
    // values.
    return FindService<ISchemEditorTools>();
}

// Repaints the program's scheme window (this one when it is not registered).
void RepaintSchemForm(TSchemForm* self)
{
    TSchemForm* f = SchemForm ? SchemForm.data() : self;
    f->RepaintAll();
}

bool IsKeypadPlus(const QKeyEvent* e)
{
    // Only the keypad's plus counts, as the plus of the main keys comes without the keypad
    // modifier. Zooming therefore does not react to the latter.
    return (e->modifiers() & Qt::KeypadModifier) && e->key() == Qt::Key_Plus;
}

bool IsKeypadMinus(const QKeyEvent* e)
{
    return (e->modifiers() & Qt::KeypadModifier) && e->key() == Qt::Key_Minus;
}

} // namespace

// Translates Qt keys to the Windows virtual key codes that the objects' KeyPress takes. Keys
// without a translation give 0, and KeyDown passes that on too.
quint16 TSchemForm::VirtualKeyOf(int qtKey)
{
    // Digits and Latin letters have the same numbers in both sets. The function keys are shifted:
    // F5 gives 112 + 4 = 116.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return quint16(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(112 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    // Both plus keys end up at the keypad code, since the Qt key alone does not tell them apart;
    // the same holds for minus.
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Minus:
        return 109;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Buttons

void TSchemForm::ButtonMessage(TObjMessage& msg)
{
    // The area takes the focus at each button message, so that the keys that follow reach the
    // scheme.
    SBox->setFocus(Qt::MouseFocusReason);
    const int x = msg.X;
    const int y = msg.Y;
    // The mask lists what is held after the event. A released button is no longer in it, which is
    // why the release tests below compare with MK_CONTROL or 0 and the press tests include the
    // button.
    const quint32 k = msg.WParam;
    const bool leftDown = msg.Msg == TMouseMsg::LButtonDown;
    const bool leftUp = msg.Msg == TMouseMsg::LButtonUp;
    const bool rightUp = msg.Msg == TMouseMsg::RButtonUp;
    ISchemFormHost& host = SchemFormHost();

    // Pan start and end.
    if (Mode(emMoveScreen)) {
        if (leftDown)
            fCanPaint = false;
        else if (leftUp)
            fCanPaint = true;
    } else if (leftDown && k == (MK_LBUTTON | MK_SHIFT) && !EditorState.Obj()) {
        // ExecuteMoveScreen toggles the pan, so it is called only when the pan is off; a second
        // call would end what this press should start.
        if (!host.MoveScreenChecked())
            host.ExecuteMoveScreen();
        fCanPaint = false;
    }

    // The first branch that fits takes the message and the rest are skipped, so moving a branch
    // changes which tool wins when several modes are on.
    if (Mode(emEditor) && EditorState.Operation() == opGetGeom) {
        // A consumer's outline becomes a geometric configuration.
        const int n = SchemArrayLength(obPotr);
        // The first consumer that accepts the message wins, and the palette gets its array index.
        // Empty places are passed over.
        for (int i = 0; i < n; ++i) {
            TSchemObject* o = SchemArrayObjectAt(obPotr, i);
            if (o && o->MessageHandler(this, msg)) {
                if (ISchemEditorTools* t = Tools())
                    t->PaletteAddPolyGeom(i);
                break;
            }
        }
    } else if (EditorState.ModeFlags().Contains(emRuler)) {
        host.MeasureLineMessage(*this, msg);
    } else if (Mode(emBgnd)) {
        // Exact comparison: a press with Ctrl does not reach UnderlayPress. It still sets the old
        // position after this chain, from which MouseMoveMessage measures the Ctrl-drag of the
        // underlay.
        const bool leftPress = leftDown && k == MK_LBUTTON;
        const bool rightPress = msg.Msg == TMouseMsg::RButtonDown && k == MK_RBUTTON;
        if (leftPress || rightPress) {
            fXpos = x;
            fYpos = y;
            host.UnderlayPress(*this, msg);
        }
    } else if ((Mode(emSelect) || Mode(emGroupEdit)) && k != (MK_RBUTTON | MK_CONTROL)) {
        if (leftDown) {
            // The press only notes the anchor; MouseMoveMessage draws the frame while this flag is
            // set, and the release selects and clears it.
            fCanSelect = true;
            fXpos = fXposOld = x;
            fYpos = fYposOld = y;
            TObjActionsForm* group = GroupMoveForm();
            if (group && k == (MK_LBUTTON | MK_CONTROL)) {
                SetCursor(Qt::SizeAllCursor);
                group->DragStart();
                GroupMoveLast = QPoint(x, y);
            }
        } else if (leftUp) {
            TObjActionsForm* group = GroupMoveForm();
            if (group && k == MK_CONTROL) {
                SetCursor(Qt::ArrowCursor);
                group->DragEnd();
            }
            // Both coordinates must differ from the anchor, so a click or a perfectly level or
            // upright drag selects nothing.
            if (Mode(emSelect) && x != fXpos && y != fYpos && fCanSelect) {
                DrawRubberFrame(fXpos, fYpos, x, y);
                RepaintSchemForm(this);
                const int H = HorzPos();
                const int V = VertPos();
                // Window pixels become scheme units by adding the scroll position and dividing by
                // the zoom in percent: at 200 percent, scrolled by 300, pixel 100 is (300 + 100) *
                // 100 / 200 = 200.
                SelectInFrame(RoundHalfEven((fXpos + H) * 100.0 / fScale), RoundHalfEven((fYpos + V) * 100.0 / fScale),
                    RoundHalfEven((H + x) * 100.0 / fScale), RoundHalfEven((V + y) * 100.0 / fScale));
                fCanSelect = false;
            }
        }
    } else if (EditorState.ObjId > -100 || Mode(emMUID)) {
        // ObjId above -100 means an object is there or none is awaited, so the message goes to the
        // current object or the one under the cursor. At -100 and below a new object is due: -1
        // lands here, -101 in CreateNewObject.
        if (EditorState.Obj() && !Mode(emMUID))
            EditorState.Obj()->MessageHandler(this, msg);
        else
            DispatchToObjects(this, msg);
    } else {
        CreateNewObject(msg);
    }

    // After the handler.
    if (leftDown) {
        // Objects keep painting during a pan: the strips the moving picture uncovers need them.
        SchemPaintOn = true;
        // The old position is the base for the next move step; left stale, the first move of a pan
        // or underlay drag would jump by the distance from the last one.
        if (Mode(emMoveScreen) || Mode(emBgnd) || Mode(emSelect)) {
            fXpos = fXposOld = x;
            fYpos = fYposOld = y;
        }
    } else if (leftUp) {
        SchemPaintOn = true;
        // Painting was held back during the pan, so the picture is brought up to date at the
        // release.
        if (host.MoveScreenChecked())
            RepaintSchemForm(this);
        if (Mode(emBgnd))
            host.UnderlayRelease(*this);
    } else if (rightUp) {
        SchemPaintOn = true;
        if (host.MoveScreenChecked())
            RepaintSchemForm(this);
        if (Mode(emSelect) && k == 0) {
            // The point is kept in scheme units and taken before the menu opens, so later
            // scrolling or zooming does not shift the place of the paste.
            PastePoint = SchemPointOf(x, y);
            PopupCopyPasteMenu(x, y);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Creation of a new object at a press

void TSchemForm::CreateNewObject(TObjMessage& msg)
{
    const TObjType type = EditorState.ObjType();
    const TOper op = EditorState.Operation();
    const bool leftPress = msg.Msg == TMouseMsg::LButtonDown;
    // Worked out once from the press; makeNew puts the new object's origin here.
    const TRealPoint at = SchemPointOf(msg.X, msg.Y);
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    ISchemEditorTools* tools = Tools();

    // Returns null when the array gives no object, so each use has to test the result.
    auto makeNew = [&]() -> TSchemObject* {
        TSchemObject* o = arrays->AddObject(type);
        if (o) {
            o->SetXo(at.X);
            o->SetYo(at.Y);
        }
        return o;
    };
    // The new object becomes the editor's current object.
    auto makeCurrent = [&](TSchemObject* o) {
        // -1 marks an object in work that is not tied to a placement code. Being above -100, it
        // sends the next press to this object instead of creating another.
        EditorState.ObjId = -1;
        EditorState.SetCurIndex(o->ArrayId());
    };
    // It goes into edit and takes the press that created it.
    auto start = [&](TSchemObject* o) {
        // Edit mode comes first, because the object's handler is to meet the press as an object
        // already in edit.
        o->SetInEdit(true);
        o->MessageHandler(this, msg);
    };
    // A line or outline drawn vertex by vertex becomes current, goes into edit with vertex
    // adding on and takes the press; an outline (vertexMode) shows its vertices where a line
    // presses the palette's add-point button.
    auto drawByVertices = [&](TSchemObject* o, bool vertexMode) {
        makeCurrent(o);
        o->SetInEdit(true);
        if (vertexMode)
            o->SetObjMode(omVertex);
        else if (tools)
            tools->PaletteAddPointEDown();
        // The operation is switched before the message is handed over, so the creating press is
        // handled with vertex adding on. The local op still holds the operation from before.
        EditorState.SetOperation(opAddPointE);
        o->MessageHandler(this, msg);
    };
    // Point elements: one object per left press, fast placement saves at once.
    auto placePoint = [&](const QString& caption, int sentinel) {
        // In fast placement ObjId stays at -100 or below, so the button's release arrives here as
        // well; without this test it would place a second object.
        if (!leftPress)
            return;
        TSchemObject* o = makeNew();
        if (!o)
            return;
        SetCaptionOf(o, caption);
        EditorState.SetCurIndex(o->ArrayId());
        // Fast placement saves the row and puts the type and the code back, with no current index,
        // so the next press creates another of the same kind. Otherwise the object stays open for
        // editing and ObjId becomes -1.
        if (op == opFastElems) {
            SaveRow(*o, false);
            EditorState.SetObjType(type);
            EditorState.ObjId = sentinel;
            EditorState.SetCurIndex(-1);
        } else {
            o->SetInEdit(true);
            EditorState.ObjId = -1;
            o->MessageHandler(this, msg);
        }
    };

    switch (type) {
    case obTruba:
    case obKanal:
        if (op == opNewByPix) {
            if (TSchemObject* o = makeNew())
                drawByVertices(o, false);
        }
        break;
    case obLine:
        if (op == opNewByPix) {
            if (TSchemObject* o = makeNew()) {
                // Without the palette the default-built parameters are used, so a line can still
                // be drawn.
                const ISchemEditorTools::TNewLineParams lp =
                    tools ? tools->PaletteNewLineParams() : ISchemEditorTools::TNewLineParams {};
                if (auto* line = dynamic_cast<TLine*>(o)) {
                    line->SetTol(lp.Tol);
                    line->UpdateColors(lp.Border, lp.Bgnd, -1, -1);
                    line->SetLineType(quint8(lp.LineType));
                }
                drawByVertices(o, false);
            }
        }
        break;
    case obDrClear:
        if (op == opNewByPix) {
            if (TSchemObject* o = makeNew())
                drawByVertices(o, true);
        } else {
            // A treatment facility from stored outline n.
            int n = std::abs(EditorState.ObjId + 100);
            // ObjId carries the outline's number below -100, so -107 gives 7. A lacking data
            // module is thrown as an error too, and so ends in the same message box as a failed
            // query.
            try {
                if (!Dm)
                    throw EDataSetError(QStringLiteral("Модуль данных не создан"));
                TClientDataSet& ds = *Dm->cdsPotrSystem;
                ds.Close();
                TSchemObject::DoQuery(n, ActiveObjectId, TArg::Ref(ActiveKontur.Id), 0, 3);
                ds.Open();
                TSchemObject* o = makeNew();
                if (!o) {
                    // The shared dataset is closed on this early way out as well, as it is after a
                    // normal load.
                    ds.Close();
                    return;
                }
                if (auto* poly = dynamic_cast<TPolyPixObject*>(o))
                    poly->LoadXY(ds, true);
                ds.Close();
                // Set again after LoadXY, so that the object stands at the press point whatever
                // the loaded outline did to its origin.
                o->SetXo(at.X);
                o->SetYo(at.Y);
                makeCurrent(o);
                start(o);
            } catch (const std::exception& ex) {
                ShowMessageBox(QString::fromUtf8(ex.what()), this);
            }
        }
        break;
    case obKadastr:
        if (TSchemObject* o = makeNew()) {
            SetCaptionOf(o, QStringLiteral("Не задан"));
            drawByVertices(o, true);
        }
        break;
    case obTKam:
        // The second argument is the code that ObjId returns to after a fast placement. It has to
        // be -100 or lower, or ButtonMessage would not come back to creation.
        placePoint(ParamSet.DefParams.TKname, -101);
        break;
    case obUsel:
        placePoint(ParamSet.DefParams.UselName, -102);
        break;
    case obGeoLab:
        placePoint(QStringLiteral("0"), -100);
        break;
    case obZad:
        placePoint(ParamSet.DefParams.ZadName, -100);
        break;
    case obRegul:
        placePoint(ParamSet.DefParams.RegName, -100);
        break;
    case obShaiba:
    case obPeremuchka:
    case obSchetchik:
    case obPozhGidr:
    case obDrKolodec:
    case obTxt:
        if (TSchemObject* o = makeNew()) {
            if (auto* text = dynamic_cast<TTextObject*>(o)) {
                const ISchemEditorTools::TNewTextParams tp =
                    tools ? tools->PaletteNewTextParams() : ISchemEditorTools::TNewTextParams {};
                text->SetCaption(QStringLiteral("Надпись"));
                text->SetFontName(tp.FontName);
                text->SetFontHeight(tp.FontHeight);
                text->SetFontColor(tp.FontColor);
                text->SetFontIsBold(tp.Bold);
                text->SetFontIsItalic(tp.Italic);
                text->SetFontIsUnderline(tp.Underline);
                // Comes after the caption and font are set, so that it works from the final
                // values.
                text->UpdateTxt();
            }
            // Types without a default name get an empty caption; for a text object this repeats
            // the caption set above.
            const QString caption = type == obShaiba ? ParamSet.DefParams.ShaibName
                : type == obPeremuchka               ? ParamSet.DefParams.PeremName
                : type == obSchetchik                ? ParamSet.DefParams.SchetName
                : type == obDrKolodec                ? QStringLiteral("ПК")
                : type == obTxt                      ? QStringLiteral("Надпись")
                                                     : QString();
            SetCaptionOf(o, caption);
            makeCurrent(o);
            start(o);
        }
        break;
    case obPipeLab:
    case obUchLab:
        if (TSchemObject* o = makeNew()) {
            makeCurrent(o);
            o->SetInEdit(true);
            // The label's setting is made between entering edit and taking the press, which is why
            // this case does not use start().
            if (auto* lab = dynamic_cast<TLabObject*>(o))
                lab->SetTip(2);
            o->MessageHandler(this, msg);
        }
        break;
    default:
        // Consumers, boiler houses, CTPs, pump stations, reservoirs and no type: nothing.
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Mouse move

void TSchemForm::StatusCoordinates(int x, int y)
{
    const TGridParams& g = ParamSet.Grid;
    QString text;
    if (g.GType == gtPixels) {
        const TRealPoint p = SchemPointOf(x, y);
        // The closer the zoom, the smaller the part of a unit one pixel covers, so more decimals
        // are shown: none up to 100 percent, one up to 200, two up to 300, then three.
        const int d = fScale <= 100 ? 0 : fScale <= 200 ? 1 : fScale <= 300 ? 2 : 3;
        text = QStringLiteral("Т X: ") + FormatFixed(p.X, d) + QStringLiteral(" ; Y: ") + FormatFixed(p.Y, d);
    } else {
        // Metres are scheme units times the grid coefficient: (300 + 100) * 0.5 * 100 / 200 = 100
        // for scroll 300, pixel 100, coefficient 0.5 and 200 percent.
        const double X = (HorzPos() + x) * g.Koef * 100.0 / fScale;
        const double Y = (VertPos() + y) * g.Koef * 100.0 / fScale;
        text = QStringLiteral("М X: ") + FormatFixed(X, g.KolZnakov) + QStringLiteral(" ; Y: ") +
            FormatFixed(Y, g.KolZnakov);
    }
    const QFontMetrics fm(QApplication::font("QStatusBar"));
    SchemFormHost().SetStatusPanel(0, text, fm.horizontalAdvance(text) + 4);
}

void TSchemForm::StatusLength(quint32 k)
{
    // Shown only for a pipe or channel being edited, and only while a button or modifier is held,
    // so plain mouse moves skip the summing of segments.
    const TObjType t = EditorState.ObjType();
    if (!Mode(emEditor) || (t != obTruba && t != obKanal) || EditorState.ObjIndex() < 0 || k == 0)
        return;
    const double koef = ParamSet.Grid.Koef;
    const double len = LineLength(EditorState.Obj());
    // A coefficient of 0 means no metric scale, so the length stays in pixels; with 0.5, a length
    // of 120 is shown as 60.0 metres.
    const QString text = koef != 0 ? QStringLiteral("Длина : ") + FormatFixed(len * koef, 1) + QStringLiteral(" м")
                                   : QStringLiteral("Длина : ") + FormatFixed(len, 1) + QStringLiteral(" пкс");
    if (ISchemEditorTools* tools = Tools())
        tools->SetStatusPanel2(text);
}

void TSchemForm::MouseMoveMessage(TObjMessage& msg)
{
    const int x = msg.X;
    const int y = msg.Y;
    const quint32 k = msg.WParam;
    ISchemFormHost& host = SchemFormHost();

    // While a button, Shift or Ctrl is held the cursor stays 3 pixels inside the area.
    if (k != 0) {
        const QSize c = ClientSize();
        QPoint keep(x, y);
        if (x > c.width() - 3)
            keep.setX(c.width() - 3);
        else if (x < 3)
            keep.setX(3);
        if (keep.x() != x)
            QCursor::setPos(SBox->viewport()->mapToGlobal(keep));
        QPoint keepY(x, y);
        if (y > c.height() - 3)
            keepY.setY(c.height() - 3);
        else if (y < 3)
            keepY.setY(3);
        if (keepY.y() != y)
            QCursor::setPos(SBox->viewport()->mapToGlobal(keepY));
    }

    StatusCoordinates(x, y);
    StatusLength(k);

    // Only the left button without modifiers stretches the frame. DrawRubberFrame gets the
    // previous corner first and then the new one, so the old position must hold exactly the corner
    // last drawn.
    if (Mode(emSelect) && k == MK_LBUTTON && fCanSelect) {
        DrawRubberFrame(fXpos, fYpos, fXposOld, fYposOld);
        fXposOld = x;
        fYposOld = y;
        DrawRubberFrame(fXpos, fYpos, x, y);
    }
    if (EditorState.ModeFlags().Contains(emRuler))
        host.MeasureLineMessage(*this, msg);
    if (Mode(emMoveScreen) && (k == MK_LBUTTON || k == (MK_LBUTTON | MK_SHIFT) || k == MK_MBUTTON)) {
        // The view scrolls against the mouse so that the picture follows it: from 100 to 110 with
        // scroll 200 gives 200 - 110 + 100 = 190. Each step starts from the last position, not
        // from the press.
        SetHorzPos(HorzPos() - x + fXposOld);
        SetVertPos(VertPos() - y + fYposOld);
        fXposOld = x;
        fYposOld = y;
        host.UpdateNavigation(*this);
    }
    if (Mode(emBgnd) && k == (MK_LBUTTON | MK_CONTROL)) {
        // The step is passed in scheme units: 10 pixels at 200 percent move the underlay by 5.
        host.UnderlayDrag(*this, float((x - fXposOld) * 100.0 / fScale), float((y - fYposOld) * 100.0 / fScale));
        fXposOld = x;
        fYposOld = y;
        RepaintSchemForm(this);
    }
    TObjActionsForm* group = k == (MK_LBUTTON | MK_CONTROL) ? GroupMoveForm() : nullptr;
    if (group) {
        GroupMoveCur = QPoint(x, y);
        const float dX = float((GroupMoveCur.x() - GroupMoveLast.x()) * 100.0 / fScale);
        const float dY = float((GroupMoveCur.y() - GroupMoveLast.y()) * 100.0 / fScale);
        // The window moves the operation elements and keeps its fields and panel in step.
        group->DragStep(dX, dY);
        // Moves on with each step, so DragStep gets the distance since the last move; otherwise
        // earlier distance would be added again.
        GroupMoveLast = GroupMoveCur;
    }
    // The current object gets the move after the window's tools, whatever the mode.
    if (TSchemObject* o = EditorState.Obj())
        o->MessageHandler(this, msg);
}

void TSchemForm::MiddleButton(bool press, int x, int y)
{
    ISchemFormHost& host = SchemFormHost();
    if (press) {
        // ExecuteMoveScreen is a toggle, so both ends look at the present state first: the press
        // can only switch the pan on, the release only off.
        if (!host.MoveScreenChecked()) {
            host.ExecuteMoveScreen();
            fXpos = fXposOld = x;
            fYpos = fYposOld = y;
        }
    } else if (host.MoveScreenChecked()) {
        host.ExecuteMoveScreen();
    }
}

// ---------------------------------------------------------------------------------------
// Wheel

bool TSchemForm::WheelMessage(QWheelEvent* e)
{
    ISchemFormHost& host = SchemFormHost();
    const int delta = e->angleDelta().y();
    const bool up = delta > 0;
    const Qt::KeyboardModifiers m = ShiftState(e->modifiers());
    const int step = 5 * ScrollIncrement;
    if (host.MoveScreenChecked()) {
        // Holding Shift switches the pan mode on, which leaves the wheel alone; yet Shift with
        // the wheel still scrolls sideways, by the scroll bar inside the work space, and the
        // picture follows though the pan holds painting back.
        if (m != Qt::ShiftModifier || delta == 0)
            return false;
        SetHorzPos(HorzPos() + (up ? -step : step));
        // Painting is allowed for this one repaint and then put back as it was, so the pan goes on
        // holding it back.
        const bool held = !fCanPaint;
        fCanPaint = true;
        RepaintAll();
        fCanPaint = !held;
        host.UpdateNavigation(*this);
        return true;
    }
    if (delta == 0)
        return false;
    bool handled = true;
    if (m == Qt::NoModifier) {
        // Each wheel event changes the zoom by 5 percentage points, 100 to 105 for example, at the
        // mouse position.
        SetScaleAt(fScale + (up ? 5 : -5), e->position().toPoint());
        return true;
    }
    if (m == Qt::ShiftModifier) {
        SetHorzPos(HorzPos() + (up ? -step : step));
    } else if (m == Qt::ControlModifier) {
        if (up) {
            if (Mode(emBgnd))
                host.UnderlayWheelScale(*this, +1);
            else
                SetVertPos(VertPos() - step);
        } else if (!(Mode(emBgnd) && host.UnderlayWheelScale(*this, -1))) {
            // Reached outside the underlay mode, or within it when the host answers false to the
            // scaling step.
            SetVertPos(VertPos() + step);
        }
    } else if (m == (Qt::ShiftModifier | Qt::ControlModifier)) {
        SetVertPos(VertPos() + (up ? -step : step));
        SetHorzPos(HorzPos() + (up ? -step : step));
    } else {
        // Combinations with Alt are reported as not handled, so the caller can treat the event
        // otherwise.
        handled = false;
    }
    host.UpdateNavigation(*this);
    return handled;
}

// ---------------------------------------------------------------------------------------
// Keys

namespace {
// F1 reached the scheme itself. Where the main window's own F1 took the press, the release
// that follows here opens no second help.
bool gHelpKeyDown = false;
} // namespace

// Two separate key sets: without a current object the keys steer the window (pan, view points,
// tools, zoom), with one they go mainly to that object. Every path reports the key as handled.
bool TSchemForm::KeyDown(QKeyEvent* e)
{
    ISchemFormHost& host = SchemFormHost();
    const int key = e->key();
    if (key == Qt::Key_F1)
        gHelpKeyDown = true;
    const Qt::KeyboardModifiers shift = ShiftState(e->modifiers());
    TSchemObject* cur = EditorState.Obj();

    // Shared by both key sets. The letters are matched without looking at modifiers, so a text
    // object has to be served before this runs.
    auto switchSettings = [&]() {
        if (key == Qt::Key_K)
            ParamSet.AutoUsels = !ParamSet.AutoUsels;
        else if (key == Qt::Key_L)
            ParamSet.Privyazka = !ParamSet.Privyazka;
        else if (IsKeypadPlus(e))
            SetScaleAtCursor(fScale + ParamSet.DefParams.dScale);
        else if (IsKeypadMinus(e))
            SetScaleAtCursor(fScale - ParamSet.DefParams.dScale);
    };

    if (!cur) {
        if (key == Qt::Key_Shift) {
            // A held Shift repeats its press; without this test each repeat would toggle the pan
            // off and on again.
            if (!host.MoveScreenChecked())
                host.ExecuteMoveScreen();
            fCanPaint = false;
        } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            const int n = key - Qt::Key_0;
            // With the underlay panel visible the digits do nothing here. Otherwise Ctrl+3 stores
            // scroll and scale as point 3, and 3 alone returns to it if it was set.
            if (!host.UnderlayPanelVisible(*this)) {
                if (shift == Qt::ControlModifier) {
                    const int scale = SchemForm ? SchemForm->Scale() : fScale;
                    host.SetHotPoint(n, HorzPos(), VertPos(), scale);
                } else if (host.HotPointIsSet(n)) {
                    host.GoToHotPoint(n);
                }
            }
        } else if ((key == Qt::Key_A || key == Qt::Key_D || key == Qt::Key_S) && shift == Qt::ControlModifier) {
            // The tool keys reach the editor only where the editor command itself is enabled.
            if (EditorCommandEnabled() && !Mode(emSelect)) {
                // Leaving the info mode comes first, and the editor mode is then read afresh
                // below, so one key press can both switch over and choose the tool.
                if (Mode(emInfo))
                    host.ExecuteChangeMode();
                ISchemEditorTools* tools = Tools();
                if (Mode(emEditor) && tools && !tools->PaletteCancelBtnEnabled()) {
                    using T = ISchemEditorTools::TNewTool;
                    tools->PaletteChooseNewTool(key == Qt::Key_A ? T::Pipe
                            : key == Qt::Key_D                   ? T::Consumer
                                                                 : T::SectionLabel);
                }
            }
        } else if (key == Qt::Key_M && shift == Qt::AltModifier) {
            SetScaleAtCursor(100);
        } else {
            switchSettings();
        }
        return true;
    }

    // With a current object.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter saves only while the palette allows it, but is used up either way and does not
        // reach the object. Escape works alike for cancelling.
        ISchemEditorTools* tools = Tools();
        if (Mode(emEditor) && tools && tools->PaletteSaveObjEnabled())
            tools->PaletteSaveObj();
        return true;
    }
    if (key == Qt::Key_Escape) {
        ISchemEditorTools* tools = Tools();
        if (Mode(emEditor) && tools && tools->PaletteCancelObjEnabled())
            tools->PaletteCancelObj();
        return true;
    }
    const quint16 vk = VirtualKeyOf(key);
    // Leaves before switchSettings, so typing K or L into a text does not switch settings. The
    // printable characters themselves are inserted by CharMessage.
    if (EditorState.ObjType() == obTxt) {
        cur->KeyPress(this, vk, 0);
        return true;
    }
    switchSettings();
    // One screen pixel in scheme units, or five with Shift: at 200 percent 0.5 and 2.5. The object
    // thus moves equally far on the screen at each zoom.
    const float step = shift == Qt::ShiftModifier ? 5 * 100.0f / fScale : 100.0f / fScale;
    if (EditorState.ObjType() == obPotr && shift == Qt::ControlModifier) {
        if (auto* poly = dynamic_cast<TPolyPixObject*>(cur)) {
            if (key == Qt::Key_C)
                poly->CopyObject();
            else if (key == Qt::Key_V)
                poly->PastObject();
        }
    }
    // The key may have changed the current object (a paste, a zoom): take it again.
    if (TSchemObject* o = EditorState.Obj())
        o->KeyPress(this, vk, step);
    return true;
}

void TSchemForm::KeyUp(QKeyEvent* e)
{
    // Repeats of a held key are no real release; let through, they would end the Shift pan too
    // early.
    if (e->isAutoRepeat())
        return;
    ISchemFormHost& host = SchemFormHost();
    if (e->key() == Qt::Key_Shift) {
        if (host.MoveScreenChecked())
            host.ExecuteMoveScreen();
        SchemPaintOn = true;
        // Both paint flags are raised before the repaint, which would otherwise still be held back
        // by the pan.
        fCanPaint = true;
        RepaintSchemForm(this);
    } else if (e->key() == Qt::Key_F1 && gHelpKeyDown) {
        // Cleared at once, so that one press opens the help only once.
        gHelpKeyDown = false;
        host.ShowHelpContents();
    }
}

TTextObject* TSchemForm::TextUnderEdit()
{
    // Needs both the text type and a valid index; the result can still be null, and CharMessage
    // tests it.
    if (EditorState.ObjType() != obTxt || EditorState.ObjIndex() < 0)
        return nullptr;
    return dynamic_cast<TTextObject*>(SchemArrayObjectAt(obTxt, EditorState.ObjIndex()));
}

bool TSchemForm::CharMessage(QKeyEvent* e)
{
    // A typed character goes into the text being edited, at its caret.
    TTextObject* t = TextUnderEdit();
    if (!t)
        return false;
    const QString text = e->text();
    // Control characters, such as the one from Backspace, are left to the caller and do not enter
    // the caption.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    t->InsertInCap(text);
    // Follows the insertion, because the caret's place depends on the new text.
    t->SetTxtCaretPos(this);
    return true;
}
