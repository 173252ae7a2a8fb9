#pragma once
// What every network calculation reports besides its numbers.

#include <QList>
#include <QString>

#include <functional>

namespace calc {

// A warning about one object: its text, id and kind as the message log shows objects
// (1 consumer, 2 pipe, 3 chamber, 4 node, 71 boiler house, 72 CTP, 101 well, 102 treatment facility).
struct TCalcMessage
{
    QString Text;
    int ObjId = 0;
    int ObjType = 0;
};

// What every run reports besides its numbers: whether it settled, in how many steps, and its
// warnings.
struct TRunResult
{
    bool Converged = false;
    int Iterations = 0;
    QList<TCalcMessage> Messages;
};

// Progress of a run: the phase and a detail ("Итерация 3").
using TProgressFn = std::function<void(const QString& phase, const QString& detail)>;

// Object kinds of the messages.
namespace ObjKind {
constexpr int Consumer = 1;
constexpr int Pipe = 2;
constexpr int Chamber = 3;
constexpr int Node = 4;
constexpr int Well = 101;
constexpr int Facility = 102;
} // namespace ObjKind

} // namespace calc
