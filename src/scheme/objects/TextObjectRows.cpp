/*
 * Reads and writes the text's own row in cdsPotrInfo instead of the common scheme row. A load
 * takes the origin and corners first and derives the angle from them, since no angle is stored. A
 * save asks the server to prepare the row through EditTxt, fills and applies it, and only on
 * success takes the text out of edit, gives a new text its id and clears the editor state. The
 * dataset is shared with TTextObject::Cancel, so a save closes it before the request and again
 * when done.
 */
#include "scheme/objects/TextObject.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "scheme/objects/KindRowGateways.h"
#include "scheme/objects/SchemRow.h"
#include "shell/ClientDataModul.h"

namespace {

const QString kSaveError = QStringLiteral("Проблемы при сохранении объекта \"Надпись\"");

// The index is the corner number of the vertex list. Reading and writing share these names, so the
// corner order survives a round trip.
const char* const kCornerX[4] = {"X0", "X1", "X2", "X3"};
const char* const kCornerY[4] = {"Y0", "Y1", "Y2", "Y3"};

} // namespace

// ---------------------------------------------------------------------------------------
// TTextObject

template <> class TKindRowGateway<TTextObject> final : public TSchemRowGateway
{
public:
    // The origin and the four corners of the text.
    static void ReadCorners(TTextObject& o, TClientDataSet& ds);

    void LoadGraphic(TSchemObject& obj, TClientDataSet& cdsGraph) const override;
    void Load(TSchemObject& obj, TClientDataSet& ds) const override;
    void Save(TSchemObject& obj, bool DoVertex) const override;
};

// Takes only the geometry; text, font, layer and angle stay as they are.
void TKindRowGateway<TTextObject>::LoadGraphic(TSchemObject& obj, TClientDataSet& cdsGraph) const
{
    auto& o = static_cast<TTextObject&>(obj);
    ReadCorners(o, cdsGraph);
}

void TKindRowGateway<TTextObject>::Load(TSchemObject& obj, TClientDataSet& ds) const
{
    auto& o = static_cast<TTextObject&>(obj);
    // The old id decides whether this is a reload of a stored text. Such a text is erased here,
    // while its old corners still stand, and repainted at the end; a fresh object gets neither.
    const int had = o.fId;
    o.fIsReady = true;
    if (had > 0)
        o.Erase();
    // The id column is optional: a row without it leaves the object's id alone.
    if (const TField* f = ds.FindField(QStringLiteral("Id")))
        o.fId = f->AsInteger();
    ReadCorners(o, ds);
    o.fCaption = ds.FieldByName(QStringLiteral("Cap"))->AsString();
    o.fFontName = ds.FieldByName(QStringLiteral("FontName"))->AsString();
    o.fFontHeight = RowWhole(ds, QStringLiteral("FontHeight"));
    o.fFontColor = TColor(ds.FieldByName(QStringLiteral("FontColor"))->AsInteger());
    o.fFontIsBold = ds.FieldByName(QStringLiteral("FontBold"))->AsBoolean();
    o.fFontIsItalic = ds.FieldByName(QStringLiteral("FontItalic"))->AsBoolean();
    o.fFontIsUnderline = ds.FieldByName(QStringLiteral("FontUnderline"))->AsBoolean();
    // Strike-out is not stored: a loaded text has none.
    o.fFontIsStrikeOut = false;
    o.fIdLayer = ds.FieldByName(QStringLiteral("IdLayer"))->AsInteger();
    // A negative network number in the row is read as 0.
    o.fIdNetwork = std::max(0, ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger());
    // The caret starts behind the last character, as the old position may not fit the loaded text.
    o.fCursorPos = int(o.fCaption.size());
    // Must follow ReadCorners, because the angle comes from the corners just read. The pixel angle
    // runs the other way, hence the minus.
    o.fAngle = -o.GetPixAngle();
    if (had > 0)
        o.Repaint();
}

