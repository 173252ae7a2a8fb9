#pragma once
// The printed parameters of a saved operating condition (A4 portrait, previewed in the shared
// preview window): its caption, note and the print date above, then the values of the table
// window's boxes: the economics, the regime (the actual supply temperature only where the
// condition records one, else "Нет"), the working point and the loads with their ratios.

#include "losses/Conditions.h"
#include "platform/report/Report.h"

class TSvUslovyaForm;

class TUslPrintForm
{
public:
    const TUslNode* actUsl = nullptr;

    // The report over what the table window shows of actUsl.
    TReport Report(const TSvUslovyaForm& source) const;
};

// A report of rows of a caption and up to three values, the way the condition prints lay
// out their tables: `rows` holds the texts of each row, `bold` the rows printed bold.
struct TValueRows
{
    QList<QStringList> Rows;
    QList<int> Bold;
    void Heading(const QStringList& texts)
    {
        Bold << int(Rows.size());
        Rows << texts;
    }
    void Add(const QStringList& texts) { Rows << texts; }
};
// Puts the rows into the report's detail band: a caption column `captionWidth` mm wide and the
// values in columns of `valueWidth` mm.
void SetValueRows(TReport& r, const TValueRows& rows, double captionWidth, double valueWidth);
