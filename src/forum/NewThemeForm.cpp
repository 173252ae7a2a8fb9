/*
 * Builds the forum's editor dialog, fits it to NType when it is shown and sends the result to the
 * server. NType, ThemeId and MessId have to be set before the showing, because showEvent takes the
 * title and the visible panels from NType. Formatting runs both ways: buttons and keys merge a
 * format into MsgMemo, and UpdateToolbar carries the format at the cursor back to the buttons,
 * with fUpdating keeping the size box from writing it again. OkBtnClick checks the input, makes
 * the forum call for NType and, where there is a message, lets StoreMessage write the text
 * afterwards.
 */
#include "forum/NewThemeForm.h"

#include "forum/ForumCalls.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/report/RichText.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Indexed by NType, so the order has to follow its codes: NType 3 gives "Редактирование
// сообщения".
const QString kTitles[] = {QStringLiteral("Новая рубрика"), QStringLiteral("Новая тема"),
    QStringLiteral("Новое сообщение"), QStringLiteral("Редактирование сообщения"),
    QStringLiteral("Редактирование темы")};

// The button belongs to `parent`, which deletes it. A checkable one has already flipped its state
// when its click arrives, so handlers read isChecked() as the new state.
QToolButton* Tool(QWidget* parent, const QString& name, const QString& text, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TNewThemeForm::TNewThemeForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NewThemeForm"));
    // CustomizeWindowHint with the title alone leaves out the system menu and the close button, so
    // the user leaves through "Готово" or "Отмена".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* root = new QVBoxLayout(this);

    NamePanel = new QWidget(this);
    NamePanel->setObjectName(QStringLiteral("NamePanel"));
    auto* nl = new QVBoxLayout(NamePanel);
    nl->setContentsMargins(0, 0, 0, 0);
    ThemeEdit = new QLineEdit(NamePanel);
    ThemeEdit->setObjectName(QStringLiteral("ThemeEdit"));
    auto* nameLabel = new QLabel(QStringLiteral("Наименование:"), NamePanel);
    nameLabel->setBuddy(ThemeEdit);
    nl->addWidget(nameLabel);
    nl->addWidget(ThemeEdit);
    root->addWidget(NamePanel);

    MsgPanel = new QWidget(this);
    MsgPanel->setObjectName(QStringLiteral("MsgPanel"));
    auto* ml = new QVBoxLayout(MsgPanel);
    ml->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    BoldBtn =
        Tool(MsgPanel, QStringLiteral("BoldBtn"), QStringLiteral("Ж"), QStringLiteral("Жирный шрифт (Ctrl+B)"), true);
    ItalicBtn = Tool(
        MsgPanel, QStringLiteral("ItalicBtn"), QStringLiteral("К"), QStringLiteral("Наклонный шрифт (Ctrl+I)"), true);
    UndBtn = Tool(
        MsgPanel, QStringLiteral("UndBtn"), QStringLiteral("Ч"), QStringLiteral("Подчеркнутый шрифт (Ctrl+U)"), true);
    StrikeOutBtn =
        Tool(MsgPanel, QStringLiteral("StrikeOutBtn"), QStringLiteral("З"), QStringLiteral("Зачеркнутый шрифт"), true);
    LeftBtn = Tool(MsgPanel, QStringLiteral("LeftBtn"), QStringLiteral("⯇"),
        QStringLiteral("Выровнить фрагмент текста по левому краю (Ctrl+L)"), true);
    CenterBtn = Tool(MsgPanel, QStringLiteral("CenterBtn"), QStringLiteral("≡"),
        QStringLiteral("Выровнить фрагмент текста по центру (Ctrl+E)"), true);
    RightBtn = Tool(MsgPanel, QStringLiteral("RightBtn"), QStringLiteral("⯈"),
        QStringLiteral("Выровнить фрагмент текста по правому краю (Ctrl+R)"), true);
    // The exclusive group releases the other two buttons when one is checked, so code elsewhere
    // sets just the new one.
    auto* align = new QButtonGroup(this);
    align->setExclusive(true);
    for (QToolButton* b : {LeftBtn, CenterBtn, RightBtn})
        align->addButton(b);
    LeftBtn->setChecked(true);
    FontHeightEdit = new QSpinBox(MsgPanel);
    FontHeightEdit->setObjectName(QStringLiteral("FontHeightEdit"));
    FontHeightEdit->setToolTip(QStringLiteral("Размер шрифта"));
    FontHeightEdit->setRange(1, 1000);
    FontHeightEdit->setValue(8);
    FontsCB = new QComboBox(MsgPanel);
    FontsCB->setObjectName(QStringLiteral("FontsCB"));
    FontsCB->setToolTip(QStringLiteral("Выберите шрифт из списка (Ctrl+F)"));
    TxtColShape = Tool(MsgPanel, QStringLiteral("TxtColShape"), QString(),
        QStringLiteral("Щелкните левой кнопкой мышки для указания цвета выделенного фрагмента (Ctrl+Q)"), false);
    TxtColShape->setFixedSize(22, 18);
    // Has to come after TxtColShape is created, as ShowSwatch styles that button.
    ShowSwatch(QColor(255, 128, 0));
    for (QWidget* w : std::initializer_list<QWidget*> {BoldBtn, ItalicBtn, UndBtn, StrikeOutBtn, LeftBtn, CenterBtn,
             RightBtn, FontHeightEdit, FontsCB, TxtColShape})
        bar->addWidget(w);
    bar->addStretch();
    auto* msgLabel = new QLabel(QStringLiteral("  Сообщение:"), MsgPanel);
    ml->addWidget(msgLabel);
    ml->addLayout(bar);
    MsgMemo = new QTextEdit(MsgPanel);
    MsgMemo->setObjectName(QStringLiteral("MsgMemo"));
    MsgMemo->setAcceptRichText(true);
    msgLabel->setBuddy(MsgMemo);
    ml->addWidget(MsgMemo, 1);
    root->addWidget(MsgPanel, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("ButtonsPanel"));
    auto* bl = new QHBoxLayout(buttons);
    bl->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), buttons);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setToolTip(QStringLiteral("Отменить изменения"));
    // A push button in a QDialog is auto-default unless told otherwise, and plain Enter in
    // ThemeEdit would then click it. With this off on both buttons, Enter alone neither cancels
    // nor submits.
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("Готово"), buttons);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setToolTip(QStringLiteral("Подтвердить изменения"));
    ok->setAutoDefault(false);
    bl->addWidget(cancel);
    bl->addWidget(ok);
    root->addWidget(buttons);

    connect(ok, &QPushButton::clicked, this, &TNewThemeForm::OkBtnClick);
    // Ends through done(), since reject() is overridden here to do nothing.
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrNo); });
    // The numbers are the tags that ApplyStyle switches on. The handlers hang on `clicked`, which
    // setChecked() does not emit, so UpdateToolbar can set the buttons without formatting the text
    // again.
    const std::pair<QToolButton*, int> styles[] = {{BoldBtn, 1}, {ItalicBtn, 2}, {UndBtn, 3}, {StrikeOutBtn, 4}};
    for (const auto& [b, tag] : styles)
        connect(b, &QToolButton::clicked, this, [this, b = b, tag = tag] { ApplyStyle(tag, b->isChecked()); });
    connect(LeftBtn, &QToolButton::clicked, this, [this] { ApplyAlignment(Qt::AlignLeft); });
    connect(CenterBtn, &QToolButton::clicked, this, [this] { ApplyAlignment(Qt::AlignHCenter); });
    connect(RightBtn, &QToolButton::clicked, this, [this] { ApplyAlignment(Qt::AlignRight); });
    // valueChanged also fires when UpdateToolbar sets the box. Without the guard, moving the
    // cursor into 10.5 pt text would show qRound(10.5) = 11 and turn that text into 11 pt.
    connect(FontHeightEdit, &QSpinBox::valueChanged, this, [this](int v) {
        if (fUpdating)
            return;
        QTextCharFormat f;
        f.setFontPointSize(v);
        MsgMemo->mergeCurrentCharFormat(f);
    });
    // `activated` comes from the user's choice and not from setCurrentIndex(), so this handler
    // needs no fUpdating test.
    connect(FontsCB, &QComboBox::activated, this, [this](int) {
        QTextCharFormat f;
        f.setFontFamilies({FontsCB->currentText()});
        MsgMemo->mergeCurrentCharFormat(f);
    });
    connect(TxtColShape, &QToolButton::clicked, this, &TNewThemeForm::PickColor);
    connect(MsgMemo, &QTextEdit::cursorPositionChanged, this, &TNewThemeForm::UpdateToolbar);
    // The editor has the focus while the user types and would take the keys itself; the filter
    // lets eventFilter see them first.
    MsgMemo->installEventFilter(this);
    // The text typed first takes the size shown.
    QTextCharFormat start;
    start.setFontPointSize(8);
    MsgMemo->setCurrentCharFormat(start);
}

void TNewThemeForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous event comes from the window system, for instance on a restore from minimised;
    // the dialog is then left as it was. A showing by the program reads NType afresh.
    if (e->spontaneous())
        return;
    // The range test also guards the array index; another NType gets an empty title.
    setWindowTitle(NType >= 0 && NType <= 4 ? kTitles[NType] : QString());
    // Only a new theme (1) has both panels: 0 and 4 show the name, 2 and 3 the message. OkBtnClick
    // checks the fields by the same division, so the two have to change together.
    NamePanel->setVisible(NType == 0 || NType == 1 || NType == 4);
    MsgPanel->setVisible(NType == 1 || NType == 2 || NType == 3);
    // The font list is filled at the first showing that needs it; the count test keeps a later
    // showing from adding the families twice.
    if (MsgPanel->isVisible() && FontsCB->count() == 0) {
        FontsCB->addItems(QFontDatabase::families());
        FontsCB->setCurrentIndex(0);
    }
    // With a message the height is 420, otherwise what the layout asks for after the hidden panel
    // has dropped out. The width stays.
    resize(width(), MsgPanel->isVisible() ? 420 : sizeHint().height());
}

// The style sheet takes the colour as "#rrggbb": (255, 128, 0) becomes "#ff8000".
void TNewThemeForm::ShowSwatch(const QColor& c)
{
    fColor = c;
    TxtColShape->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
}

