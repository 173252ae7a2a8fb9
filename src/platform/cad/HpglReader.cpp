/*
 * Reads HPGL plotter instructions and turns the pen's strokes into primitives of a drawing, in
 * millimetres. A single pass over the bytes finds two-letter instructions, gathers their numbers
 * and applies them to the pen's state: position, up or down, absolute or relative, and colour.
 * Moves with the pen down grow one line, which is kept when the pen lifts or another instruction
 * ends it. Memory is counted against the drawing's budget along the way, and passing it throws a
 * refusal that ends the reading with what was kept so far.
 */
#include "platform/cad/HpglReader.h"

#include "platform/cad/CadDrawing.h"

#include <QList>

#include <cmath>
#include <new>

namespace {

constexpr double kUnit = 0.025; // millimetres per plotter unit

QColor PenColor(int pen)
{
    static const QRgb colors[8] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 160, 0),
        qRgb(200, 200, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 200, 200)};
    // A number outside the table falls back to pen 1, black.
    return QColor(colors[pen >= 0 && pen < 8 ? pen : 1]);
}

class TPlotter
{
public:
    TPlotter(const QByteArray& data, TCadDrawing& d) : fData(data), D(d) {}

    // Throws TCadRefusal past the budget of the drawing.
    void Run()
    {
        D.LayerIndex(QStringLiteral("0"));
        while (fPos < fData.size()) {
            const char c = fData[fPos];
            if (c == 27) { // PCL escape: skip up to its final upper-case letter
                ++fPos;
                while (fPos < fData.size() && !(fData[fPos] >= 'A' && fData[fPos] <= 'Z' && fData[fPos] != 'E'))
                    ++fPos;
                ++fPos;
                continue;
            }
            // Whatever does not start a pair of letters is passed over one byte at a time, so
            // stray separators and digits do not stop the reading.
            if (!IsLetter(c) || fPos + 1 >= fData.size() || !IsLetter(fData[fPos + 1])) {
                ++fPos;
                continue;
            }
            const QByteArray op = fData.mid(fPos, 2).toUpper();
            fPos += 2;
            // Labels and terminators are handled before Numbers, because what follows them is raw
            // text that may hold digits, commas or semicolons.
            if (op == "LB") {
                Label();
                continue;
            }
            if (op == "DT") {
                // The terminator is the character right after "DT".
                if (fPos < fData.size() && fData[fPos] != ';')
                    fTerminator = fData[fPos++];
                if (fPos < fData.size() && fData[fPos] == ';')
                    ++fPos;
                continue;
            }
            const QList<double> a = Numbers();
            // The numbers are held only while their instruction runs.
            const std::size_t held = std::size_t(a.size()) * sizeof(double);
            Command(op, a);
            B.Give(held);
        }
        // A line still being drawn when the data ends would otherwise be lost.
        EndLine();
    }

private:
    static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

    // Reads numbers up to the first character that can be neither a number nor a separator. The
    // semicolon is therefore optional, and "PU0,0PD10,0" splits correctly. Each number is taken
    // from the budget here and given back in Run.
    QList<double> Numbers()
    {
        QList<double> out;
        for (;;) {
            while (fPos < fData.size() &&
                (fData[fPos] == ' ' || fData[fPos] == ',' || fData[fPos] == '\r' || fData[fPos] == '\n' ||
                    fData[fPos] == '\t'))
                ++fPos;
            const qsizetype start = fPos;
            while (fPos < fData.size() &&
                (std::isdigit(static_cast<unsigned char>(fData[fPos])) || fData[fPos] == '.' || fData[fPos] == '-' ||
                    fData[fPos] == '+'))
                ++fPos;
            if (fPos == start)
                break;
            bool ok = false;
            const double v = QByteArrayView(fData).sliced(start, fPos - start).toDouble(&ok);
            // A run that does not parse as one number, such as "1-2", is left out.
            if (ok && std::isfinite(v)) {
                out << v;
                B.Take(sizeof(double));
            }
        }
        if (fPos < fData.size() && fData[fPos] == ';')
            ++fPos;
        return out;
    }

