#pragma once

// The labels of network elements: a small caption table with a leader line that points at
// the element. TPipeLab ("Метка трубопровода") shows up to three lines for one pipe section
// (diameter, length, and flow or the date of the last repair); TUchLab ("Метка участка") shows
// one line per network for a channel section that carries pipes of several networks, listing
// every pipe's diameters, plus the section's length.
//
// The origin is the top-left corner of the table; the vertex list is the leader, vertex 0 the
// attach point on the table and the last vertex the leader's end, which must lie on the
// element. Whichever element of the active network the leader's end hits becomes the label's
// link. The table is laid out in the label font ObjFonts[obPipeLab], shared by both kinds.

#include "scheme/objects/PolyPixObject.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// One pipe of a channel section: its id and its supply and return diameters as text.
struct TUchLabData
{
    int Id = 0;
    QString DiamP;
    QString DiamO;
};

// The pipes of one network in a channel section and the caption line built from them.
struct TNetUchLabData
{
    int Id = 0; // network id
    QString cSign; // the network's sign as the server gives it
    QList<TUchLabData> Pipes;
    QString Cap;
};

// One element per network, in the order the server's rows first name each network.
using TDiamsArr = QList<TNetUchLabData>;

// What the two labels share: the table layout, the leader positions, painting, hits, the
// mouse and keys, the link search and the row.
class TLabObject : public TPolyPixObject
{
public:
    // The caption table in screen pixels relative to the origin: Left and Top 0, Right the
    // width, Bottom the height; recomputed by every layout.
    const TIntRect& LabRect() const { return fLabRect; }
    // The largest width and height (pixels) of any label table laid out so far: a label
    // is hit only within that reach right of and below its origin's pixel.
    static QSize TableReach();
    // The table in characters and rows: the longest shown caption's length and the rows.
    QSize TableCells() const;
    // The largest characters and rows of any table laid out so far.
    static QSize LargestCells();
    // Id of the linked element; -1 when none.
    int LinkId() const { return fLinkId; }
    void SetLinkId(int Value) { fLinkId = Value; }
    // Leader position 1 to 8.
    int nTip() const { return fTip; }
    // Stores the position and, for 1 to 8, rebuilds the leader from the table measured at the
    // font's stored size; other values leave the vertices as they are.
    void SetTip(int Value);

    // Fetches the link's parameters from the server and rebuilds the captions.
    virtual void FillParams() = 0;
    // Id of the element of the active network under the leader's end, or -1.
    int FindUch();
    // The table measured at the font's stored size (no zoom, no maximum): the drawing-exchange
    // export uses it.
    TIntRect GetLabRect();
    // The layout (CalcLabRect) at a zoom factor; print lifts the font's maximum height.
    void CalcLabRect(bool print, double scale);

    // -- overrides -----------------------------------------------------------------------
    void SetInEdit(bool Value) override;
    bool IsInView(int HorzPos, int VertPos, const TIntRect& ClipR, float Scale) override;
    void InvalidateOnForm(ISchemWindow* Form) override;
    void DoLButtonUp(ISchemWindow* Sender) override;
    // Steps the leader position while in edit (Shift: backwards); Ctrl in the selection mode
    // selects as every object does.
    void DoRButtonDown(ISchemWindow* Sender, TObjMessage& Message) override;
    void DoMouseMove(ISchemWindow* Sender, TObjMessage Message) override;
    void KeyPress(ISchemWindow* Sender, quint16 Key, float Param) override;
    VD_ROW_GATEWAY;
    void Cancel() override;
    // Nothing below zoom 0.65.
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;
    bool InSelectionRect(const TIntRect& R) override;
    // The leader's bounding box relative to the origin.
    TIntRect GetRect() override;
    // Only the table is hit, never the leader.
    bool HitTest(int X, int Y, int Scale) override;
    // All three append the point as the leader's new end.
    void AddVertexToEnd(ISchemWindow* Sender, float X, float Y, quint8 Tip) override;
    void AddVertexToBegin(ISchemWindow* Sender, float X, float Y, quint8 Tip) override;
    void AddVertexInEdge(ISchemWindow* Sender, float X, float Y, quint8 Tip) override;
    // The attach point (vertex 0) is never dragged by itself.
    int InVertex(ISchemWindow* Sender, int X, int Y) override;

protected:
    TLabObject();
    ~TLabObject() override;

