// The images attached to scheme objects (photographs, scans, drawing files), kept with their
// 70 x 70 previews:
//   Images(var Id, op): op 0 the images of the object Id in dspDop ("Id", "Caption",
//     "WhenLoaded", "PreviewImg"); op 1 a new image record made (its time set here) and its row
//     in dspDop to fill and apply; op 2 the image Id's row in dspDop ("Caption", "WhenLoaded",
//     "DopInfo", "FileType", "Img") to edit; op 3 the image Id deleted.
// Every write needs "Dat_Images" at 2. The table itself refuses a file of more than 200 000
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

void RequireImageWrite(TCallContext& c)
{
    const QString refusal = RuleWriteRefusal(c, kImagesRule);
    if (!refusal.isEmpty())
        throw EHandlerError(refusal);
}

void PrepareImageRow(TCallContext& c, int id)
{
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("images"), {QStringLiteral("Id")});
    TPreparedProvider p = EditOnlyRow(
        c.Db.Select(QStringLiteral("SELECT %1 FROM images WHERE Id = ?").arg(ColumnList(fields)), {id}, fields),
        QStringLiteral("images"), QStringLiteral("Id"), {QStringLiteral("Id"), QStringLiteral("WhenLoaded")});
    p.WriteRefusal = RuleWriteRefusal(c, kImagesRule);
    c.Prepare(QStringLiteral("dspDop"), std::move(p));
}

TRemoteValue ImageList(TCallContext& c)
{
    const QList<TFieldDef> fields = TableFields(QStringLiteral("images"),
        {QStringLiteral("Id"), QStringLiteral("Caption"), QStringLiteral("WhenLoaded"), QStringLiteral("PreviewImg")},
        {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspDop"),
        TPreparedProvider::ReadOnly(c.Db.Select(
            QStringLiteral("SELECT %1 FROM images WHERE Id2d = ? ORDER BY WhenLoaded, Id").arg(ColumnList(fields)),
            {c.Int(0)}, fields)));
    return {};
}

TRemoteValue ImageNew(TCallContext& c)
{
    RequireImageWrite(c);
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("INSERT INTO images (WhenLoaded) VALUES (?)"), {QDateTime::currentMSecsSinceEpoch()});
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
    RequireImageWrite(c);
    c.Db.Exec(QStringLiteral("DELETE FROM images WHERE Id = ?"), {c.Int(0)});
    return {};
}

} // namespace

// The client calls these through src/passports/engine/PassportCalls.h.
void RegisterImageHandlers(THandlerTable& t)
{
    const QList<TParamSpec> args = {InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("Images"), {kImageList}, args, ImageList,
        QStringLiteral("op 0: the object's images in `dspDop` (`Id`, `Caption`, `WhenLoaded`, `PreviewImg`)"));
    t.Add(QStringLiteral("Images"), {kImageNew}, args, ImageNew,
        QStringLiteral("op 1: a new image record, its row in `dspDop` to fill, under \"Dat_Images\"; its id"));
    t.Add(QStringLiteral("Images"), {kImageEdit}, args, ImageEdit,
        QStringLiteral("op 2: the image's row in `dspDop` to edit (files of at most 200 000 bytes), under "
                       "\"Dat_Images\""));
    t.Add(QStringLiteral("Images"), {kImageDelete}, args, ImageDelete,
        QStringLiteral("op 3: the image deleted, under \"Dat_Images\""));
}
