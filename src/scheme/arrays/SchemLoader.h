#pragma once

// Reading the scheme of the loaded network model (ActiveObjectId) from the application server
// into the object arrays: the whole model, or one contour with its nested contours. Rows come
// by kind in packets of SchemPacketSize, each packet asked for by the last id of the one before
// and the kind ended by the first empty answer; the loading window (the splash window) shows
// the step, the percentage and the packet number meanwhile.
//
// The arrays are reached by kind through the array registry (SchemArrayRegistry.h); rows of a
// kind whose array is not registered are skipped, with one log line per kind and load.
//
// Server errors and failing field reads propagate to the caller; the arrays then keep what was
// loaded up to that point (without empty slots). User-interface thread only.

#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/SchemObjTypes.h"

#include <QString>

#include <functional>
#include <vector>

class TClientDataSet;

inline constexpr int SchemPacketSize = 15000;

// The array kind of a server type code of a scheme row ("Tip", "elTip"): the 22 codes of the
// scheme elements and labels. Any other code, texts (1000) included, gives obNil.
TObjType LoaderKindOfTip(int tip);

// Loads the scheme of ActiveObjectId: KonturId 0 the whole model, above 0 that contour with
// its nested contours. The caller empties the arrays first (ClearAll). After the load every
// array is in drawing order with a fresh id index, the pipes carry their end valves and the
// section labels their diameters.
void LoadSchemFromServer(int KonturId);

// Reloads the end valves of the pipes that the server relates to a chamber and repaints them.
void LoadPipeValves(int ChamberId);

// Loads the diameters of every section label of the contour (0: the model) and has the labels
// rebuild their captions.
void LoadUchParams(int KonturId);

// Reloads the graphics of the listed objects as the server holds them; IdList is a
// comma-separated list of ids in parentheses, "(12,34)".
void LoadObjectsInfo(const QString& IdList);

// Empties the underlay element lists and shows "Загрузка..." on the loading window.
void ShowLoading();
// What empties the underlay element lists: a service of the registry. Without one,
// ShowLoading has nothing to empty.
class IUnderlayListsClearer
{
public:
    virtual ~IUnderlayListsClearer() = default;
    virtual void ClearUnderlayLists() = 0;
};

// -- pieces of the load, usable on their own ---------------------------------------------

// The diameters of the section labels of one channel section (link).
struct TLinks
{
    int Id = 0; // "LinkId"
    TLoadedUchNets Nets; // per network, in the order the rows first name it
};

// Groups the rows of a section-parameters answer, in their order: a new "LinkId" starts a
// link, a new "IdNetwork" within it a network; every row adds one pipe whose diameters are
// the pair of fields chosen by IspDiam (0 "DiamV_", 1 "DiamU_", 2 "DiamN_"; any other value
// leaves the texts empty).
std::vector<TLinks> GroupUchParams(TClientDataSet& ds, int IspDiam);

// The percentage shown while one packet of rows is read: it is redrawn only after it has
// grown by more than 5 points.
class TLoadProgress
{
public:
    explicit TLoadProgress(int rowCount);
    // One more row done; true when the percentage is to be shown now (Text()).
    bool Step();
    // The shown percentage: nearest whole number (halves to even) and "%".
    QString Text() const;

private:
    double fStep = 0;
    double fSum = 0;
    double fShown = 0;
};

// Pre-sizes the arrays from a counts answer ("elTip", "cnt") and resets their fill positions.
void ReserveFromCounts(TClientDataSet& counts);
// Adds the rows of one element packet (from the first row) to the arrays by their "Tip";
// labels (5, 51) and unknown codes are skipped. Many rows of the long kinds are read on other
// threads while meanwhile runs here again and again (at least once), and nothing else does.
// onProgress runs whenever the percentage is to be shown.
void LoadSchemElements(TClientDataSet& packet, const std::function<void(const QString&)>& onProgress = {},
    const std::function<void()>& meanwhile = {});
// Cuts every registered array to its fill position, so that a server that delivered fewer
// rows of a kind than it counted leaves no empty slots.
void TrimArraysToFill();
