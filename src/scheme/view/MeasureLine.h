#pragma once
// The measuring line: a polyline the user lays over the scheme while the ruler is on, to read
// the length of a path in metres. It owns no window: the scheme window hands it the mouse
// messages of its drawing area and asks it to paint itself after the scheme, and the line
// writes its length into the window's length label. One instance exists for the whole run
// (MeasureLine), so the line survives switching the ruler off and on and switching windows.
//
// Vertices are kept in single precision, relative to the origin (Xo, Yo) in scheme units; the
// first vertex laid is (0, 0). While a press is dragged the line is drawn in XOR straight into
// the window's picture, so that erasing and drawing again cancel out and the scheme is not
// repainted during the drag.
//
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"
#include "scheme/objects/SchemObject.h"

#include <QVector>
#include <QWidget>

#include <memory>

class QLabel;
class QPainter;
class QToolButton;
class TSchemForm;

class TMeasureLine
{
public:
    TMeasureLine();
    virtual ~TMeasureLine() = default;

    // Origin at 0 and no vertex; the press mode stays.
    void Clear();
    // Draws the line and its vertex marks; true when it drew. Outside a drag only a line that
    // meets ClipR is drawn.
    bool Paint(QPainter& Cnv, int Scale, int HorzPos, int VertPos, const TIntRect& ClipR);
    // One message of the window's drawing area; true when handled (every message but the
    // right-button ones). A handled press, move or release becomes a null message.
    bool MessageHandler(TSchemForm& Sender, TObjMessage& Message);
    // Length in metres (metres per scheme unit from the grid settings); 0 below two vertices.
    double mLength() const;

    // What a press does: opNil picks a vertex or the line to drag, opAddPointE appends a
    // vertex, opDelPoint deletes the vertex pressed.
    TOper mOper = opNil;

    double Xo = 0;
    double Yo = 0;
    const QVector<TRealPoint>& Vertices() const { return fPix; }
    bool XorPaint() const { return fXorPaint; }
    int CurrVertex() const { return fCurrVertex; }

protected:
    virtual void DoLButtonDown(TSchemForm& Sender, TObjMessage& Message);
    virtual void DoMouseMove(TSchemForm& Sender, TObjMessage& Message);

private:
    // Index of the first vertex within the hit tolerance of the window point, or -1.
    int HitTest(const TSchemForm& form, int x, int y) const;
    void AddPoint(const TSchemForm& form, int x, int y);
    void DeletePoint(int i);
    void MovePoint(int i, float dX, float dY);
    void EndDrag(TSchemForm& form);
    // The line's bounds in scheme units, rounded; false below two vertices.
    bool Bounds(TIntRect& r) const;
    void InvalidateLine(TSchemForm& form) const;
    // Draws the line into the window's picture at once (in XOR during a drag).
    void PaintNow(TSchemForm& form);

    QVector<TRealPoint> fPix;
    quint8 fTol = 2;
    bool fXorPaint = false;
    // The vertex under the last press (or the one just added) that a drag moves, -1 none.
    int fCurrVertex = -1;
    int fLastMouseX = 0;
    int fLastMouseY = 0;
};

// The program's measuring line, made by the main window's creation; nullptr before.
extern std::unique_ptr<TMeasureLine> MeasureLine;
// Makes the line anew: empty, press mode opNil.
void MakeMeasureLine();

// The ruler's panel of a scheme window: the length ("Длина:" and the label, "0 м" at first) and
// the buttons that choose the press mode or remove every vertex.
class TMeasLinePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TMeasLinePanel(QWidget* parent);

    QLabel* MeasLineLengthLab = nullptr;
    QToolButton* AddPointBtn = nullptr; // "Добавить вершину в конец"
    QToolButton* DelPointBtn = nullptr; // "Удалить вершину"
    QToolButton* ClearBtn = nullptr; // "Удалить все вершины"

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ModeButtonToggled(QToolButton* button, TOper op, bool down);
};
