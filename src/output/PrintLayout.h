#pragma once

// The scheme laid out on printer sheets: which objects a print takes (into the object arrays'
// operation lists and the underlay operation lists), where the print origin lies, how many
// printer pixels a scheme unit takes, the grid of sheets, and the painting of one sheet.
//
// The live scheme is never moved: a printed object stands at its scheme position less the
// print origin only while it is painted here (the origin goes into the scroll positions), so
// a scheme window that repaints meanwhile, an error in the middle of a print or a layout that
// finds nothing leaves every object where it was, unrounded.
//
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

class QPainter;

// What decides which objects a layout takes.
struct TPrintChoice
{
    bool Selected = false; // area "Выделенные элементы"
    bool CurrentKontur = false; // area "Текущий контур"
    int Kontur = 0; // the contour printed with CurrentKontur
    int NetworkId = 0; // ActiveNetwork.Id
    int NetworkBase = 0; // ActiveNetwork.Base
    bool PipeLabels = false; // ParamSet.ViewObj.UchLab
    bool UnderlayObjects = false; // ParamSet.Bgnd.Vector and ParamSet.PrintOpt.Podl
};

// What a sheet shows besides the objects.
struct TSheetContent
{
    bool Raster = false; // ParamSet.PrintOpt.Rastr
    bool Vector = false; // ParamSet.PrintOpt.Vector
    bool UnderlayObjects = false; // ParamSet.Bgnd.Vector and ParamSet.PrintOpt.Podl
    bool Schem = true; // ParamSet.PrintOpt.Schem
    TObjPaintMode Mode = opmPrint;
    QString KonturCaption; // printed on row 1 when not empty
    QFont KonturFont;
    QColor KonturColor = Qt::black;
    int FrameWidth = 0; // scheme units; 0: no frame
    QColor FrameColor = Qt::black;
};

// The marks a sheet gets: on the printer, in a metafile per sheet, in one metafile of the grid.
enum class TSheetTarget { Printer, MetafilePage, MetafileGrid };

class TPrintLayout
{
public:
    static constexpr int kBaseDpi = 100; // scheme units per inch at 100 %
    static constexpr double kCmPerInch = 2.539998628400741;

    // -- the printer ---------------------------------------------------------------------
    // Dots per inch (600 for none or below 1) and the page in printer pixels.
    void SetPrinter(int dpi, int pageWidth, int pageHeight);
    int PrinterDpi() const { return fDpi; }
    int SheetWidth() const { return fSheetWidth; }
    int SheetHeight() const { return fSheetHeight; }

    // -- collecting ----------------------------------------------------------------------
    // Empties the operation lists and takes into them the objects the choice prints; lowers
    // the origin to the printed network objects' top-left corner less 40 units of height.
    // False when no network object was taken (nothing is printed then).
    bool Collect(const TPrintChoice& choice);
    bool Found() const { return fFound; }
    // Empties the operation lists and gives the operation buffers back to the selection.
    void Restore();

    // -- measuring -----------------------------------------------------------------------
    double OriginX() const { return fOriginX; }
    double OriginY() const { return fOriginY; }
    // The extent of the printed network objects relative to the origin.
    void CalcBorder();
    int MinX() const { return fMinX; }
    int MinY() const { return fMinY; }
    int MaxX() const { return fMaxX; }
    int MaxY() const { return fMaxY; }
    // Printer pixels per scheme unit: at the print scale in percent, or with geoDenominator
    // above 0 at the geographic scale 1 : geoDenominator with metresPerUnit.
    void CalcFactor(int prnScale, int geoDenominator, double metresPerUnit);
    double Factor() const { return fFactor; }
    void UpdateSheetGrid();
    int SheetCols() const { return fCols; }
    int SheetRows() const { return fRows; }
    int FirstSheetCol() const { return fFirstCol; }
    int FirstSheetRow() const { return fFirstRow; }
    // The origin moved to x (y); the extent follows.
    void MoveOriginX(int x);
    void MoveOriginY(int y);

    // -- painting ------------------------------------------------------------------------
    // The underlays and objects at scale (pixels per unit) with the scroll positions of the
    // moved scheme, clipped to clip. A screen's paint (inView) visits only the objects that
    // the scheme's spatial index places near the clip rectangle, as a scheme window does: the
    // same picture without a walk over every printed object.
    void PaintObjects(QPainter& p, double scale, int horzPos, int vertPos, const TIntRect& clip,
        const TSheetContent& content, bool inView = false) const;
    // One sheet (col, row), or the whole grid from it, in printer pixels: w, h the painted size,
    // w1, h1 the size of one sheet.
    void PaintSheet(QPainter& p, int col, int row, int w, int h, int w1, int h1, const TSheetContent& content,
        TSheetTarget target) const;

private:
    // The origin on one axis moved, the extent on it following.
    void MoveOrigin(double& origin, int& min, int& max, int to);

    // Per kind, which array positions the print lists hold (set while collecting).
    std::vector<std::vector<bool>> fPrinted;
    int fDpi = 600;
    int fSheetWidth = 1;
    int fSheetHeight = 1;
    bool fFound = false;
    double fOriginX = 0;
    double fOriginY = 0;
    int fMinX = 0;
    int fMinY = 0;
    int fMaxX = 0;
    int fMaxY = 0;
    double fFactor = 6;
    int fCols = 0;
    int fRows = 0;
    int fFirstCol = 1;
    int fFirstRow = 1;
};

// The kinds in the order a sheet paints them.
const std::vector<TObjType>& PrintPaintOrder();