    void Label()
    {
        const qsizetype end = fData.indexOf(fTerminator, fPos);
        // Without a terminator the label takes the rest of the data.
        const qsizetype stop = end < 0 ? fData.size() : end;
        const QString text = QString::fromLatin1(fData.mid(fPos, stop - fPos)).trimmed();
        fPos = end < 0 ? fData.size() : end + 1;
        if (fPos < fData.size() && fData[fPos] == ';')
            ++fPos;
        if (text.isEmpty())
            return;
        // Keeps the line drawn so far ahead of the text. A later move with the pen down starts a
        // new line from the same position.
        EndLine();
        TCadPrim p;
        p.Kind = TCadPrim::pkText;
        p.Color = PenColor(fPen);
        p.Points << fAt * kUnit;
        p.Height = fCharHeight;
        p.Text = text;
        p.TopLevel = true;
        Keep(std::move(p));
    }

    // The checks come before the append, so a refusal leaves the drawing without this primitive.
    // Spare room in the point list is dropped before its size is counted.
    void Keep(TCadPrim p)
    {
        TCadBudget::CheckPrims(D.Prims.size());
        p.Points.squeeze();
        B.Take(TCadBudget::BytesOf(p) + TCadBudget::kIndexShare);
        B.Append(D.Prims, std::move(p));
    }

    void MoveTo(QPointF q)
    {
        if (fDown) {
            // A line starts where the pen stands, not at its first target. From (0,0), "PD400,0"
            // gives the points (0,0) and (10,0) in millimetres.
            if (fLine.isEmpty())
                fLine << fAt * kUnit;
            fLine << q * kUnit;
            // The line grows by doubling: counted at twice its points until it is kept.
            fLineBytes += 2 * sizeof(QPointF);
            B.Take(2 * sizeof(QPointF));
        } else {
            EndLine();
        }
        fAt = q;
    }

    // Must run before the pen's colour changes, since the line takes the colour current at this
    // moment. It does nothing when no line is in progress.
    void EndLine()
    {
        // The provisional count is returned first, because Keep takes the exact size again.
        B.Give(fLineBytes);
        fLineBytes = 0;
        if (fLine.size() > 1) {
            TCadPrim p;
            p.Color = PenColor(fPen);
            p.Points = std::move(fLine);
            p.TopLevel = true;
            Keep(std::move(p));
        }
        fLine = QPolygonF();
    }

    void Shape(const QPolygonF& pts, bool closed)
    {
        EndLine();
        TCadPrim p;
        p.Color = PenColor(fPen);
        for (const QPointF& q : pts)
            p.Points << q * kUnit;
        p.Closed = closed;
        p.TopLevel = true;
        Keep(std::move(p));
    }

    // The arc starts at the pen, whose distance from the centre is the radius, and the pen ends at
    // the far end. From (100,0) around (0,0), a sweep of 90 moves it to (0,100). With the pen up
    // it moves without drawing.
    void Arc(QPointF c, double sweepDeg)
    {
        const double r = std::hypot(fAt.x() - c.x(), fAt.y() - c.y());
        const double a0 = std::atan2(fAt.y() - c.y(), fAt.x() - c.x());
        if (!std::isfinite(sweepDeg) || !std::isfinite(r))
            return;
        // More than a full turn is cut to one, in either direction: -450 becomes -360.
        const double sweep = std::clamp(sweepDeg, -360.0, 360.0) * M_PI / 180;
        if (fDown)
            KeepArc(c, r, a0, sweep);
        fAt = c + QPointF(r * std::cos(a0 + sweep), r * std::sin(a0 + sweep));
    }

