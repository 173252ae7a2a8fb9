#pragma once
// Whether a window shows its captions and numbers whole, measured the way the user sees them:
// every visible label, button, check box, group title, tab and header section whose text needs
// more room than it is given, every number or date of an item view that does not fit its cell, and every
// text that the program paints itself (grouped titles, result cells, report cells), noted
// through the painted-text recorder while a TPaintedTexts lives. Names and other data texts may
// elide (they carry their text as a hint): of item views and painters only numbers count.
//
// The same texts are read for their decimal separators: NumbersWithOtherSeparator lists those
// that write a number with the separator the user's locale does not use (dates apart).

#include "platform/ui/PaintedText.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
class QWidget;

namespace ui_test {

// Keeps every text painted through the recorder while it lives.
class TPaintedTexts
{
public:
    TPaintedTexts();
    ~TPaintedTexts();
    TPaintedTexts(const TPaintedTexts&) = delete;
    TPaintedTexts& operator=(const TPaintedTexts&) = delete;

    void Clear() { fTexts.clear(); }
    const QList<TPaintedText>& Texts() const { return fTexts; }
    // The painted captions and numbers that did not fit their boxes, once each; of one painter
    // ("report", "header panel", "result cell") when named.
    QStringList Cut(const char* painter = nullptr) const;
    // Every painted text, once each; of one painter when named.
    QStringList All(const char* painter = nullptr) const;

private:
    QList<TPaintedText> fTexts;
    TPaintedTextHook fPrevious;
};

// The captions and numbers of the window (and its visible children) that do not fit, one line
// each: "ClassName/objectName "text": needs W, has w"; a chart axis whose labels Qt Charts cut
// short is one too.
QStringList CutCaptions(QWidget& window);
// Every caption and number text the window shows (labels, buttons, group titles, tabs, headers,
// the cells of its item views in view, its edits and status texts, the axes' labels and titles
// and the legends of its charts).
QStringList ShownTexts(QWidget& window);
// Of these texts, those that write a decimal number with the other separator than the locale's
// (QLocale()); dates ("17.12.2026") and times are no numbers here.
QStringList NumbersWithOtherSeparator(const QStringList& texts);
// Of these texts, those that show a number raw, as no one reads a quantity: with an exponent
// ("2e-05") or with twelve significant digits or more ("4,41588043316392"), one line each.
QStringList RawNumbers(const QStringList& texts);

// Whether the edit shows its whole text, from its first character to its last, left of the
// buttons it holds (a date field's calendar button): measured from where the edit draws its
// cursor after the last character; empty when it does, else what is cut.
QString EditTextCut(QLineEdit& edit);

} // namespace ui_test
