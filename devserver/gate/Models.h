#pragma once
// Network models (objects and variants) and their contours, as the model,
// contour and loading methods share them: who may see a model, the contour
// subtree, the model a session works in, the role's access rules, strict id
// lists, and copying (part of) a model into a new variant.

#include "storage/Provider.h"
#include "storage/Storage.h"
#include "platform/remote/RemoteValue.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class TGateContext;
class TSessionState;

// Scheme type codes the server itself looks at.
namespace SchemTip {
constexpr int Potreb = 1;
constexpr int Pipe = 2;
constexpr int TKam = 3;
constexpr int Usel = 4;
constexpr int PipeLab = 5;
constexpr int Line = 6;
constexpr int Zadvizhka = 10;
constexpr int Regul = 11;
constexpr int Washer = 12;
constexpr int Jumper = 13;
constexpr int Meter = 14;
constexpr int WaterWell = 15;
constexpr int Kanal = 20;
constexpr int UchLab = 51;
constexpr int Kadastr = 60;
constexpr int Kotel = 71;
constexpr int CTP = 72;
constexpr int PNS = 73;
constexpr int Reservuar = 74;
constexpr int DrainWell = 101;
constexpr int DrainClear = 102;
bool IsSource(int tip); // boiler house, CTP, pump station, reservoir, treatment facility
} // namespace SchemTip

// One statement prepared once and run many times with new values (bulk
// inserts of the generator and of copies).
class TReusedStatement
{
public:
    TReusedStatement(TStorage& db, QString sql) : fDb(db), fSql(std::move(sql)) {}
    QSqlQuery& Run(const QVariantList& params);
    int RunInsert(const QVariantList& params); // the new row's id

private:
    TStorage& fDb;
    QString fSql;
    QSqlQuery fQuery;
    bool fPrepared = false;
};

// SQL condition (one parameter: the role) that a row of models or konturs,
// under the given alias, is open to a role.
QString OpenToRoleSql(const QString& alias);
// The same for a row of models, which must also be whole: a variant still
// being copied is seen by no one.
QString ModelOpenToRoleSql(const QString& alias);
bool ModelVisible(TStorage& db, int model, int role);
// The model exists and the session's role sees it; else the call is refused.
void RequireModel(TGateContext& c, int model);

// A recursive common table expression `sub(Id)` of a contour and its nested
// contours at every depth; two parameters: the contour id and the model id.
extern const QString kKonturSubtreeCte;
QList<int> KonturSubtree(TStorage& db, int model, int kontur);

// The model the session works in: the one it last loaded or listed contours
// of, else the user's last model, else 0.
void SetSessionModel(TSessionState& s, int model);
int SessionModel(TGateContext& c);

// Access type (0 none, 1 read, 2 full) of a rule for a role; a missing rule is 0.
int RoleAccess(TStorage& db, int role, const QString& rule);
bool UserCanEditBase(TStorage& db, int user);
bool UserAllKontursAllowed(TStorage& db, int user);
// A read-only session may not write: its refusal, empty for any other.
QString ReadOnlyRefusal(const TGateContext& c);
void RequireWritable(const TGateContext& c);
// A write that needs full access to a rule.
void RequireAccess(TGateContext& c, const QString& rule, const QString& what);

// The objects at a line's two ends, joined on the line's Nusel and Kusel
// under the alias: their ids, types and names as the columns "SchemID_NU",
// "Tip_NU", "Cod_NU", "ShortCap_NU" ... and the same with "_KU".
void AddLineEndColumns(const QString& alias, QList<TFieldDef>& fields, QString& select, QString& joins);

// The scheme row of that id, type and model (all its columns), or no row.
TDataPacket SchemeRowOf(TGateContext& c, int id, int tip, int model);

// The row of a per-element table (key = the element's id) with the fields given;
// while the element has no row yet it reads as the columns' defaults, so that
// reading writes nothing. No row for an id <= 0.
TDataPacket ElementRowOrDefaults(
    TStorage& db, const QString& table, const QList<TFieldDef>& fields, const QString& key, int id);

// A row that the client may edit but neither add nor delete: its key
// identifies it and the fixed fields do not change.
TPreparedProvider EditOnlyRow(TDataPacket packet, const QString& table, const QString& key, const QStringList& fixed);

// "12,40,41" or "(12,40,41)": decimal integers joined by "," without blanks.
// An empty text (or "()") is an empty list; anything else is no list.
std::optional<QList<int>> ParseIdList(const QString& text);

bool ModelNameExists(TStorage& db, const QString& caption, int except = 0);

struct TNewModel
{
    int Parent = 0; // 0: a base object
    QString Caption;
    int AccessScope = 2;
    int IdRole = 0;
    QString DopInfo;
    bool IsNoDelete = false;
    int IdCity = 0;
    bool Making = false; // hidden until the copy into it ends
};
int InsertModel(TStorage& db, const TNewModel& m);
// Removes a model's scheme rows with their parameters, its texts, contours and
// the model row itself, in the caller's transaction.
void DeleteModelRows(TStorage& db, int model);
// Removes the variants a stopped server left half copied.
void RemoveUnfinishedVariants(TStorage& db);

// What a new variant takes from its parent:
//   0 the whole model, 1 the contour Kontur, 2 that contour with its nested
//   contours, 3 the network fed by the source Istok (up to the next source),
//   4 the same with the sources it feeds and their networks.
// Only rows of the listed network types (and rows of no network) are copied;
// labels go with the section they label, texts with the whole model only, a
// chamber's record and drawing with the chamber and its fittings with their sections.
struct TCopySpec
{
    int CopyItem = 0;
    int Kontur = 0;
    int Istok = 0;
    QList<int> Networks;
};
// Creates the variant and copies into it, in the caller's transaction.
// Throws EHandlerError when the contour or source is not the parent's.
int CreateVariant(TStorage& db, const TNewModel& m, const TCopySpec& what);

// The same copy in steps: the parent is read through src and the variant
// written through dst, which are one storage or two connections to one file
// (then src reads one unchanged state of the file in its own transaction
// while dst commits step by step). The caller runs each step in a
// transaction of dst.
class TVariantCopy
{
public:
    TVariantCopy(TStorage& src, TStorage& dst, const TNewModel& m, const TCopySpec& what);
    ~TVariantCopy();
    TVariantCopy(const TVariantCopy&) = delete;
    TVariantCopy& operator=(const TVariantCopy&) = delete;

    // Chooses what goes and inserts the variant's model row and contours; the
    // variant's id. Throws EHandlerError when the contour or source is not the parent's.
    int Start();
    // Copies about `rows` more rows; false once everything is copied.
    bool Next(int rows);

private:
    struct TState;
    std::unique_ptr<TState> d;
};
