#pragma once
// The one gate that the element-level calls pass: every read of a model's rows
// by id and every write of them.
//
//   read   the model exists and is open to the session's role;
//   write  the same, and a session that is not read-only, full access (2) to
//          the rule that governs the write, and CanEditBase when the model is
//          a base object (a root of the model tree).
//
// The rule: creating, deleting, copying, moving and redrawing elements is the
// scheme editor's work, governed by "fn_Edit". Writing an object's own data
// (its passport) is governed by the rules of its kind, one per passport
// section ("Dat_Zad_Cap", "Dat_Zad_DopInfo", ... for a valve): the write needs
// one of them at full access, or "fn_Edit" at full access, since the fields
// under no rule are editable in every passport; and a field that a rule of its
// own governs (PassportFields.cpp) changes only with that rule at full access.
// Kinds whose passport has no rules of their own take "fn_Edit".
//
// A writable provider of a model's rows is confined to that model (its scope),
// so that an apply can neither move a row into another model nor reach a row
// of another model, whatever keys come back; and every apply stays within the
// rows the provider's open sent (storage/Apply.cpp), so that it reaches no
// other object's row of the model either. A passport never moves, redraws or
// re-homes its object: those fields of the scheme row follow "fn_Edit".

#include "storage/Provider.h"

#include <QString>

#include <optional>

class TGateContext;
class TStorage;

enum class TSchemeWrite {
    Editor, // create, delete, copy, move, redraw
    Passport, // the object's own data
    // One column of a source-data grid: the caller has checked the column's own rule, which
    // stands in for the passport and editor rules.
    SourceColumn,
};

struct TSchemeRowRef
{
    int Id = 0;
    int Model = 0;
    int Tip = 0;
};

// The scheme row of that id, or nothing.
std::optional<TSchemeRowRef> FindSchemeRow(TStorage& db, int id);

// A read by id: throws EHandlerError unless the model exists and is open to
// the session's role.
void GateRead(TGateContext& c, int model);
// The same for the model of a scheme row; nothing when there is no such row.
std::optional<TSchemeRowRef> GateReadRow(TGateContext& c, int id);

// A passport read names a model and an id and answers no rows for an object
// not of that model; a model closed to the role reads the same way, as one
// without rows, and a row of a closed model as no row, telling nothing of what
// they hold. Each gives kNoRow (an id no row has) for what may not be read.
constexpr int kNoRow = -1;
int ModelForRead(TGateContext& c, int model);
int RowForRead(TGateContext& c, int id);

// Why the session may not write rows of that kind in that model; empty when it may.
QString WriteRefusal(TGateContext& c, int model, int tip, TSchemeWrite how);
bool MayWrite(TGateContext& c, int model, int tip, TSchemeWrite how);
// Throws EHandlerError with the refusal.
void GateWrite(TGateContext& c, int model, int tip, TSchemeWrite how);

// The gate of a call that writes a model's rows only for a session that may write them and is
// otherwise answered without writing, not refused: an open that makes its object's empty rows
// for the apply to find (anyone else reads the defaults), a delete that answers its refusal. When
// the session may write rows of that kind in the model (WriteRefusal) and the call's further
// refusal is empty, the call passes the model gate (c.ModelWriteGated, on which the handler
// writes); otherwise it writes nothing (c.WritesNothing). Whether it may write.
bool GateWriteIfAllowed(TGateContext& c, int model, int tip, TSchemeWrite how, const QString& further = {});
// The same for the rows of an object; nothing (no object, or none the session may read): nothing
// is written.
bool GateWriteIfAllowed(TGateContext& c, const std::optional<TSchemeRowRef>& object, TSchemeWrite how);
// The object of that id and kind in the model as an open names them: nothing when there is no
// such row or the model is closed to the session's role.
std::optional<TSchemeRowRef> ObjectOfModel(TGateContext& c, int id, int tip, int model);

// Confines a writable provider to the model (a table with IdObject gets it in
// its scope) and, when the session may not write there, has every row of its
// apply refused with the reason. A passport's provider names its object's scheme
// row: the fields of its rows that a rule of their own governs are fixed unless
// the role holds that rule at full access (FixPassportFields).
void GateProvider(TGateContext& c, TPreparedProvider& p, int model, int tip, TSchemeWrite how, int row = 0);

// Fixes those of the fields that the provider's rows carry when the session's role lacks full
// access (2, or the level given) to the rule that governs them: an apply that changes one is
// refused, naming the rule.
void FixFieldsOfRule(
    TGateContext& c, TPreparedProvider& p, const QString& rule, const QStringList& fields, int level = 2);

// The passport rule that governs a stored column of the table for the object of that kind and
// scheme row (whose network tells the passport apart where a kind has one per network);
// empty: none of its own.
QString PassportFieldRule(TStorage& db, int tip, int row, const QString& table, const QString& column);
// Fixes those fields of a passport provider's rows whose own rule the session's role lacks at
// full access.
void FixPassportFields(TGateContext& c, TPreparedProvider& p, int tip, int row);
// The base of the network of the scheme row (0 for one of no network or of an unknown kind).
int NetworkBaseOf(TStorage& db, int row);
// A rule that names the section of a heat (or water) passport, for an object of a network of that
// base: an object of another network is written under the rule of its own passport for the same
// data (a water or wastewater consumer's inlet data, building and numbers; a wastewater pipe's
// hydraulics, or a heat or water pipe's under the wastewater rule). Any other rule as it is.
QString RuleOfNetwork(const QString& rule, int base);

// Why the session may not write rows of the model under that rule (what a write outside the
// scheme editor and the passports is governed by: layers, images, texts, a source's monthly
// temperatures...): the whole gate, that rule at full access (2) in place of the editor's and the
// passports' rules; empty when it may. The editor's own rule gives the editor's message.
QString ModelWriteRefusal(TGateContext& c, int model, const QString& rule);
// Throws EHandlerError with the refusal, and marks the call as one that passed the model gate.
void GateModelWrite(TGateContext& c, int model, const QString& rule);

// Why the session may not write rows that lie in no model and that one passport rule governs
// (a building's record and its tenants, kept by address): a logged-in session that is not
// read-only with full access (2) to the rule may; empty when it may.
QString RuleWriteRefusal(TGateContext& c, const QString& rule);
// The gate of an open that makes a row in no model only for a session that may write it (a
// building's record, kept by address), given the refusal of the rule that governs it (empty: it
// may): a session that may not writes nothing (c.WritesNothing), and the handler makes no row.
// Whether it may write.
bool GateOutsideIfAllowed(TGateContext& c, const QString& refusal);
