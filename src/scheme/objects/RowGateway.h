#pragma once

// The scheme row of an object, read and written apart from the object: one gateway per object
// kind knows which fields of which data set the kind's row holds, in which order they are
// written and what goes with a save (the server's DoQuery, the passport of a new object, the
// bound line ends). The object classes keep their geometry, painting and hit tests; whoever
// loads or saves an object (the scheme loader, the arrays, the editor) goes through
// LoadRow, SaveRow and LoadGraphicRow, which ask the object for the gateway of its kind.
//
// A kind's gateway is the specialization TKindRowGateway<TKind>, a friend of its class
// (VD_ROW_GATEWAY), so that it reads and writes the members as the class itself would.

#include "scheme/objects/SchemObject.h"

#include <QString>

#include <functional>

class TClientDataSet;

// How a leaf class writes its scheme row (see TSchemRowGateway::SaveSchemRow).
struct TSchemRowSave
{
    enum class TSecond { ActiveObject, ActiveNetwork };
    enum class TKontur { OwnByValue, OwnByRef, ActiveByRef };

    int Tip = 0; // server type code
    TSecond Second = TSecond::ActiveObject; // second DoQuery argument, by reference
    TKontur Kontur = TKontur::OwnByValue; // third DoQuery argument
    QString RowError; // shown when the server refuses the row ("Проблемы при записи ТК")
    // Line and area classes: writes "XY" and "XYCount" (re-basing included); false aborts
    // the save with VertexError before any field is written.
    std::function<bool(TClientDataSet&)> WriteVertices;
    QString VertexError; // "Ошибка при записи вершин объекта Линия/Полигон!"
    // The class's own fields; "Xo", "Yo", "IdObject", "IdKontur", "IdLayer", "zBuf" are
    // written by the base, "IdNetwork" with NetworkValue. May throw ESchemSaveAbort.
    std::function<void(TClientDataSet&)> WriteFields;
    std::function<int()> NetworkValue; // default: the object's IdNetwork
    // After the object was erased and taken out of edit (line classes hide their vertices).
    std::function<void()> AfterErase;
    // Classes with bound line ends end with the base save (the dependents' geometry).
    bool SaveDependsAfter = false;
    // A new object's passport opens also during the fast placement of elements.
    bool PassportAlways = false;
};

class TSchemRowGateway
{
public:
    virtual ~TSchemRowGateway() = default;

    // Reads the current row into the object. The base reads nothing (a kind without a row).
    virtual void Load(TSchemObject& o, TClientDataSet& ds) const;
    // Writes the object's row to the server. The base saves the geometry of the bound line
    // ends (SaveDepends); the leaves write their row first.
    virtual void Save(TSchemObject& o, bool doVertex) const;
    // Reads the geometry only; the base reads the origin ("Xo", "Yo" as whole numbers).
    virtual void LoadGraphic(TSchemObject& o, TClientDataSet& ds) const;

    // Writes the object's row in the common sequence of a leaf save (close cdsSchema, DoQuery
    // code 1, edit, vertices, fields, post and apply, repaint out of edit, a new object's id
    // and passport, the editor state cleared, the dependents). A refused row shows
    // how.RowError and leaves the object in edit: false. A silent abort shows its message and
    // stops: false. Other errors propagate.
    static bool SaveSchemRow(TSchemObject& o, const TSchemRowSave& how);

    // The common start and end of reading a row: the remembered id, IsReady, "Id", "Xo" and
    // "Yo" as whole numbers, "zBuf" (LoadRowHead); "IdKontur", "IdLayer" and, when
    // readNetwork, "IdNetwork" with a negative value taken as 0 (LoadRowPlace); OnWay off and,
    // for an object reloaded, UpdateAllWindows (LoadRowTail with LoadRowHead's result).
    static int LoadRowHead(TSchemObject& o, TClientDataSet& ds);
    // The start of reading a row into an object that may stand on the scheme already: IsReady
    // on and, for an object reloaded (an id above 0), its old place cleared. Returns that id.
    static int BeginRowReload(TSchemObject& o);
    static void LoadRowPlace(TSchemObject& o, TClientDataSet& ds, bool readNetwork = true);
    static void LoadRowTail(TSchemObject& o, int rememberedId);
};

// The one gateway object of a kind.
template <class TKind> const TSchemRowGateway& KindRowGateway()
{
    static const TKindRowGateway<TKind> gateway;
    return gateway;
}

// The gateway of a kind that reads and writes rows of its own, built on TBase, with its Load and
// Save defined beside it; and the kind's RowGateway, which gives it.
#define VD_KIND_ROW_GATEWAY(TKind, TBase)                                                                              \
    template <> class TKindRowGateway<TKind> final : public TBase                                                      \
    {                                                                                                                  \
    public:                                                                                                            \
        void Load(TSchemObject& obj, TClientDataSet& ds) const override;                                               \
        void Save(TSchemObject& obj, bool DoVertex) const override;                                                    \
    };                                                                                                                 \
    const TSchemRowGateway& TKind::RowGateway() const                                                                  \
    {                                                                                                                  \
        return KindRowGateway<TKind>();                                                                                \
    }

// The row of an object through the gateway of its kind.
void LoadRow(TSchemObject& o, TClientDataSet& ds);
void SaveRow(TSchemObject& o, bool doVertex);
void LoadGraphicRow(TSchemObject& o, TClientDataSet& ds);
