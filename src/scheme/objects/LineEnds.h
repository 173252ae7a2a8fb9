#pragma once

#include <cstdint>

// The binding of pipe and channel ends to the objects they start and end at. While a line is
// edited, the object under its first vertex is its start ("Nusel") and the object under its
// last vertex its end ("Kusel"); the found objects are highlighted and, for equipment, the user
// says whether the line joins the inlet or the outlet. The result is kept in one module-level
// state (only one line is edited at a time) that the line's save writes to the server and the
// editing tools read and clear.
//
// A stored end id is the end object's id, multiplied by the end's sign for equipment and
// sources (codes 10 to 14 and 71 to 74): a negative id stands for the outlet of the object
// whose id is its absolute value.
//
// Everything here runs on the user-interface thread.

#include "platform/core/Color.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemObject.h"
#include "schemdefs/SchemObjTypes.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QString>

#include <functional>
#include <utility>

struct TSectionPassport;

class ISchemWindow;
class QPainter;
class TClientDataSet;
class TPolyPixObject;

// Values of NuselTip and KuselTip besides the server type codes.
enum : int {
    EndTipNone = 0, // no object
    EndTipNotFound = -1, // not found yet
    EndTipResolve = -10, // editing has just begun: the ends are still to be resolved
};

// The end-binding state of the line being edited.
struct TLineEndState
{
    int NuselIndex = -1; // array index of the object found at the start; -1 none
    int KuselIndex = -1;
    int NuselTip = EndTipNone;
    int KuselTip = EndTipNone;
    int NuselSign = 1; // +1 the start object's inlet, -1 its outlet
    int KuselSign = 1;
    QString NuselIdText; // the ids the save of a new line wrote, while its passport is open
    QString KuselIdText;
    int NuselFoundTip = 0; // codes found by the last topology check
    int KuselFoundTip = 0;

    // Back to idle: no indexes, no types, signs +1, no texts.
    void Clear();
};

extern TLineEndState LineEnds;

// Pipes and channels differ in the search network, the objects they highlight and the
// inlet/outlet question.
enum class TLineKind : std::uint8_t { Pipe, Kanal };

// Consumers, chambers, nodes, jumpers, water wells, drop wells and treatment facilities: the
// id is stored as it is.
bool IsPlainEndTip(int tip);
// Valves, regulators, washers, meters, sources, CTPs, pump stations and reservoirs: the id is
// stored with the end's sign.
bool IsSignedEndTip(int tip);
// The equipment that asks for inlet or outlet: valves, regulators, washers, meters and pump
// stations.
bool AsksInletOutlet(int tip);

// The kind of the array an end object of a server type code lives in; obNil for no such code.
TObjType EndObjType(int tip);

// The stored id text of an end found with that type code: the id for the plain codes, the id
// times the sign for the signed ones, empty for no object. *known is false for a code that
// is neither (the caller then leaves the stored value as it is).
QString StoredEndText(int tip, int id, int sign, bool* known = nullptr);
// The integer value of a stored id text; 0 for an empty (or not numeric) text.
int EndIdValue(const QString& text);

// The scheme point (whole units, each coordinate rounded) of a line's vertex.
QPoint LineVertexPoint(const TPolyPixObject& line, int vertex);

// The object lying at a vertex of the line, searched through the arrays within a network:
// sets tip (left as it was when nothing is found), the id text (empty) and the index (-1).
void FindEndAt(const TPolyPixObject& line, int vertex, int network, int& tip, QString& idText, int& index);

// The id of the object at an index of the array of a type code; 0 when there is none.
int EndObjectId(int tip, int index);

// Highlights a found end object and, for a pipe ending at equipment, asks the inlet/outlet
// question at the end vertex on the window (sign +1 for "Вход" or a dismissed menu, -1 for
// "Выход"). Sources set the sign to +1.
void MarkEndObject(
    TLineKind kind, ISchemWindow* Sender, const TPolyPixObject& line, int tip, int& sign, int vertex, int index);
// Removes the highlight of a formerly found end object.
void UnmarkEndObject(TLineKind kind, int tip, int index);

// Resolves both ends after a left-button release on the line being edited: the first release
// since editing began searches both ends and highlights them; later ones search again and move
// the highlight when an end moved to another object.
void ResolveLineEnds(TLineKind kind, ISchemWindow* Sender, const TPolyPixObject& line, int network);

// Leaving edit: the found consumers, chambers and (pipes) nodes are unselected and repainted;
// then the indexes become -1 and the types 0.
void ReleaseLineEnds(TLineKind kind);

// -- the section row and the drawing that pipes and channels share -------------------------

// An end text written into an id field: an empty text is no object (null).
void WriteEndIdField(TClientDataSet& ds, const QString& field, const QString& text);
// The id in an end field; 0 when null.
int EndIdFieldValue(TClientDataSet& ds, const QString& field);

// The stored text of the end found in the edit state: empty when nothing was found; the
// current text for a code the kind of line does not record.
QString FoundLineEndText(TLineKind kind, int tip, int index, int sign, const QString& current);

// Writes two end texts into a line's section row (DoQuery with the section code) and applies
// them. The section data set stays open after a write, refused or not; it is closed when the
// server has no row.
enum class TEndsWrite { NoRow, Refused, Written };
TEndsWrite WriteSectionEnds(int code, int id, int kontur, const QString& nText, const QString& kText);

