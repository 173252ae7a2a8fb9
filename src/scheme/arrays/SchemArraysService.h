#pragma once

// The object arrays as the scheme objects reach them (ISchemArrays, SchemServices.h): finding
// objects, the operations over all arrays, the line ends bound to a node, snapping. The
// program registers one instance at start (SetSchemArraysService).

#include "schemdefs/SchemServices.h"

class TSchemArraysService : public ISchemArrays
{
public:
    TSchemObject* FindObject(TObjType type, int id) override;
    void FillOpersAll() override;
    void LoadObjectsInfo(const QString& ids) override;
    void RefreshSchemForms() override;
    TDependsArr FindDepends(const TSchemObject& node) override;
    TSchemObject* DependLine(const TDepend& d) override;
    void MoveDependVertex(const TDepend& d, double dX, double dY) override;
    bool FindNearObject(TObjType type, int arrayIndex, float& outX, float& outY, float X, float Y) override;
    void FindUselAt(int X, int Y, int& tip, QString& idText, int network, int& index) override;
    TSchemObject* ObjectAt(TObjType type, int index) override;
    int FirstInKontur(TObjType type, int kontur, int& id) override;
    void UnSelectAll() override;
    void SelectFromDataset(TClientDataSet& ds) override;
    TSchemObject* AddObject(TObjType type) override;
    bool RemoveObject(TObjType type, int id) override;
    void ClearAllArrays() override;
    void RefreshPipeLabels(int pipeId, int network, const TPipeLabCaps& caps) override;
    void LoadPipeValves(int chamberId) override;
    bool SelectAt(TObjType type, int index) override;
    bool SelectById(TObjType type, int id) override;
    void ClearRouteMarks() override;
};

// The program's instance.
TSchemArraysService& SchemArraysServiceInstance();
