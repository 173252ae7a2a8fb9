#pragma once

// The forum's editor (TNewThemeForm): a rubric's or theme's name, a message's rich text, or
// both for a new theme, by NType (0 new rubric, 1 new theme, 2 new message, 3 edit message,
// 4 rename rubric or theme). "Готово" (or Ctrl+Enter) checks what it needs, writes to the
// server and ends with mrYes; "Отмена" ends with mrNo; Esc does nothing. The toolbar formats the
// selection: bold, italic, underline, strike-out (Ctrl+B, I, U, S), alignment (Ctrl+L, E, R),
// size, font (Ctrl+F) and colour (Ctrl+Q).

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTextEdit;
class QToolButton;
class QWidget;

class TNewThemeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TNewThemeForm(QWidget* owner = nullptr);

    int NType = 0;
    int ThemeId = 0;
    int MessId = 0;

    QWidget* NamePanel = nullptr;
    QWidget* MsgPanel = nullptr;
    QLineEdit* ThemeEdit = nullptr;
    QTextEdit* MsgMemo = nullptr;
    QToolButton* BoldBtn = nullptr;
    QToolButton* ItalicBtn = nullptr;
    QToolButton* UndBtn = nullptr;
    QToolButton* StrikeOutBtn = nullptr;
    QToolButton* LeftBtn = nullptr;
    QToolButton* CenterBtn = nullptr;
    QToolButton* RightBtn = nullptr;
    QSpinBox* FontHeightEdit = nullptr;
    QComboBox* FontsCB = nullptr;
    QToolButton* TxtColShape = nullptr;

    void OkBtnClick();
    void UpdateToolbar();
    void PickColor();

    void reject() override {}

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyStyle(int tag, bool on);
    void ApplyAlignment(Qt::Alignment a);
    void ShowSwatch(const QColor& c);
    // The message text written into the row the server prepared; false when it was not stored.
    bool StoreMessage();

    QColor fColor;
    bool fUpdating = false;
};
