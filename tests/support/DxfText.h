#pragma once
// DXF text written group by group, for the drawings that tests and benches make themselves:
// a layer table, then the entities, then the end.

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

private:
    QTextStream& fOut;
};
