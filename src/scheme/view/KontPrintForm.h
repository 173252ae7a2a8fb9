#pragma once
// The printed contour tree "СТРУКТУРА КОНТУРОВ": the model's caption in the title and one
// line per contour, depth first, each indented by its level.

#include "platform/report/Report.h"

#include <QList>
#include <QString>

struct TKontView;

struct TKontPrintLine
{
    int Level = 1; // 1 for a top-level contour
    QString Caption;
};

class TKontPrintForm
{
public:
    // maxFontSize: the largest contour-level font size, -1 when there are none; it sets the
    // line height.
    explicit TKontPrintForm(int maxFontSize) : fMaxFontSize(maxFontSize) {}

    // Reads the model's caption and its contour tree from the server.
    void Build();

    const QString& ModelCaption() const { return fModelCaption; }
    const QList<TKontPrintLine>& Lines() const { return fLines; }
    TReport Report() const;

    // The indentation of a line of level.
    static QString Indent(int level);
    // The font of a line of level when the contour levels print in their own fonts: the
    // level's font of the list, else black Arial 10.
    static TReportRowStyle LevelStyle(int level, const QList<TKontView>& views);

private:
    int fMaxFontSize;
    QString fModelCaption;
    QList<TKontPrintLine> fLines;
};
