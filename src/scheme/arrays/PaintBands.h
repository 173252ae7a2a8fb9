#pragma once

// A long list of objects of one kind (a town at a small zoom) painted on several threads: the
// picture is cut into horizontal bands, each painted by a painter of its own over the same
// pixels, clipped to its band, visiting in array order the listed objects that can reach it.
// A painter clipped to a band sets there the very pixels a painter over the whole picture sets
// (the clip cuts what is drawn, not the shapes it is cut from), and within a band the objects
// come in the order one painter takes them: the picture is the same as one thread's.
//
// Only kinds whose painting keeps nothing shared between objects beyond what each thread has
// of its own (pipes, consumers, chambers, nodes, sources and the fittings on the pipes), only
// well below the captions' zoom, only on a painter of a 32-bit picture in its plain state
// (PaintState.h).
//
// Used on the user-interface thread.

#include "scheme/arrays/SpatialIndex.h"
#include "schemdefs/SchemObjTypes.h"

#include <QSemaphore>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

class ISchemWindow;
class QPainter;
struct TSchemArrayAccess;

// Whether a list of kind at this zoom may be painted in bands: worth asking the index where the
// listed rectangles lie up and down.
bool BandsMayPaint(TObjType kind, float scale);

// The bands of one repaint, kind after kind. While the threads paint the bands of one kind the
// caller goes on to list the next; whatever it paints itself it paints after Wait. Waits for
// the bands when destroyed.
class TBandPainter
{
public:
    TBandPainter() = default;
    ~TBandPainter();
    TBandPainter(const TBandPainter&) = delete;
    TBandPainter& operator=(const TBandPainter&) = delete;

    // Starts painting the objects of kind at indexes (ascending; inView and rows as
    // PaintCandidates gives them) as the array's PaintListed paints them on cnv, band by band,
    // each band once the same band of the kind before is done. The lists are taken. False, with
    // nothing started and the lists left, where the list is short and no bands are under way,
    // the rows are not known, or the kind, the zoom or the painter do not allow it.
    bool Start(TObjType kind, const TSchemArrayAccess& arr, ISchemWindow& window, QPainter& cnv, float scale,
        std::vector<int>& indexes, std::vector<char>& inView, std::vector<TFiledRows>& rows);
    // Until every band started is painted.
    void Wait();

private:
    struct TJob;
    QSemaphore fDone;
    int fRunning = 0;
    std::shared_ptr<TJob> fLast;
};

// How many bands a long list is painted in: 0 (the default) one fewer than the processor runs
// threads at once, 1 for one painter only.
void SetPaintBands(int n);
// The shortest list painted in bands; 0 puts back the default.
void SetBandPaintMinimum(std::size_t n);
// How many lists were painted in bands, since the start.
quint64 ListsPaintedInBands();
