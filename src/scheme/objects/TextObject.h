#pragma once

// TTextObject: a free text on the scheme ("Надпись"), one line in a font of its own at any
// angle, typed and edited in place with a caret. Its vertex list always holds the four corners
// of the text's rectangle after rotation (0 top-left, 1 top-right, 2 bottom-right, 3
// bottom-left of the text, relative to the origin); they are derived from the text, font and
// angle and never edited by hand. A text is stored through the server method EditTxt in a row
// of its own (Dm's cdsPotrInfo), not in the common scheme row.

#include "scheme/objects/PolyPixObject.h"

#include <QFont>
#include <QStaticText>
#include <QString>

#include <optional>

class TTextObject : public TPolyPixObject
{
public:
    TTextObject();

    // -- properties ----------------------------------------------------------------------
    const QString& Caption() const { return fCaption; }
    void SetCaption(const QString& Value);
    const QString& FontName() const { return fFontName; }
    void SetFontName(const QString& Value);
    // In scheme units (pixels at zoom 1).
    int FontHeight() const { return fFontHeight; }
    void SetFontHeight(int Value);
    TColor FontColor() const { return fFontColor; }
    void SetFontColor(TColor Value);
    bool FontIsBold() const { return fFontIsBold; }
    void SetFontIsBold(bool Value);
    bool FontIsItalic() const { return fFontIsItalic; }
    void SetFontIsItalic(bool Value);
    bool FontIsUnderline() const { return fFontIsUnderline; }
    void SetFontIsUnderline(bool Value);
    // Drawn, but neither saved nor loaded.
    bool FontIsStrikeOut() const { return fFontIsStrikeOut; }
    void SetFontIsStrikeOut(bool Value);
    // Characters before the caret; always 0 to the text's length.
    int CursorPos() const { return fCursorPos; }
    void SetCursorPos(int Value);

    // -- editing -------------------------------------------------------------------------
    // A typed character: inserted at the caret, which moves past it. A backspace character
    // does nothing here (the key itself arrives through KeyPress).
    void InsertInCap(const QString& Value);
    // Deletes the character before (true) or after (false) the caret.
    void BackSpace(bool Before);
    // The window's caret on the text's base line at the insertion point.
    void SetTxtCaretPos(ISchemWindow* Sender);
    // A 5 x 5 caret on the window, shown.
    void ShowTxtCaret(ISchemWindow* Sender);
    // Rebuilds the four corners from text, font and angle.
    void UpdateTxt();
    // The text's font at a pixel height (at least 1), all four styles.
    QFont TextFont(int pixelHeight) const;

    // -- overrides -----------------------------------------------------------------------
    // Above 360 less 360, below -360 plus 360; new corners.
    void SetAngle(double Value) override;
    void SetInEdit(bool Value) override;
    void SetObjMode(TObjMode Value) override;
    void DoLButtonDown(ISchemWindow* Sender, TObjMessage Message) override;
    void DoLButtonUp(ISchemWindow* Sender) override;
    // Backspace, End, Home, Left, Right and Delete edit the text and move the caret; the text
    // itself is not moved by keys.
    void KeyPress(ISchemWindow* Sender, quint16 Key, float Param) override;
    bool DeleteObj(bool NeedConfirm) override;
    VD_ROW_GATEWAY;
    void Cancel() override;
    bool Paint(QPainter& Cnv, float Scale, int HorzPos, int VertPos, const TIntRect& ClipR,
        TObjPaintMode ObjPaintMode) override;

    // EditTxt (id, network, operation) on the data module's connection: 0 fills cdsPotrInfo with
    // every text (the id is then 0, by value), 1 prepares a text's row there (a new id comes
    // back through id), 2 deletes the text.
    static void EditTxt(int& id, int& network, int operation);

protected:
    ~TTextObject() override;

private:
    // The font setters: nothing when unchanged; else erase when ready, store, and when ready
    // new corners and a repaint.
    template <typename T> void ChangeFont(T& field, const T& value);
    TColor TextColor(TObjPaintMode mode) const;

    QString fCaption;
    QString fFontName;
    int fFontHeight = 60;
    TColor fFontColor = 0;
    bool fFontIsBold = false;
    bool fFontIsItalic = false;
    bool fFontIsUnderline = false;
    bool fFontIsStrikeOut = false;
    int fCursorPos = 0;
    // The caption laid out for painting (made at the first paint that can use it; the painter
    // lays it out again when the font or zoom changed), so that a repaint does not shape it.
    std::optional<QStaticText> fLaidOut;
};
