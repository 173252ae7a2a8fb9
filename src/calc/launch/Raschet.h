#pragma once
// The calculation launch: which sources and network types are calculated, the parameters
// asked for when the settings say so, the server's input check of each pair, the server's
// calculation method of the pair's kind with its parameter text, every step and failure in the
// message log, and after a successful run the refresh of what shows calculated values (the
// open result windows, the flows on pipe labels, the view modes, the piezometric graphs).

#include "shell/ParamSet.h"
#include "shell/ViewModeState.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TClientDataSet;
class TSocketConnection;

struct TIst
{
    int Id = 0;
    QString Cap;
    bool operator==(const TIst&) const = default;
};
using TIstArray = QList<TIst>;

// A network type: Base 0 or 1 heating, 2 cold water, 3 wastewater.
struct TNetworkRec
{
    int Id = 0;
    QString Cap;
    int Base = 0;
    bool operator==(const TNetworkRec&) const = default;
};
using TNetArray = QList<TNetworkRec>;

// The five settings a parameters dialog confirmed for this run only changes, as they were
// before it.
struct TRunOnlySettings
{
    float Ras_Tochnost = 0;
    float RasTeploPoteri_Tochnost = 0;
    double GruntTemp = 0; // kept as the setting holds it: a float would come back with a binary tail
    int TeploPoteriType = 0;
    int PadTemp = 0;
    // Reads them from ps, or puts them back into it.
    static TRunOnlySettings Of(const TParamSet& ps);
    void RestoreInto(TParamSet& ps) const;
};

// The launch: mode 1 the ordinary calculation, 2 the adjustment; regime the heat-use regime id
// (0 none); temperature the outdoor temperature. Every outcome goes to message boxes and the
// message log; a server error ends it at that point and goes to the caller.
void DoRaschet(int mode, int regime, double temperature);

// The server's input check of one pair. True when the pair is not to be calculated (a bad
// outdoor temperature, or the faults the server found, which are then in the log).
bool CheckInputData(int sourceId, const QString& sourceCaption, int networkId, int networkKind);
// The network types to calculate: every type from the server when all networks are active,
// else the active one.
void GetNetworkTypes(TNetArray& list);
// Appends the sources the source feeds, in the server's order.
void GetFedSources(int sourceId, TIstArray& list);

// The boiler houses selected on the scheme in array order, then the selected CTPs.
TIstArray SelectedSources();
// The sources to calculate by the settings: the active source (with the sources it feeds), or
// the selected ones. askFed: the user is asked before the fed sources are added, and none are
// for a wastewater network. nullopt when there is none to calculate or the user said No.
std::optional<TIstArray> SourceList(bool askFed, QWidget* parent = nullptr);

// The parameter text of a heating run and of a wastewater run. fedSource: the source is not
// the first of the launch's list.
QString HeatingParamsText(const TParamSet& ps, double temperature, int regime, bool fedSource);
QString DrainParamsText(const TParamSet& ps);
// The failure text of a calculation method's result for a network kind; empty for success and
// for results without a text.
QString CalcFailureText(int networkKind, int result);

// A number written with the decimals and the locale's separator, without thousands
// separators; the pipe-label flow caption of a supply and a return flow.
QString LocaleFixed(double v, int decimals);
QString FlowCaption(double supply, double ret, int decimals);
// Gives the labels their flow captions from the rows ("Id2d", "RashodP", "RashodO") of ds,
// the first label of each pipe in array order; step is called once per row. The number of
// labels captioned.
int ApplyLabelFlows(TClientDataSet& ds, int decimals, const std::function<void()>& step = {});

// The view-mode sets after a successful run with a single active network of the kind, with
// their commands checked as the sets say; the state as it was when nothing changes.
TViewModeState ViewModesAfterRun(const TViewModeState& s, int networkKind);

// A number typed with the locale's decimal separator (the other one is refused).
std::optional<double> ParseLocaleSeparatorNumber(const QString& text);
