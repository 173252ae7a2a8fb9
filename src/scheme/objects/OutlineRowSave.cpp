/*
 * Takes the row save that LineRowSave makes, replaces its field writer and turns on two of its
 * flags.
 */
#include "scheme/objects/OutlineRowSave.h"

#include "platform/remote/ClientDataSet.h"
#include "scheme/objects/LineEnds.h"

TSchemRowSave OutlineRowSave(
    TCapPolyPixObject& o, int tip, int fieldTip, int vid, const QString& rowError, const QString& vertexError)
{
    TSchemRowSave how = LineRowSave(o, tip, rowError, vertexError);
    // The writer holds o by reference, so o must outlive the returned save; fieldTip and vid are
    // copied.
    how.WriteFields = [&o, fieldTip, vid](TClientDataSet& ds) {
        ds.FieldByName(QStringLiteral("Tip"))->SetAsInteger(fieldTip);
        ds.FieldByName(QStringLiteral("Xcap"))->SetAsFloat(o.GetxCap());
        ds.FieldByName(QStringLiteral("Ycap"))->SetAsFloat(o.GetyCap());
        ds.FieldByName(QStringLiteral("Cod"))->SetAsString(o.GetCaption());
        // With vid -1 the row's Vid stays untouched; 0 is written.
        if (vid >= 0)
            ds.FieldByName(QStringLiteral("Vid"))->SetAsInteger(vid);
        ds.FieldByName(QStringLiteral("CapAng"))->SetAsInteger(o.GetCapAngle());
    };
    how.PassportAlways = true;
    how.SaveDependsAfter = true;
    return how;
}