// The format carries one property, and merging changes just that one: switching bold off sets the
// normal weight and leaves italic or colour alone. With no selection it applies to what is typed
// next. Tag 4, strike-out, goes through the default branch.
void TNewThemeForm::ApplyStyle(int tag, bool on)
{
    QTextCharFormat f;
    switch (tag) {
    case 1:
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        break;
    case 2:
        f.setFontItalic(on);
        break;
    case 3:
        f.setFontUnderline(on);
        break;
    default:
        f.setFontStrikeOut(on);
        break;
    }
    MsgMemo->mergeCurrentCharFormat(f);
}

void TNewThemeForm::ApplyAlignment(Qt::Alignment a)
{
    // Alignment belongs to the paragraph, so a selected word moves its whole paragraph.
    MsgMemo->setAlignment(a);
}

void TNewThemeForm::PickColor()
{
    // `c` takes the current text colour into the dialog and brings the choice back; text without a
    // colour of its own starts from black. A cancelled choice changes neither the text nor the
    // swatch.
    QColor c = MsgMemo->currentCharFormat().foreground().color();
    if (!ChooseColor(c, this))
        return;
    QTextCharFormat f;
    f.setForeground(c);
    MsgMemo->mergeCurrentCharFormat(f);
    ShowSwatch(c);
}

void TNewThemeForm::UpdateToolbar()
{
    // Set for the whole refresh and cleared at its end. An early return in between would leave it
    // set, and the size box would stop formatting.
    fUpdating = true;
    const QTextCharFormat f = MsgMemo->currentCharFormat();
    // Weights above Bold count as bold too.
    BoldBtn->setChecked(f.fontWeight() >= QFont::Bold);
    ItalicBtn->setChecked(f.fontItalic());
    UndBtn->setChecked(f.fontUnderline());
    StrikeOutBtn->setChecked(f.fontStrikeOut());
    // Text without a foreground of its own leaves the swatch at the last colour shown.
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        ShowSwatch(f.foreground().color());
    // The size is 0 when the format does not state one; the box then keeps its value.
    if (f.fontPointSize() > 0)
        FontHeightEdit->setValue(qRound(f.fontPointSize()));
    // Centre is tested first, then right; what remains, justified text included, shows as left.
    const Qt::Alignment a = MsgMemo->alignment();
    (a & Qt::AlignHCenter ? CenterBtn : a & Qt::AlignRight ? RightBtn : LeftBtn)->setChecked(true);
    const QStringList families = f.fontFamilies().toStringList();
    // A font that is not in the list leaves the choice as it is.
    if (!families.isEmpty() && FontsCB->currentText() != families.first())
        if (const int i = FontsCB->findText(families.first()); i >= 0)
            FontsCB->setCurrentIndex(i);
    fUpdating = false;
}

