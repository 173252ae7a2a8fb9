// The images attached to scheme objects (photographs, scans, drawing files), kept with their
// 70 x 70 previews:
//   Images(var Id, op): op 0 the images of the object Id in dspDop ("Id", "Caption",
//     "WhenLoaded", "PreviewImg"); op 1 a new image record of the object whose images the session
//     listed last (its time set here) and its row in dspDop to fill and apply; op 2 the image Id's row in dspDop
//     ("Caption", "WhenLoaded", "DopInfo", "FileType", "Img") to edit; op 3 the image Id deleted.
// An image is a row of its object's model: every write passes the whole gate of that model
// under "Dat_Images" (an image of no object, in no model, that rule alone), and the object an
// image belongs to never changes by an apply. The table itself refuses a file of more than 200 000
// bytes and a type outside the list of drawing and image extensions.

#include "gate/Gate.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

using T = TValueType;

const QString kImagesRule = QStringLiteral("Dat_Images");

enum TImageOp { kImageList = 0, kImageNew = 1, kImageEdit = 2, kImageDelete = 3 };

// The model of the image's object; nothing for an image of no object or no image.
std::optional<TSchemeRowRef> ImageOwner(TCallContext& c, int image)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Id2d FROM images WHERE Id = ?"), {image});
    return q.next() ? FindSchemeRow(c.Db, q.value(0).toInt()) : std::nullopt;
}

QString ImageWriteRefusal(TCallContext& c, const std::optional<TSchemeRowRef>& owner)
{
    return owner ? ModelWriteRefusal(c, owner->Model, kImagesRule) : RuleWriteRefusal(c, kImagesRule);
}

// The object a new image is attached to: the one whose images the session listed last.
TSchemeRowRef NewImageObject(TCallContext& c)
{
    const std::optional<int> object = c.Session.ImageObject();
    const std::optional<TSchemeRowRef> row = object ? FindSchemeRow(c.Db, *object) : std::nullopt;
    if (!row)
        throw EHandlerError(QStringLiteral("Images: не выбран объект, к которому добавить изображение"));
    return *row;
}

void NewImageGate(TCallContext& c)
{
    GateModelWrite(c, NewImageObject(c).Model, kImagesRule);
}

void DeleteImageGate(TCallContext& c)
{
    const std::optional<TSchemeRowRef> owner = ImageOwner(c, c.Int(0));
    if (owner)
        return GateModelWrite(c, owner->Model, kImagesRule);
    // An image of no object lies in no model: its rule alone.
    const QString refusal = RuleWriteRefusal(c, kImagesRule);
    if (!refusal.isEmpty())
        throw EHandlerError(refusal);
    c.WritesNothing = true;
}

void PrepareImageRow(TCallContext& c, int id)
{
    const std::optional<TSchemeRowRef> owner = ImageOwner(c, id);
    // An image of an object in a model closed to the role reads as no image.
    const int shown = owner && RowForRead(c, owner->Id) == kNoRow ? kNoRow : id;
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("images"), {QStringLiteral("Id")});
    TPreparedProvider p = EditOnlyRow(
        c.Db.Select(QStringLiteral("SELECT %1 FROM images WHERE Id = ?").arg(ColumnList(fields)), {shown}, fields),
        QStringLiteral("images"), QStringLiteral("Id"),
        {QStringLiteral("Id"), QStringLiteral("WhenLoaded"), QStringLiteral("Id2d")});
    p.WriteRefusal = ImageWriteRefusal(c, owner);
    if (owner)
        p.Model = owner->Model;
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
}

TRemoteValue ImageList(TCallContext& c)
{
    const int object = RowForRead(c, c.Int(0));
    if (object != kNoRow)
        c.Session.SetImageObject(object);
    const QList<TFieldDef> fields = TableFields(QStringLiteral("images"),
        {QStringLiteral("Id"), QStringLiteral("Caption"), QStringLiteral("WhenLoaded"), QStringLiteral("PreviewImg")},
        {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT %1 FROM images WHERE Id2d = ? ORDER BY WhenLoaded, Id").arg(ColumnList(fields)),
            {object}, fields)));
    return {};
}

TRemoteValue ImageNew(TCallContext& c)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("INSERT INTO images (WhenLoaded, Id2d) VALUES (?, ?)"),
        {QDateTime::currentMSecsSinceEpoch(), NewImageObject(c).Id});
    const int id = q.lastInsertId().toInt();
    PrepareImageRow(c, id);
    return TRemoteValue(id);
}

TRemoteValue ImageEdit(TCallContext& c)
{
    PrepareImageRow(c, c.Int(0));
    return {};
}

TRemoteValue ImageDelete(TCallContext& c)
{
    c.Db.Exec(QStringLiteral("DELETE FROM images WHERE Id = ?"), {c.Int(0)});
    return {};
}

} // namespace

// The client calls these through src/passports/engine/PassportCalls.h.
void RegisterImageHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("Images"), {kImageList}, args, Reads(), ImageList,
        QStringLiteral("op 0: the object's images in `dspDop` (`Id`, `Caption`, `WhenLoaded`, `PreviewImg`)"));
    t.Add(QStringLiteral("Images"), {kImageNew}, args, WritesModelRows(NewImageGate), ImageNew,
        QStringLiteral("op 1: a new image record of the object last listed, its row in `dspDop` to fill, under "
                       "\"Dat_Images\"; its id"));
    t.Add(QStringLiteral("Images"), {kImageEdit}, args, Reads(), ImageEdit,
        QStringLiteral("op 2: the image's row in `dspDop` to edit (files of at most 200 000 bytes), under "
                       "\"Dat_Images\""));
    t.Add(QStringLiteral("Images"), {kImageDelete}, args, WritesModelRows(DeleteImageGate), ImageDelete,
        QStringLiteral("op 3: the image deleted, under \"Dat_Images\""));
}