    // An arc of the pen around c (plotter units), kept as its centre and radius.
    void KeepArc(QPointF c, double r, double a0, double sweep)
    {
        EndLine();
        TCadPrim p;
        p.Color = PenColor(fPen);
        p.SetArc(c * kUnit, r * kUnit, r * kUnit, 0, a0, sweep);
        p.TopLevel = true;
        Keep(std::move(p));
    }

    // Applies one instruction to the pen's state. An instruction not handled here has no effect,
    // though its numbers have already been read past.
    void Command(const QByteArray& op, const QList<double>& a)
    {
        if (op == "IN" || op == "DF") {
            EndLine();
            fDown = false;
            fRelative = false;
            fAt = QPointF();
            fTerminator = '\x03';
        } else if (op == "SP") {
            // The line so far belongs to the old pen, so it is kept before the number changes.
            EndLine();
            // A pen number beyond the carousel (any number the file may hold) draws as pen 1.
            fPen = a.isEmpty() ? 0 : std::isfinite(a[0]) && a[0] >= 0 && a[0] < 8 ? int(a[0]) : 1;
        } else if (op == "PU" || op == "PD" || op == "PA" || op == "PR") {
            if (op == "PU") {
                EndLine();
                fDown = false;
            } else if (op == "PD") {
                fDown = true;
            } else {
                fRelative = op == "PR";
            }
            // Relative pairs add up, each starting from the point reached by the one before:
            // "PR10,0,0,10" from the origin visits (10,0) and (10,10). An odd number left at the
            // end is ignored.
            for (qsizetype i = 0; i + 1 < a.size(); i += 2)
                MoveTo(fRelative ? fAt + QPointF(a[i], a[i + 1]) : QPointF(a[i], a[i + 1]));
        } else if (op == "CI" && !a.isEmpty()) {
            // The circle is drawn whether the pen is up or down, and the pen stays at its centre.
            KeepArc(fAt, std::abs(a[0]), 0, 2 * M_PI);
        } else if ((op == "AA" || op == "AR") && a.size() >= 3) {
            EndLine();
            const QPointF c = op == "AR" ? fAt + QPointF(a[0], a[1]) : QPointF(a[0], a[1]);
            Arc(c, a[2]);
        } else if ((op == "EA" || op == "ER") && a.size() >= 2) {
            const QPointF q = op == "ER" ? fAt + QPointF(a[0], a[1]) : QPointF(a[0], a[1]);
            // The pen's position is one corner and q the opposite one. Four points are enough
            // because the shape is closed, and the pen does not move.
            Shape(QPolygonF {fAt, QPointF(q.x(), fAt.y()), q, QPointF(fAt.x(), q.y())}, true);
        } else if (op == "SI" && a.size() >= 2) {
            fCharHeight = std::abs(a[1]) * 10; // centimetres
        }
    }

    const QByteArray& fData;
    TCadDrawing& D;
    // Initialised from D, so it has to be declared after it.
    TCadBudget& B = D.Budget;
    std::size_t fLineBytes = 0; // what the line being drawn is counted at
    qsizetype fPos = 0;
    QPointF fAt;
    bool fDown = false;
    bool fRelative = false;
    int fPen = 1;
    double fCharHeight = 3.75; // millimetres, the plotter's default
    char fTerminator = '\x03';
    QPolygonF fLine;
};

} // namespace

bool ReadHpgl(const QByteArray& data, TCadDrawing& drawing, QString* error)
{
    QString why;
    try {
        drawing.Budget.FitToFile(std::size_t(data.size()));
        TPlotter(data, drawing).Run();
        drawing.Finish();
        return true;
    } catch (const TCadRefusal& r) {
        // What was drawn up to the bound stays, for a caller that shows a part.
        why = r.Why;
        // Finish runs after a refusal too, so the partial drawing is completed in the same way as
        // a whole one.
        drawing.Finish();
    } catch (const std::bad_alloc&) {
        why = QStringLiteral("чертёж HPGL слишком велик: для его чтения не хватило памяти");
        drawing.Drop();
    }
    if (error)
        *error = why;
    return false;
}