bool TNewThemeForm::eventFilter(QObject* watched, QEvent* event)
{
    // The editor's own keys win over a shortcut of another window (the main window's Ctrl+E).
    if (watched == MsgMemo && event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the key to the editor as an ordinary key press,
        // which the switch below handles. The list has to match that switch: a key missing here
        // can be lost to a shortcut elsewhere. The modifiers must equal Ctrl exactly, so
        // Ctrl+Shift+B is not claimed.
        static const QList<int> own = {
            Qt::Key_B, Qt::Key_I, Qt::Key_U, Qt::Key_S, Qt::Key_E, Qt::Key_L, Qt::Key_R, Qt::Key_Q, Qt::Key_F};
        if (k->modifiers() == Qt::ControlModifier && own.contains(k->key())) {
            event->accept();
            return true;
        }
    }
    if (watched == MsgMemo && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() == Qt::ControlModifier) {
            // setChecked() emits no click, so the format is applied by hand. Returning true
            // afterwards keeps the editor from handling the same key again.
            const auto toggle = [&](QToolButton* b, int tag) {
                b->setChecked(!b->isChecked());
                ApplyStyle(tag, b->isChecked());
            };
            const auto press = [&](QToolButton* b, Qt::Alignment a) {
                b->setChecked(true);
                ApplyAlignment(a);
            };
            switch (k->key()) {
            case Qt::Key_B:
                toggle(BoldBtn, 1);
                return true;
            case Qt::Key_I:
                toggle(ItalicBtn, 2);
                return true;
            case Qt::Key_U:
                toggle(UndBtn, 3);
                return true;
            case Qt::Key_S:
                toggle(StrikeOutBtn, 4);
                return true;
            case Qt::Key_E:
                press(CenterBtn, Qt::AlignHCenter);
                return true;
            case Qt::Key_L:
                press(LeftBtn, Qt::AlignLeft);
                return true;
            case Qt::Key_R:
                press(RightBtn, Qt::AlignRight);
                return true;
            case Qt::Key_Q:
                PickColor();
                return true;
            case Qt::Key_F:
                FontsCB->setFocus();
                return true;
            default:
                break;
            }
        }
    }
    // Catches changes of format that do not move the cursor. The event still goes on to the
    // editor.
    if (watched == MsgMemo && (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        UpdateToolbar();
    return QDialog::eventFilter(watched, event);
}

// Gets the keys that the focused child left unhandled.
void TNewThemeForm::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::ControlModifier) {
        OkBtnClick();
        return;
    }
    // Esc closes nothing.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

// Runs after the forum call of the same action, which readies the row. cdsDop belongs to the data
// module, so it is opened for this one write and closed again. An empty set gets a new row,
// otherwise the current one is edited.
bool TNewThemeForm::StoreMessage()
{
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Open();
    if (dop.IsEmpty())
        dop.Append();
    else
        dop.Edit();
    // The text goes to the server as RTF, with its formatting.
    dop.FieldByName(QStringLiteral("Msg"))->SetValue(DocumentToRtf(*MsgMemo->document()));
    dop.Post();
    // A result of 0 counts as stored, 1 or more as failed. It is kept in a variable because the
    // set is closed before returning.
    const bool stored = dop.ApplyUpdates(-1) < 1;
    dop.Close();
    return stored;
}

// Also reached by Ctrl+Enter. A failed check shows its message and returns, leaving the dialog
// open with the input intact.
void TNewThemeForm::OkBtnClick()
{
    const QString name = ThemeEdit->text();
    // Tested as plain text, because a rich document carries markup even when it is empty.
    const bool noText = MsgMemo->toPlainText().isEmpty();
    switch (NType) {
    case 0:
        if (name.isEmpty()) {
            ShowMessageBox(QStringLiteral("Не указано наименование рубрики!"), this);
            return;
        }
        ForumCalls::AddRubric(name);
        done(mrYes);
        return;
    case 1:
        if (name.isEmpty()) {
            ShowMessageBox(QStringLiteral("Не указано наименование темы!"), this);
            return;
        }
        if (noText) {
            ShowMessageBox(QStringLiteral("Отсутствует текст сообщения!"), this);
            return;
        }
        ForumCalls::AddTheme(ThemeId, name);
        // The theme exists whether its first message was stored or not.
        if (!StoreMessage())
            ShowMessageBox(QStringLiteral("Ошибка добавления сообщения!"), this);
        // Ends with mrYes even after a failed message: staying open would let a second "Готово"
        // add the theme again.
        done(mrYes);
        return;
    case 2:
    case 3:
        if (noText) {
            ShowMessageBox(QStringLiteral("Отсутствует текст сообщения!"), this);
            return;
        }
        // The call comes before StoreMessage. A new message needs its theme alone, an edited one
        // its own id as well.
        if (NType == 2)
            ForumCalls::NewMessage(ThemeId);
        else
            ForumCalls::Message(MessId, ThemeId);
        // Unlike the new theme, a failure here keeps the dialog open, so the typed text can be
        // sent again.
        if (!StoreMessage()) {
            ShowMessageBox(QStringLiteral("Ошибка добавления сообщения!"), this);
            return;
        }
        done(mrYes);
        return;
    // NType 4; ThemeId and MessId both go into the call.
    default:
        if (name.isEmpty()) {
            ShowMessageBox(QStringLiteral("Не указано наименование!"), this);
            return;
        }
        ForumCalls::Rename(ThemeId, MessId, name);
        done(mrYes);
        return;
    }
}
