#pragma once
// DXF text written group by group, for the drawings that tests and benches make themselves:
// a layer table, then the entities, then the end.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextStream>

class TDxfText
{
public:
    // Writes the layer table (name, colour index; a true colour 0xRRGGBB for the layers named
    // in trueColors) and opens the entities.
    TDxfText(
        QTextStream& out, const QList<QPair<QString, int>>& layers, const QList<QPair<QString, int>>& trueColors = {})
        : fOut(out)
    {
        G(0, QStringLiteral("SECTION"));
        G(2, QStringLiteral("TABLES"));
        G(0, QStringLiteral("TABLE"));
        G(2, QStringLiteral("LAYER"));
        for (const auto& [name, color] : layers) {
            G(0, QStringLiteral("LAYER"));
            G(2, name);
            G(70, QStringLiteral("0"));
            G(62, QString::number(color));
            for (const auto& [named, rgb] : trueColors)
                if (named == name)
                    G(420, QString::number(rgb));
        }
        G(0, QStringLiteral("ENDTAB"));
        G(0, QStringLiteral("ENDSEC"));
        G(0, QStringLiteral("SECTION"));
        G(2, QStringLiteral("ENTITIES"));
    }
    // Closes the entities and the file.
    void End()
    {
        G(0, QStringLiteral("ENDSEC"));
        G(0, QStringLiteral("EOF"));
    }
    void G(int code, const QString& value) { fOut << code << "\r\n" << value << "\r\n"; }
    void N(int code, double value) { G(code, QString::number(value, 'f', 3)); }
    // A line of the layer from (x1, y1) to (x2, y2).
    void Line(const QString& layer, double x1, double y1, double x2, double y2)
    {
        G(0, QStringLiteral("LINE"));
        G(8, layer);
        N(10, x1);
        N(20, y1);
        N(11, x2);
        N(21, y2);
    }

private:
    QTextStream& fOut;
};

// A drawing of one line on layer "0" (colour 7), as the bytes of a file.
inline QByteArray LineDxf(double x1, double y1, double x2, double y2)
{
    QString text;
    QTextStream out(&text);
    TDxfText dxf(out, {{QStringLiteral("0"), 7}});
    dxf.Line(QStringLiteral("0"), x1, y1, x2, y2);
    dxf.End();
    out.flush();
    return text.toLatin1();
}
