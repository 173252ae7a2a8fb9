#pragma once

// The data maintenance tools that work on the loaded object arrays: selecting the problem
// pipes, giving buildings their cadastral plots, the topology analysis, the trunk pipes from
// the enterprise chamber, the heights of the geodetic marks, reading the plot register and
// laying pipes into channel sections. The main window reaches them through
// IDataToolsService (shell/DataTools.h); app/wiring registers this one.
//
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"
#include "shell/DataTools.h"

#include <QList>
#include <QString>

class TArraysDataTools : public IDataToolsService
{
public:
    void SelectProblemPipes() override;
    void AssignKadastrs() override;
    void AnalyseTopology() override;
    void MakeTrunkPipes() override;
    void AssignGeodesy() override;
    void ReadKadastrs() override;
    void BindPipesToChannels() override;
    void AlignPipesToMuid() override;
};

TArraysDataTools& ArraysDataToolsInstance();

// One plot of the register: its outline "x y, x y, ..." read into vertices. Good when every
// coordinate read as a number.
struct TKrKadastr
{
    QString Poly;
    bool isGood = true;
    QString Cap;
    double Xc = 0;
    double Yc = 0;
    QList<TRealPoint> Vertexes;
};

// Reads Poly into Vertexes (pairs X, Y of the items between commas and blanks; an odd last
// item is left out), Xc and Yc their means; isGood false when an item is no number.
void ReadKadastrPoly(TKrKadastr& k);
