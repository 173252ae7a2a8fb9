#pragma once

// TPipe: one section of pipeline of a heat, cold-water or wastewater network, a polyline whose
// first vertex lies on the object where the section starts and whose last vertex on the object
// where it ends. It draws itself with the valve marks of its ends and, in the flow-direction
// view, arrows along its segments; it saves its row and its end ids, opens its passport and
// information window, selects the part of the network cut off at one of its ends and registers
// an accident.
//
// A pipe whose row could not be read whole is unsavable: saving it would write the half-read
// state back over the server's data.

#include "scheme/objects/PipeZad.h"
#include "scheme/objects/LineEnds.h"

#include <QList>
#include <QPoint>
#include <QPolygon>

#include <memory>

class TPipe : public TSectionLine
{
public:
    // Its row is read touching nothing but the object: a load reads such rows on several
    // threads at once.
    static constexpr bool RowReadApart = true;
    // Line styles of PaintStyle.
    enum : quint8 { psSolid = 0, psDot = 1, psSolid2 = 2, psDash = 3, psDashDot = 4, psDashDotDot = 5 };

private:
    // The small fields take the room left at the end of the base (a town holds hundreds of
    // thousands of pipes). The flows and the valve marks, which few pipes carry, are kept in
    // tables beside the pipes; a bit says whether a pipe has an entry there.
    quint8 fPaintStyle = psSolid;
    bool fUnsavable : 1 = false;
    bool fHasFlows : 1 = false;
    bool fHasZads : 1 = false;

public:
    TPipe();

    quint8 PaintStyle() const { return fPaintStyle; }
    void SetPaintStyle(quint8 v) { fPaintStyle = v; }
    // The pen style that draws a line of that PaintStyle.
    static Qt::PenStyle PenStyleOf(quint8 paintStyle);
    // The valve marks of the start and the end; nullptr when that end has none.
    TPipeZad* ZadN() const;
    TPipeZad* ZadK() const;
    // The last load could not read the row whole; saving is refused.
    bool Unsavable() const { return fUnsavable; }

    // Flows and closures of the flow-direction view; all zero for a pipe it has not set.
    struct TFlows
    {
        double RashodP = 0;
        double RashodO = 0;
        double StepP = 0;
        double StepO = 0;
    };
    TFlows Flows() const;
    // All zero takes the pipe's entry out of the table.
    void SetFlows(const TFlows& v);
    double RashodP() const { return Flows().RashodP; }
    double RashodO() const { return Flows().RashodO; }
    double StepP() const { return Flows().StepP; }
    double StepO() const { return Flows().StepO; }

    // -- overrides -----------------------------------------------------------------------
    VD_ROW_GATEWAY;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;

    void GetInfo() override;
    void GetHintInfo() override;

    // -- public methods ------------------------------------------------------------------
    // Rebuilds the valve marks from the row's "NId", "NPod", "NStepP", "NObr", "NStepO" and
    // the same fields with "K".
    void LoadZads(TClientDataSet& cdsGraph);
    // Invalidates every flow arrow on the window.
    void ClearStreams(ISchemWindow* Sender);
    // Selects the part of the network cut off at the start node (0) or the end node (1).
    void GetNetFromUsel(quint8 _NorK);
    // Registers an accident on the pipe: the server collects the cut-off area and the
    // accident window opens.
    void SetDamage();
    // Binds the ends that are bound to nothing to the objects under them and writes the ids to
    // the server; bound ends keep their ids, signs included. The answer carries nothing.
    bool CheckTopology();
    // Splits the pipe at a press of the split operation (Split.cpp): the first part keeps the
    // pipe, an object of the server type code lTip is inserted at the point (or _IdDev, when 1
    // or more, is taken as that object) and the second part becomes a new pipe, belonging to
    // the channel _NewUch when it is 1 or more.
    void Devide(ISchemWindow* Sender, qint32 LParam, int lTip, int _IdDev, int _NewUch);
    void DevideByPress(ISchemWindow* Sender, qint32 LParam, int lTip) override;

    // -- geometry shared by painting and invalidation -------------------------------------
    // The pen width in pixels: Tol on the screen at a zoom of 1 or more, else Tol x Scale
    // rounded, at least 1.
    static int PenWidth(int Tol, float Scale, TObjPaintMode mode);
    // The flow view draws arrows on this pipe.
    bool ShowsFlowArrows() const;
    // The arrows point from the first vertex towards the last.
    bool ArrowsForward() const;
    // The anchors (absolute scheme units, whole) and directions (radians, scheme axes) of the
    // arrows of every segment longer than 15 units.
    struct TArrowPlace
    {
        QPoint Anchor;
        double Angle = 0;
    };
    QList<TArrowPlace> ArrowPlaces() const;
    // One arrow's triangle on the screen: at a zoom of 1 or more of fixed pixel size.
    QPolygon ArrowPolygon(const TArrowPlace& a, float Scale, int HorzPos, int VertPos) const;

protected:
    // In the information mode, with no object current, the window's pipe menu (results,
    // accident); without one the result window opens as for any object.
    void DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message) override;
    ~TPipe() override;

    // The flow arrows, in the flow-direction view.
    void InvalidateMarks(ISchemWindow* Form) override;

private:
    // The end ids of a pipe being created, written before its passport opens.
    void WriteNewEnds();
    // Writes the two end texts into the pipe's section row (DoQuery code 100) and takes them
    // as the pipe's end ids; false (after a message, the ids as they were) when the server
    // refused them or has no row. onlyWithRow: an empty answer is no error.
    bool WriteEnds(const QString& nText, const QString& kText, bool onlyWithRow, bool closeAfter);
    void RefreshLabels(double DiamP, double DiamO, double DlinaP, double DlinaO);
};
