#pragma once
// The server calls of the scheme objects and the editor: one function per call
// shape, so that each call's argument list, types and by-reference flags live
// here and nowhere else. Each runs on the data module's connection and throws
// as any server call does; the rows a call prepares are read through the data
// module's data sets. The devserver file answering each call is named beside it.

#include "platform/remote/RemoteValue.h"

#include <QString>

namespace SchemCalls {

// DoQuery(var id, var second, contour, tip, code): the rows of one object, picked
// by the code (1 prepare, 10 delete, 11 foreign pipes at a node, 2 and 3 the
// geometric configurations, 100 and 120 section rows, the passport codes). The
// id and the contour go by value or by reference, as the calling class does.
// Answered per code by devserver/handlers/SchemeHandlers.cpp, GeomHandlers.cpp,
// PipeHandlers.cpp, KanalHandlers.cpp, PotrebHandlers.cpp, ChamberHandlers.cpp,
// SourceHandlers.cpp and EquipmentHandlers.cpp.
void DoQuery(const TArg& id, int& second, const TArg& kontur, int tip, int code);

// GetUchParams(var id, var network, var diameters, var lengths, var two more,
// var repair date, code) of a pipe or its label: code 10 + the diameter kind.
// Answered by devserver/handlers/PipeHandlers.cpp.
void PipeParams(int& id, int& network, double& diamP, double& diamO, double& dlinaP, double& dlinaO, double& further1,
    double& further2, QString& dateRem, int code);

// GetUchParams(var section, 0 ×7, '', 16): the pipes of one channel section in
// dspPotrSystem. Answered by devserver/handlers/TextHandlers.cpp.
void SectionPipes(int& section);

// GetUchPath(pipe, var network, 0, node, other node, '', 1): the part of the
// network cut off at the node, in dspSpisok. Answered by
// devserver/handlers/PipeHandlers.cpp.
void CutOffPath(int pipe, int& network, const QString& node, const QString& otherNode);

// CommunTasks(pipe, var network, var source, start node, var Tnv, var text, 0):
// the accident collection. Answered by devserver/handlers/PipeHandlers.cpp.
int AccidentArea(int pipe, int& network, int& source, const QString& startNode, double& tnv, QString& text);

// SchemViewMode(kind, mode, var network, 0, ids): the objects of a view mode in
// dspSpisok. Answered by devserver/handlers/SourceHandlers.cpp and
// EquipmentHandlers.cpp.
void SchemViewMode(int kind, int mode, int& network, const QString& ids);
// The same with the source selector (0 the active source, 1 with the sources it feeds, 2 the
// sources listed, 3 the whole model): the rows of a view mode in dspSpisok. Answered by
// devserver/handlers/ViewModeHandlers.cpp.
void SchemViewMode(int kind, int mode, int& network, int selector, const QString& sources);

// GetNSI_MUID(var model, -contour, code): the objects of the contour known to the dispatch
// system (code 0 consumers, 7 CTPs) in dspDop ("Id"). Answered by
// devserver/handlers/ViewModeHandlers.cpp.
void GetNsiMuid(int& model, int negKontur, int code);

// GetUchData(channel id as text, n, kind): a channel's pipes in dspDop.
// Answered by devserver/handlers/KanalHandlers.cpp.
void GetUchData(int kanal, const TArg& n, int kind);

// CopyElement(id, var model, var old network, var new network, var contour,
// options, kind): a copy of a consumer (1), pipe (2) or channel (20) of a split,
// answered by devserver/handlers/PotrebHandlers.cpp and KanalHandlers.cpp; with
// the options of a paste ("BaseNew=...") a copy of any kind the paste takes,
// answered by devserver/handlers/PasteHandlers.cpp.
void CopyElement(
    const TArg& id, int& model, int& oldNetwork, int& newNetwork, int& kontur, const QString& options, int kind);

// UpdateGraph(id, var network, kind): rebuilds the network graph of a boiler house, CTP or
// reservoir (kind 0) or of a treatment facility (1); 0 when it was rebuilt. Answered by
// devserver/handlers/GraphHandlers.cpp.
int UpdateGraph(int id, int& network, int kind);

// BuildingInfo(var id, 0, '', op): a consumer's heirs in dspBuilding. Answered
// by devserver/handlers/PotrebHandlers.cpp.
void BuildingInfo(int& id, int op);

// BuildingInfo(var consumer, plot, '', 6): assigns the building to the cadastral
// plot. Answered by devserver/handlers/ToolHandlers.cpp.
void AssignBuildingPlot(int consumer, int plot);

// Streets(0, 6, var address, '', ''): one address record in dspDop. Answered by
// devserver/handlers/PotrebHandlers.cpp.
void AddressRecord(int& address);

// TKTypes(var type, 2): a chamber type's row in dspDop. Answered by
// devserver/handlers/ChamberHandlers.cpp.
void ChamberType(int& type);

// EditTxt(var id, var network, op): one text's row (1 prepare, 2 delete).
// Answered by devserver/handlers/LoadHandlers.cpp.
void EditTxt(int& id, int& network, int op);

// GetNames(var network, var area, code, n, text, text2): the named objects of the find
// window in dspPotrInfo, per code (1 consumers, 5000 the types listed in text, 1000
// texts, 501 streets, 502 houses of the street n, 503 blocks of the house text of the
// street n). Answered by devserver/handlers/SearchHandlers.cpp.
void GetNames(int& network, int& area, int code, int n, const QString& text);

// GeomTypes(0, 1): a new geometric configuration prepared in dspPotrSystem;
// GeomTypes(var id, 0): deletes one. Answered by
// devserver/handlers/GeomHandlers.cpp.
void NewGeomType();
void DeleteGeomType(int& id);

// KonturViews(0, var user, 0, 0, 0, '', 0): the user's caption fonts of the
// contour tree in dspDop. Answered by devserver/handlers/ViewHandlers.cpp.
void KonturViews(int& user);
// KonturViews(var id, var user, level, colour, var size, name, op): op 1 adds a level's
// caption font (its id back in id), 2 deletes the level id, 3 changes it.
void KonturViewsWrite(int& id, int& user, int level, int color, int& size, const QString& name, int op);

// SaveElements(var element JSON text, 0): 0 saved, 1 nothing written. Answered by
// devserver/handlers/ElemsHandlers.cpp.
int SaveElements(QString& json);

// MoveSchemElems(0, 0, var target, "(id,...)", mode): the listed elements into the contour
// (mode 0) or the network type (mode 1). Answered by devserver/handlers/ElemsHandlers.cpp.
void MoveSchemElems(int& target, const QString& ids, int mode);

// NetWorkTypes(0, 0): the network types in dspDop. Answered by
// devserver/handlers/ModelHandlers.cpp.
void NetWorkTypes();

// LoadInfo(ids, mode): the stored graphics of the listed objects in dspDop, mode 1 for
// texts. Answered by devserver/handlers/LoadHandlers.cpp.
void LoadInfo(const QString& ids, int mode);

} // namespace SchemCalls