// The drawn length of a polyline in scheme units; 0 with fewer than two vertices.
double LineLength(std::span<const TRealPoint> pix);
// The screen points of a line's vertices.
QPolygon LineScreenPoints(const TPolyPixObject& line, float Scale, int HorzPos, int VertPos);
// The same into Out (emptied first), so that a painter of many lines can keep one buffer.
void LineScreenPointsInto(QPolygon& Out, const TPolyPixObject& line, float Scale, int HorzPos, int VertPos);
// The colour a line is drawn in: the edit colour, black-and-white print, selection, its own
// colour inside the shown contours, else the colour of other contours.
TColor LineColor(const TPolyPixObject& line, const QString& element, TObjPaintMode mode);
// Draws the polyline: under xor painting in yellow (only with two points or more), else in
// the colour and style. Leaves the pen and brush it drew with on the painter (PaintState.h).
void DrawLinePolyline(
    QPainter& Cnv, const QPolygon& pts, int width, bool xorPaint, const QColor& color, Qt::PenStyle style);
// Invalidates the stroke of a line, one pixel wider than its tolerance.
void InvalidateLineStroke(ISchemWindow* Form, const TPolyPixObject& line);
// Invalidates the marks of a line's vertices.
void InvalidateLineVertices(ISchemWindow* Form, const TPolyPixObject& line);

// What a refused row of a section (a pipe or a channel) and a failed write of its vertices say.
inline const QString kSectionRowError = QStringLiteral("Проблемы при записи Участка!");
inline const QString kSectionVertexError = QStringLiteral("Ошибка при записи вершин объекта участка!");

// The ends the editing found, taken when a line's save begins (the save clears them).
struct TFoundEnds
{
    bool Resolved = false; // the editing searched the ends at all
    int NIndex = -1;
    int KIndex = -1;
    int NTip = EndTipNone;
    int KTip = EndTipNone;
    int NSign = 1;
    int KSign = 1;
    TEditModes Modes;
};
TFoundEnds TakeFoundEnds();

// After the vertices of a stored line were saved: writes the ends found at its vertices (a
// code the kind does not record keeps the stored id), or none when nothing was found outside
// selection and group edit. A line whose ends were never searched keeps its ids.
void RewriteFoundEnds(TLineKind kind, const TFoundEnds& found, int nusel, int kusel,
    const std::function<void(const QString&, const QString&)>& write);

// The consumer caption of an end object in a passport's edit, from the row's address fields
// with the suffix ("_NU" or "_KU").
QString EndConsumerCaption(TClientDataSet& ds, const QString& suffix);
// A field of a row that may lack it: its text, empty when missing.
QString RowFieldText(TClientDataSet& ds, const QString& name);
// Its integer value, 0 when missing or null.
int RowFieldInt(TClientDataSet& ds, const QString& name);

// What a pipe and a channel share as lines bound to two end objects: the stored end ids, the
// editing that finds and highlights the ends, the length shown while drawing.
class TSectionLine : public TPolyPixObject, public IObjInfo
{
public:
    // The stored end ids (Nusel, Kusel): 0 unbound, minus the id for the outlet of equipment or
    // a source.
    int Nusel() const { return fNusel; }
    int Kusel() const { return fKusel; }
    void SetNusel(int v) { fNusel = v; }
    void SetKusel(int v) { fKusel = v; }

    void SetInEdit(bool Value) override;
    void InvalidateOnForm(ISchemWindow* Form) override;
    void DoLButtonUp(ISchemWindow* Sender) override;
    void AddVertex(ISchemWindow* Sender, float X, float Y, quint8 Tip) override;
    // Reverses the vertices and exchanges the end ids.
    void ConvertPix() override;

    // The drawn length in scheme units; 0 with fewer than two vertices.
    double GetDlina() const;
    // The screen points of the vertices.
    QPolygon ScreenPoints(float Scale, int HorzPos, int VertPos) const;

protected:
    // A new line of the kind: its object type, hit tolerance, and colours from the element's
    // rows of the scheme's appearance (the first the main one, the second the edit one).
    TSectionLine(TLineKind kind, TObjType type, int tol, const QString& element);
    ~TSectionLine() override;

    // What a kind of line invalidates besides its stroke and vertices; nothing here.
    virtual void InvalidateMarks(ISchemWindow* Form);
    // A new line's end texts, taken from the edit state into NuselIdText and KuselIdText
    // before its passport opens; the caller writes them.
    void TakeNewEndTexts();
    // What the line's passport request is given: the drawn length in metres, the ends held and
    // a new line's end texts as written.
    void FillSectionPassport(TSectionPassport& p) const;

    // One step of a split: makes the two parts from the share k of the drawn length the first
    // part keeps and the vertices of the second; touched lists what it changed on the server.
    using TSplitStep = std::function<void(double k, const TPixList& tail, QList<std::pair<TObjType, int>>& touched)>;
    // The walk of a split (Split.cpp): the line is cut at the first segment the press hits
    // (Pp in pixels, P in scheme units, both relative to the origin) and, once the question
    // (asked only when ask) is answered yes, split makes the two parts. A declined question
    // restores the line and the walk goes on. A step the server refused is reported and what
    // the split touched reloaded; the answer is then false.
    bool SplitAtHitSegment(
        const ISchemWindow& Sender, QPoint Pp, QPoint P, bool ask, const QString& question, const TSplitStep& split);

    int fNusel = 0;
    int fKusel = 0;
    bool fEndsPending = false; // a new line's ids are still to be written

private:
    // Beside the flag, so that a loaded town's pipes pay no padding for it.
    const TLineKind fKind;
};