void TKindRowGateway<TTextObject>::Save(TSchemObject& obj, bool DoVertex) const
{
    auto& o = static_cast<TTextObject&>(obj);
    TObjRef self(&o);
    TDm* dm = RequireDataModule();
    TClientDataSet& ds = *dm->cdsPotrInfo;
    // Noted before the request, since the branch at the end must still know that the text had no
    // id of its own.
    const bool wasNew = o.fId == -1;
    int id = o.fId;
    ds.Close();
    // Prepares the row that Open then fetches. For a new text the server's id comes back in the
    // local copy, and the object takes it only after the row is stored.
    o.EditTxt(id, ActiveNetwork.Id, 1);
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("X"))->SetAsFloat(o.fXo);
    ds.FieldByName(QStringLiteral("Y"))->SetAsFloat(o.fYo);
    for (int i = 0; i < 4; ++i) {
        const TRealPoint p = o.GetRVertex(i);
        ds.FieldByName(QLatin1String(kCornerX[i]))->SetAsFloat(p.X);
        ds.FieldByName(QLatin1String(kCornerY[i]))->SetAsFloat(p.Y);
    }
    ds.FieldByName(QStringLiteral("Cap"))->SetAsString(o.fCaption);
    ds.FieldByName(QStringLiteral("FontName"))->SetAsString(o.fFontName);
    ds.FieldByName(QStringLiteral("FontHeight"))->SetAsFloat(o.fFontHeight);
    ds.FieldByName(QStringLiteral("FontColor"))->SetAsInteger(int(o.fFontColor));
    ds.FieldByName(QStringLiteral("FontBold"))->SetAsBoolean(o.fFontIsBold);
    ds.FieldByName(QStringLiteral("FontItalic"))->SetAsBoolean(o.fFontIsItalic);
    ds.FieldByName(QStringLiteral("FontUnderline"))->SetAsBoolean(o.fFontIsUnderline);
    ds.FieldByName(QStringLiteral("IdObject"))->SetAsInteger(ActiveObjectId);
    ds.FieldByName(QStringLiteral("IdLayer"))->SetAsInteger(o.fIdLayer);
    ds.Post();
    // The -1 sets no limit on errors, and the result is their number. On failure the object keeps
    // its old id, so a new text is still new at the next save.
    if (ds.ApplyUpdates(-1) > 0) {
        // Nothing was stored: the text stays in edit, so that it is never shown as saved.
        ds.Close();
        ShowMessageBox(kSaveError);
        return;
    }
    ds.Close();

    o.Erase();
    o.fIsVisibleVertex = false;
    o.fInEdit = false;
    o.Repaint();

    if (wasNew) {
        o.fId = id;
        // The array place is taken from the editor's current index, so this must run before that
        // index is reset to -1 below.
        o.TakeArrayIdNow(EditorState.ObjIndex());
        EditorState.ObjId = id;
    }
    EditorState.SetCurIndex(-1);
    EditorState.ObjId = -1;
    EditorState.SetObjType(obNil);
    // Comes last, when the object already has its final id.
    o.SaveDepends();
}

void TKindRowGateway<TTextObject>::ReadCorners(TTextObject& o, TClientDataSet& ds)
{
    o.fXo = float(ds.FieldByName(QStringLiteral("X"))->AsFloat());
    o.fYo = float(ds.FieldByName(QStringLiteral("Y"))->AsFloat());
    TPixList pts;
    for (int i = 0; i < 4; ++i)
        pts.append({float(ds.FieldByName(QLatin1String(kCornerX[i]))->AsFloat()),
            float(ds.FieldByName(QLatin1String(kCornerY[i]))->AsFloat())});
    // The list is replaced as a whole, so it holds exactly four corners whatever was there before.
    o.fPix = std::move(pts);
}

const TSchemRowGateway& TTextObject::RowGateway() const
{
    return KindRowGateway<TTextObject>();
}
