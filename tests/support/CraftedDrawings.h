#pragma once
// Drawing files as an outsider would craft them, each a few hundred bytes (the circles of the
// plot and of the model excepted) that a reader without bounds expands to minutes of work or
// gigabytes: block arrays nested in each other over an empty block, a missing one or a circle,
// arrays whose columns times rows pass an int, counts of points that dxflib makes room for
// before reading them, circles of a few bytes each. Shared by the readers' tests, their bench
// and the seeds of their fuzzer.

#include <QByteArray>

#include <vector>

struct TCraftedDrawing
{
    // The bound that refuses the drawing as a stored picture (the smaller budget) and as an
    // underlay file; None: it is read.
    enum TBound { None, Steps, Count, Memory };

    const char* Name;
    int Position; // in the list of drawing extensions: 0 ".dxf", 2 ".plt"
    QByteArray Bytes;
    TBound Bound;
    TBound UnderlayBound;
    bool Read() const { return Bound == None; }
    bool ReadAsUnderlay() const { return UnderlayBound == None; }
};

namespace CraftedDxf {

inline QByteArray G(int code, const QByteArray& value)
{
    return QByteArray::number(code) + '\n' + value + '\n';
}

inline QByteArray Block(const QByteArray& name, const QByteArray& body = {})
{
    return G(0, "BLOCK") + G(8, "0") + G(2, name) + G(70, "0") + G(10, "0") + G(20, "0") + body + G(0, "ENDBLK");
}

inline QByteArray Insert(const QByteArray& name, const QByteArray& cols, const QByteArray& rows, int step = 1)
{
    return G(0, "INSERT") + G(8, "0") + G(2, name) + G(10, "0") + G(20, "0") + G(70, cols) + G(71, rows) +
        G(44, QByteArray::number(step)) + G(45, QByteArray::number(step));
}

inline QByteArray Circle()
{
    return G(0, "CIRCLE") + G(8, "0") + G(10, "0") + G(20, "0") + G(40, "1");
}

inline QByteArray Line()
{
    return G(0, "LINE") + G(8, "0") + G(10, "0") + G(20, "0") + G(11, "10") + G(21, "5");
}

inline QByteArray File(const QByteArray& blocks, const QByteArray& entities)
{
    return G(0, "SECTION") + G(2, "BLOCKS") + blocks + G(0, "ENDSEC") + G(0, "SECTION") + G(2, "ENTITIES") + entities +
        G(0, "ENDSEC") + G(0, "EOF");
}

// Blocks L1 ... Ln, each an array of the one below it; L0 is the leaf's body.
inline QByteArray Chain(int levels, const QByteArray& leaf, const QByteArray& side)
{
    QByteArray blocks = Block("L0", leaf);
    for (int i = 1; i < levels; ++i)
        blocks += Block("L" + QByteArray::number(i), Insert("L" + QByteArray::number(i - 1), side, side));
    return File(blocks, Insert("L" + QByteArray::number(levels - 1), side, side, 400));
}

} // namespace CraftedDxf

inline std::vector<TCraftedDrawing> CraftedDrawings()
{
    using namespace CraftedDxf;
    using B = TCraftedDrawing;
    const QByteArray huge = "100000000", most = "2147483647";
    return {
        {"empty block, 100 x 100 in 100 x 100", 0, Chain(2, {}, "100"), B::Steps, B::Steps},
        {"empty block, three levels of 100 x 100", 0, Chain(3, {}, "100"), B::Steps, B::Steps},
        {"missing block at the leaf", 0, Chain(3, Insert("NOWHERE", "1", "1"), "100"), B::Steps, B::Steps},
        {"array of 65536 x 65536", 0, File(Block("R", Circle()), Insert("R", "65536", "65536") + Line()), B::None,
            B::None},
        {"array of 2147483647 x 2", 0, File(Block("R", Circle()), Insert("R", most, "2") + Line()), B::None, B::None},
        {"circles, four levels of 10 x 10", 0, Chain(4, Circle(), "10"), B::Memory, B::Memory},
        {"LWPOLYLINE of 10^8 vertices", 0, File({}, G(0, "LWPOLYLINE") + G(8, "0") + G(90, huge) + G(70, "0")),
            B::Count, B::Count},
        {"SPLINE of 10^8 knots and points", 0,
            File({}, G(0, "SPLINE") + G(8, "0") + G(70, "8") + G(71, "3") + G(72, huge) + G(73, huge) + G(74, huge)),
            B::Count, B::Count},
        {"SPLINE of 2^31-1 knots and points", 0,
            File({}, G(0, "SPLINE") + G(8, "0") + G(70, "8") + G(71, "3") + G(72, most) + G(73, most) + G(74, most)),
            B::Count, B::Count},
        {"LEADER of 2^31-1 vertices", 0, File({}, G(0, "LEADER") + G(8, "0") + G(76, most)), B::Count, B::Count},
        {"circles in the model, 4 MB", 0, File({}, Circle().repeated((4 << 20) / Circle().size())), B::Memory, B::None},
        {"HPGL CI1; x 10^6", 2, "IN;SP1;PU0,0;" + QByteArray("CI1;").repeated(1'000'000), B::Memory, B::Memory},
    };
}
