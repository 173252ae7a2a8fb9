#pragma once
// The server calls of the session, the user's settings, the models, the
// contours and the layers: one function per call shape, so that each call's
// argument list, types and by-reference flags live here and nowhere else. Each
// runs on the given connection and throws as any server call does; the rows a
// call prepares are read through the data module's data sets. The devserver
// file answering each call is named beside it.

#include "platform/remote/RemoteValue.h"

#include <QString>

class TSocketConnection;

namespace ServerCalls {

// ---- Session: devserver/handlers/SessionHandlers.cpp

// SetCallback(call-back interface or null): with no call-back object the
// server sends this client no call-backs.
void SetCallback(TSocketConnection& c, bool withCallbacks);

// Login(database, 48, 48, var user, var role, var all contours allowed,
// var dynamic loading, var may edit base models, var ping interval, 1, 1): the
// login's result code; the user's settings come back by reference.
int Login(TSocketConnection& c, const QString& dbName, int& userId, int& roleId, bool& allKontursAllowed,
    bool& dynamicLoading, bool& canEditBase, int& pingInterval);

// EditUser(var user, '' ×5, 0 ×3, '' ×3): the user's own record in dspPotrSystem.
void EditUser(TSocketConnection& c, int& userId);

// GetMyAccRules(1): the access rules of the user's role in dspPotrSystem.
void GetMyAccRules(TSocketConnection& c);

// IamLive(): the keep-alive, waited for; PostIamLive sends it ahead and TakeIamLive takes its
// answer later, so that no one waits for it.
void IamLive(TSocketConnection& c);
qint64 PostIamLive(TSocketConnection& c);
void TakeIamLive(TSocketConnection& c, qint64 id);

// ShutDownClient(): the user leaves, so that the next login is not refused as
// already connected.
void ShutDownClient(TSocketConnection& c);

// ---- User's settings: devserver/handlers/SettingsHandlers.cpp

// GetUserParams(0): the user's last model and contour and the caption
// separators in dspPotrSystem.
void GetUserParams(TSocketConnection& c);

// SaveUserParams(mode, var value): mode 1 stores the last model, 2 the last
// contour.
void SaveUserParams(TSocketConnection& c, int mode, int& value);

// CaptionDeviders(2, var house, var block, var structure, var entrance): stores
// the separators of address captions and gives them back as stored.
void CaptionDeviders(TSocketConnection& c, QString& house, QString& block, QString& structure, QString& vvod);

// TipsInfo(0, 0): the tips of the day in dspDop.
void TipsInfo(TSocketConnection& c);

// NetworkTypeParams(var network, op): the network type's temperatures in dspDop
// (op 0 to read, op 1 writable). Answered by devserver/handlers/NetworkParamsHandlers.cpp.
void NetworkTypeParams(TSocketConnection& c, int& network, int op);
// Isolations(0, 0): the insulation coatings in dspSpisok.
void Isolations(TSocketConnection& c);
// UchDiametrs(0, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 1): the pipe materials in dspSpisok.
void PipeMaterials(TSocketConnection& c);

// ---- Models and their directories: devserver/handlers/ModelHandlers.cpp

// DB_Objects(0, 0, 0, '', role, true, 0): the models open to the role in
// dspPotrSystem ("Id", "Caption").
void ModelList(TSocketConnection& c, const QString& role);
// DB_Objects(0, 0, 0, '', role, true, 10): the tree of the models open to the
// role in dspPotrSystem.
void ModelTree(TSocketConnection& c, const QString& role);
// DB_Objects(var id, 0, 0, '', '', true, 3): one model's row in dspDop.
void ModelRow(TSocketConnection& c, int& id);
// DB_Objects(0, town, access, name, note, no-delete, 1): a new base model; its
// id, -1 when the name is taken.
int NewBaseModel(TSocketConnection& c, int town, int access, const QString& name, const QString& note, bool noDelete);
// DB_Objects(var id, town, true, name, note, no-delete, 4): changes a model;
// its id, -1 when the name is taken.
int EditModel(TSocketConnection& c, int& id, int town, const QString& name, const QString& note, bool noDelete);
// DB_Objects(var id, parent, 0, '', '', true, 14): moves a model under the
// parent (0 by value: to the root); -1 when refused. The parent goes by
// reference when it is a model.
int MoveModel(TSocketConnection& c, int& id, const TArg& parent);

// MakeNewObjectByKontur / MakeNewObjectByIstok(var parent, name, access, note,
// copy item, var contour or source, no-delete, town, var network list): a
// variant of the parent model; its id, -1 when the name is taken.
int MakeVariantByKontur(TSocketConnection& c, int& parent, const QString& name, int access, const QString& note,
    int copyItem, int& kontur, bool noDelete, int town, QString& networks);
int MakeVariantByIstok(TSocketConnection& c, int& parent, const QString& name, int access, const QString& note,
    int copyItem, int& istok, bool noDelete, int town, QString& networks);

// DeleteObject(var id): 0, -1 refused, -2 the model has variants.
int DeleteObject(TSocketConnection& c, int& id);

// NetWorkTypes(0, 0) and Cities(0, 0): the directories in dspDop.
void NetWorkTypes(TSocketConnection& c);
void Cities(TSocketConnection& c);

// Konturs(var model, 0, 0, '', var role, 0, mode): the model's contours in
// dspPotrSystem.
void KonturList(TSocketConnection& c, int& model, int& role, int mode);
// Konturs(var model, var contour, 0, '', var role, 20, 0): one contour's row in
// dspSpisok, its layer writable.
void KonturRow(TSocketConnection& c, int& model, int& kontur, int& role);

// ---- Regimes: devserver/handlers/RegimeHandlers.cpp

// TeploKoef(var model, 0, 0): the heat-use regimes of the model in dspSpisok.
void TeploKoef(TSocketConnection& c, int& model);

// IstokNetworkParams(var source, var network, 2): the source's regime on the
// network type in dspUchastki, writable in place.
void IstokRegimeRow(TSocketConnection& c, int& istok, int& network);

// ---- Layers: devserver/handlers/LayerHandlers.cpp

// Layers(var model, 0, 1, '', 0, 0, 0, ''): the model's layers in dspDop.
void LayerList(TSocketConnection& c, int& model);
// Layers(0, 0, 11, '', 0, 0, 0, ''): the user's layer settings row in dspDop.
void LayerSettings(TSocketConnection& c);
// Layers(var model, var layer, op, caption, 0, locked, visible, ''): op 2 adds
// a layer (its id), 4 stores one, 5 deletes one (0 deleted, 1 the base layer,
// 2 it holds elements, 10 failed). The flags go as numbers or booleans.
TRemoteValue EditLayer(TSocketConnection& c, int& model, int& layer, int op, const QString& caption,
    const TRemoteValue& locked, const TRemoteValue& visible);
// Layers(var model, var layer, op, ids, 0, 0, 0, ''): op 12 moves the scheme
// elements "(id,id,...)" into the layer, 13 the texts.
void MoveToLayer(TSocketConnection& c, int& model, int& layer, int op, const QString& ids);

// ---- Paths and statistics: devserver/handlers/PipeHandlers.cpp, RegimeHandlers.cpp

// GetUchPath(var model, var network, var source, '', '', ids, mode): the pipes
// joining the listed elements, as "id,id,..."; mode 100 for wastewater
// networks, 0 otherwise.
QString PipePath(TSocketConnection& c, int& model, int& network, int& istok, const QString& ids, int mode);

// AddToStatTable(code): counts one use of a tool in the server's statistics.
void AddToStatTable(TSocketConnection& c, int code);

// ---- Maintenance tools: devserver/handlers/ToolHandlers.cpp

// ClientQuery(statements): runs a batch of the known maintenance statements.
void ClientQuery(TSocketConnection& c, const QString& statements);
// GetProblemElements(var network, var source, var contour, category): the
// problem elements of the category in dspSpisok.
void ProblemElements(TSocketConnection& c, int& network, int& istok, int& kontur, int category);
// Utochnenie(var model, var contour, list): the unrefined elements of the list
// in dspDop.
void Unrefined(TSocketConnection& c, int& model, int& kontur, int list);
// Kadastr(0, 0, '', op): op 100 lists the registered cadastral plots in dspDop.
void Kadastr(TSocketConnection& c, int op);

} // namespace ServerCalls
