#pragma once

// The loaded scheme written as a DXF drawing: one drawing layer per exported kind, in the
// coordinates of the scheme or of the current vector underlay file, the drawing's Y axis up.

#include "schemdefs/SchemObjTypes.h"

#include <QColor>
#include <QString>

#include <vector>

// One export layer: the drawing layer of a kind.
struct TExpLayerRec
{
    QString Name;
    QColor Color = Qt::black;
    bool Check = true; // written
    bool isFill = true; // closed areas also as solid hatches
    TObjType ObjType = obNil;
};

// The fifteen layers in their order, each written, filled, black, named after its kind.
std::vector<TExpLayerRec> DefaultExportLayers();

enum class TExportArea { WholeScheme = 0, CurrentKontur = 1, Selected = 2 };

struct TExportOptions
{
    TExportArea Area = TExportArea::WholeScheme;
    bool R14 = false; // else R2000
    bool LayerColors = false; // every entity in its layer's colour
    bool UnderlayCoords = false; // in the current vector underlay file's coordinates
};

// Writes the drawing to fileName (through a temporary file: a failure leaves no file); false
// with the reason in error.
bool ExportScheme(const QString& fileName, const std::vector<TExpLayerRec>& layers, const TExportOptions& options,
    QString* error = nullptr);