    // -- what each kind adds -------------------------------------------------------------
    // The captions the table shows, in row order.
    virtual QStringList ShownCaps() const = 0;
    // The captions whose longest sets the table width of the leader positions.
    virtual QStringList TipCaps() const = 0;
    // Rows of the table.
    virtual int Lines() const = 0;
    // The row of each shown caption.
    virtual QList<int> CapRows() const = 0;
    // Row height is 0 (everything drawn at the top).
    virtual bool FlatRows() const { return false; }
    // The kind of the linked element.
    virtual TObjType LinkType() const = 0;
    // The network written with the row.
    virtual int SavedNetwork() const = 0;
    // Reads the kind's part of a row: the network and, for a label new to the client, the
    // captions (cod: the row's "Cod").
    virtual void LoadKindFields(TClientDataSet& ds, bool fresh, const QString& cod) = 0;

    // The layout on the current scheme window at its zoom.
    void LayoutOnForm();
    // The first leader point of the position in the current layout (pixels).
    QList<QPoint> AttachPoints() const;

    TIntRect fLabRect {0, 0, kStartTable, kStartTable};
    int fLinkId = -1;
    int fTip = 1;

private:
    static constexpr int kStartTable = 20;
    // Every layout stores its table here, so that TableReach grows with it.
    void SetLabRect(const TIntRect& r);
    // Whether the picture of a label with its origin's pixel at (x0, y0) and that leader lies
    // wholly outside the clip rectangle, its table right of or below it.
    static bool BeyondClip(const QPolygon& leader, int x0, int y0, const TIntRect& ClipR);
    // The leader's vertices, while they are shown.
    void PaintVertices(QPainter& Cnv, int x0, int y0, float Scale);
};

class TPipeLab : public TLabObject
{
public:
    TPipeLab();

    const QString& CapDiam() const { return fCapDiam; }
    const QString& CapDlina() const { return fCapDlina; }
    const QString& CapRashod() const { return fCapRashod; }
    const QString& CapDateRem() const { return fCapDateRem; }
    // Store the text (the repair date "-" for an empty one) and lay the table out again.
    void SetCapDiam(const QString& Value);
    void SetCapDlina(const QString& Value);
    void SetCapRashod(const QString& Value);
    void SetCapDateRem(const QString& Value);
    // Lays out after the captions changed; the attach point stays on the table's right edge
    // when it was there.
    void UpdateLine();

    void FillParams() override;

    // Caption texts: a diameter in the general number format; a value with a number of
    // decimals; the flow caption of two flows (one value when both format alike).
    static QString FormatGeneral(double v);
    static QString FormatFixed(double v, int decimals);
    static QString PairCaption(const QString& supply, const QString& ret, const QString& separator);

protected:
    ~TPipeLab() override;

    QStringList ShownCaps() const override;
    QStringList TipCaps() const override;
    int Lines() const override;
    QList<int> CapRows() const override;
    TObjType LinkType() const override { return obTruba; }
    int SavedNetwork() const override { return fIdNetwork; }
    void LoadKindFields(TClientDataSet& ds, bool fresh, const QString& cod) override;

private:
    QString fCapDiam;
    QString fCapDlina;
    QString fCapRashod;
    QString fCapDateRem;
};

class TUchLab : public TLabObject
{
public:
    TUchLab();

    // "L: " followed by the length.
    const QString& UchLeng() const { return fUchLeng; }

    void FillParams() override;
    // Every network's Cap from its sign and pipes, then the layout.
    void UpdateCaps();

    TDiamsArr Diams;

protected:
    ~TUchLab() override;

    QStringList ShownCaps() const override;
    QStringList TipCaps() const override;
    int Lines() const override;
    QList<int> CapRows() const override;
    bool FlatRows() const override { return Diams.isEmpty(); }
    TObjType LinkType() const override { return obKanal; }
    int SavedNetwork() const override { return 0; }
    void LoadKindFields(TClientDataSet& ds, bool fresh, const QString& cod) override;

private:
    QString fUchLeng;
};
