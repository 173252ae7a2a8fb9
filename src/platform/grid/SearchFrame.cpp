/*
 * Builds the search strip and decides whether a cell's text fits what the user typed. The frame
 * holds the text and the two choices but does no searching: button clicks and Enter go to virtual
 * handlers, which a derived class must supply. Such a class walks its own cells and can pass each
 * text to Matches, which reads the controls afresh on every call, so a changed choice counts from
 * the next cell tested.
 */
#include "platform/grid/SearchFrame.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

bool SearchTextMatches(const QString& cellText, const QString& searchText, bool sensitive, bool whole)
{
    QString cell = cellText, text = searchText;
    // Both sides are converted, so "straße" and "STRASSE" match when case is ignored.
    if (!sensitive) {
        const QLocale locale;
        cell = locale.toUpper(cell);
        text = locale.toUpper(text);
    }
    // An empty search text is contained in every cell, but with `whole` it equals only an empty
    // one.
    return whole ? cell == text : cell.contains(text);
}

TSearchFrame::TSearchFrame(const QString& panelName, QWidget* parent) : QFrame(parent)
{
    setFixedHeight(28);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel = new QFrame(this);
    Panel->setObjectName(panelName);
    // Without this a child widget leaves its background unpainted and the grey set below would not
    // show.
    Panel->setAutoFillBackground(true);
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Window, QColor(200, 200, 200));
    Panel->setPalette(pal);
    outer->addWidget(Panel);
    auto* lay = new QHBoxLayout(Panel);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);

    auto flat = [this](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        auto* b = new QToolButton(Panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        // A click leaves the keyboard focus where it was, so typing in the search text can go on.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setToolTip(QStringLiteral("Область ввода искомого текста"));
    SearchEdit->installEventFilter(this);
    SearchDownBtn =
        flat("SearchDownBtn", QStyle::SP_ArrowDown, QStringLiteral("Поиск вниз по таблице от текущей строки"));
    SearchUpBtn = flat("SearchUpBtn", QStyle::SP_ArrowUp, QStringLiteral("Поиск вверх по таблице от текущей строки"));
    HomeBtn = flat("HomeBtn", QStyle::SP_ArrowBack, QStringLiteral("Вернуться к началу таблицы"));
    SensetiveCB = new QCheckBox(QStringLiteral("Регистр"), Panel);
    SensetiveCB->setObjectName(QStringLiteral("SensetiveCB"));
    SensetiveCB->setToolTip(QStringLiteral("Поиск с учетом регистра"));
    WholeCB = new QCheckBox(QStringLiteral("Целиком"), Panel);
    WholeCB->setObjectName(QStringLiteral("WholeCB"));
    WholeCB->setToolTip(QStringLiteral("Искать текст целиком"));
    CloseSBtn = flat("CloseSBtn", QStyle::SP_TitleBarCloseButton, QStringLiteral("Закрыть панель поиска"));

    lay->addWidget(SearchEdit, 1);
    lay->addWidget(SearchDownBtn);
    lay->addWidget(SearchUpBtn);
    lay->addWidget(HomeBtn);
    lay->addWidget(SensetiveCB);
    lay->addWidget(WholeCB);
    lay->addStretch();
    lay->addWidget(CloseSBtn);
    setTabOrder(SearchEdit, SensetiveCB);
    setTabOrder(SensetiveCB, WholeCB);

    // The lambdas make the virtual calls at click time, when the derived object exists; the
    // handlers are pure virtual and must not be called from this constructor.
    connect(SearchDownBtn, &QToolButton::clicked, this, [this] { SearchDownBtnClick(); });
    connect(SearchUpBtn, &QToolButton::clicked, this, [this] { SearchUpBtnClick(); });
    connect(HomeBtn, &QToolButton::clicked, this, [this] { HomeBtnClick(); });
    connect(CloseSBtn, &QToolButton::clicked, this, [this] { CloseSBtnClick(); });
}

void TSearchFrame::Show()
{
    // Comes before setFocus, since a hidden widget can't take the keyboard focus at once.
    setVisible(true);
    SearchEdit->setFocus();
}

bool TSearchFrame::Matches(const QString& cellText) const
{
    return SearchTextMatches(cellText, SearchEdit->text(), SensetiveCB->isChecked(), WholeCB->isChecked());
}

bool TSearchFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SearchEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key, Enter the keypad's. Returning true stops the key here, so
        // neither the edit nor a surrounding dialog acts on it too.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SearchDownBtnClick();
            return true;
        }
        if (key == Qt::Key_Escape) {
            hide();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
