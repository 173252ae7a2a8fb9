/*
 * Resolves a stored column to the directory its ids belong to, in two steps: a constant table maps
 * table and column to a directory name, and a list built once maps that name to the list call and
 * the SQL that reads it. Both look-ups return pointers into that static list, so callers neither
 * free them nor need to copy the entry.
 */
#include "storage/LookupDirectories.h"

#include <QList>

namespace {

// Directory must equal a Name in Directories() exactly; otherwise the column is treated as having
// no directory.
struct TStoredField
{
    const char* Table;
    const char* Column;
    const char* Directory;
};

// Which directory each stored id names.
constexpr TStoredField kFields[] = {
    {"buildings", "Nazn", "Nazn"},
    {"buildings", "Prin", "Organiz"},
    {"buildings", "Kadastr", "Kadastr"},
    {"tk_info", "Otvet", "Otvet"},
    {"tk_info", "Prin", "Organiz"},
    {"tk_info", "Material", "Mater"},
    {"tk_info", "IdType", "TKTypes"},
    {"section_passport", "Prin", "Organiz"},
    {"section_passport", "P_TipIzol", "Isolations"},
    {"section_passport", "O_TipIzol", "Isolations"},
};

// A directory of the directories table by its kind.
TLookupDirectory Kept(const QString& kind, const QVariantList& args, const QString& provider, const QString& caption)
{
    // The literal "%1" is put in place of %2, so CaptionById keeps a placeholder for the caller's
    // id: for "Nazn" it ends in "Kind = 'Nazn' AND Id = %1)".
    return {kind, args, provider, caption,
        QStringLiteral("SELECT Id, Cap AS Caption FROM directories WHERE Kind = '%1' ORDER BY Caption").arg(kind),
        QStringLiteral("(SELECT Cap FROM directories WHERE Kind = '%1' AND Id = %2)").arg(kind, QStringLiteral("%1"))};
}

// A directory with a table of its own.
TLookupDirectory Own(const QString& name, const QVariantList& args, const QString& provider, const QString& caption,
    const QString& table, const QString& column)
{
    // Table and column names enter the SQL unquoted, so they must be plain identifiers.
    // "materials" with "Cap" gives "SELECT Id, Cap AS Caption FROM materials ORDER BY Caption".
    return {name, args, provider, caption,
        QStringLiteral("SELECT Id, %1 AS Caption FROM %2 ORDER BY Caption").arg(column, table),
        QStringLiteral("(SELECT %1 FROM %2 WHERE Id = %3)").arg(column, table, QStringLiteral("%1"))};
}

const QList<TLookupDirectory>& Directories()
{
    // Only the plot entry has a "?" in Rows, which makes ByModel() true, so its reader must bind a
    // model id. Its CaptionById needs no model, as the scheme row's id is enough.
    static const QList<TLookupDirectory> all = {
        Kept(QStringLiteral("Nazn"), {0, 1}, QStringLiteral("dspDop"), QStringLiteral("Cap")),
        Kept(QStringLiteral("Organiz"), {0, 1}, QStringLiteral("dspDop"), QStringLiteral("Cap")),
        Kept(QStringLiteral("Otvet"), {0, 0}, QStringLiteral("dspSpisok"), QStringLiteral("FIO")),
        Own(QStringLiteral("Mater"), {0, 1}, QStringLiteral("dspDop"), QStringLiteral("Cap"),
            QStringLiteral("materials"), QStringLiteral("Cap")),
        Own(QStringLiteral("TKTypes"), {0, 0}, QStringLiteral("dspDop"), QStringLiteral("Caption"),
            QStringLiteral("tk_types"), QStringLiteral("Caption")),
        Own(QStringLiteral("Isolations"), {0, 0}, QStringLiteral("dspSpisok"), QStringLiteral("Cap"),
            QStringLiteral("isolations"), QStringLiteral("Cap")),
        // A building's cadastral plot is a plot object of the model (a scheme row of kind 60),
        // the one the plot tool assigns and the summary by plot groups by.
        {QStringLiteral("Kadastr"), {0, 0, QString(), 1}, QStringLiteral("dspDop"), QStringLiteral("Number"),
            QStringLiteral("SELECT Id, Cod AS Caption FROM scheme_rows WHERE IdObject = ? AND Tip = 60 "
                           "ORDER BY Caption, Id"),
            QStringLiteral("(SELECT Cod FROM scheme_rows WHERE Id = %1 AND Tip = 60)")},
    };
    return all;
}

} // namespace

// The name is compared case-sensitively, unlike the table and column names in FieldDirectory.
const TLookupDirectory* DirectoryNamed(const QString& name)
{
    for (const TLookupDirectory& d : Directories())
        if (d.Name == name)
            return &d;
    return nullptr;
}

const TLookupDirectory* FieldDirectory(const QString& table, const QString& column)
{
    // Table and column must both match, since "Prin" occurs in three tables. "BUILDINGS" with
    // "prin" finds "Organiz", and DirectoryNamed then returns its entry.
    for (const TStoredField& f : kFields)
        if (table.compare(QLatin1String(f.Table), Qt::CaseInsensitive) == 0 &&
            column.compare(QLatin1String(f.Column), Qt::CaseInsensitive) == 0)
            return DirectoryNamed(QString::fromLatin1(f.Directory));
    return nullptr;
}
