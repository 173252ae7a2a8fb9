#pragma once
// The data maintenance tools of the main window: lists of problem elements and
// unrefined data written to the message log, and the tools that change server
// rows in bulk. Statements for ClientQuery are built only through SqlFormat.h.
// Every tool keeps the wait window up only while it works and hides it on
// every path, errors included; server errors are passed on to the caller.

#include "shell/SqlFormat.h"

// A writing tool may run: not read-only and full access to "fn_Edit".
bool WritingToolAllowed();
// WritingToolAllowed; when not, says "Недостаточно прав для изменения данных!"
// and answers false.
bool CheckWritingTool();

// Sends a batch with ClientQuery (cdsDop closed first); an empty batch is not
// sent. Errors of the call are passed on.
void SendClientQuery(const TSqlBatch& batch);

// GetProblemElements with the active network and source and the contour given,
// for the category (2, 22, 8, 1, 7 or 3): cdsSpisok closed, asked for and
// opened at its first row.
void GetProblemElements(int kontur, int category);
// Utochnenie with the active model and contour for list 1 (consumers) or 2
// (pipes): cdsDop closed, asked for and opened at its first row.
void GetUnrefinedList(int list);

// "Записать в окно сообщений": the log cleared, then each category of problem
// elements that has rows under its header, numbered from 1 within it, and
// "Всего проблемных элементов: " with their count.
void WriteProblemElementsToLog();
// "Неуточненные данные": the log cleared, "Не уточненные элементы:", the
// consumers and then the pipes still to be refined under it, and
// "ВСЕГО ОШИБОК: " with their count.
void WriteUnrefinedToLog();

// "Геодезия": asks "Назначить геодезию. Продолжить?"; on Yes, with one
// network active, gives each object the height of its nearest mark (objects
// in the order given) in one batch. Says "Анализ закончен!" in every case.
// Refused with a message in a read-only session or without the edit right.
void RunGeodesy(const QList<TGeoTarget>& objects, const QList<TGeoMark>& marks, bool singleNetwork);

// The tools that work on the loaded object arrays, which live above the shell;
// the arrays register the implementation at start. Each writing tool checks
// CheckWritingTool first.
class IDataToolsService
{
public:
    virtual ~IDataToolsService() = default;
    // "Выделить проблемные трубопроводы".
    virtual void SelectProblemPipes() = 0;
    // "Назначить кадастры".
    virtual void AssignKadastrs() = 0;
    // "Топология".
    virtual void AnalyseTopology() = 0;
    // "Магистральные участки".
    virtual void MakeTrunkPipes() = 0;
    // "Геодезия" over the loaded consumers, chambers, nodes, boiler houses, CTPs
    // and pump stations and the geodetic marks.
    virtual void AssignGeodesy() = 0;
    // "Считать кадастры".
    virtual void ReadKadastrs() = 0;
    // "Трубы автоматом".
    virtual void BindPipesToChannels() = 0;
    // "Выровнять по MUID": the pipes of the active contour take the geometry of the section
    // line of the vector underlay that carries their MUID.
    virtual void AlignPipesToMuid() = 0;
    // Without the arrays every tool says that it is not available.
    static IDataToolsService& NotRegistered();
};
