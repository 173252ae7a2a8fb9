/*
 * Gathers the small helpers the heat-loss windows share: placing a window, locking a box, turning
 * typed text into numbers and numbers into text, filling month and year lists, and closing or
 * saving dialogs. The functions keep no state of their own; units and their decimals are read from
 * the global ParamSet at the moment of the call. MakeMonthYearLists has to run before SelectToday,
 * which relies on January being entry 0.
 */
#include "losses/LossesUi.h"

#include "platform/bind/FieldBinder.h"
#include "platform/core/Color.h"
#include "platform/core/LocaleNumber.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "shell/WaitForm.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QPushButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QWidget>

// Screen geometry is in desktop coordinates, so the monitor's left and top edges are added. On a
// monitor that starts at 1920 and is 1920 wide, a window 1180 wide goes to 1920 + 740 / 2 = 2290.
// The current size is used, so resize the window before calling this.
void CentreOnMonitor(QWidget* w, int monitor)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (monitor < 0 || monitor >= screens.size())
        return;
    const QRect m = screens[monitor]->geometry();
    w->move(m.left() + (m.width() - w->width()) / 2, m.top() + (m.height() - w->height()) / 2);
}

// Line edits and plain text boxes become read-only, so their text can still be selected and
// copied; other widgets are disabled instead. The grey is 0xEBEBEB, equal in all three channels,
// so the byte order of TColor does not matter.
void SetBoxReadOnly(QWidget* w, bool readOnly)
{
    constexpr TColor kReadOnlyGrey = 15461355;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(readOnly);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setReadOnly(readOnly);
    else
        w->setEnabled(!readOnly);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, readOnly ? ColorToQColor(kReadOnlyGrey) : QColor(Qt::white));
    w->setPalette(p);
}

// On failure out keeps the caller's value, so a default set beforehand survives. Blank text is
// refused before the parser sees it.
bool ReadBoxNumber(const QString& text, double& out)
{
    QVariant v;
    if (text.trimmed().isEmpty() || !TFieldBinder::ParseNumber(text, v))
        return false;
    out = v.toDouble();
    return true;
}

namespace {

// The locale's decimal separator without thousands separators, as "%.2f" writes.
QString Fixed(double v, int decimals)
{
    // The flag is added to the locale's other number options. With a comma locale, 1234.5 at two
    // decimals becomes 1234,50.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', decimals);
}

} // namespace

QString Fixed1(double v)
{
    return Fixed(v, 1);
}

QString Fixed2(double v)
{
    return Fixed(v, 2);
}

QString Plain(double v)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Fifteen significant digits drop the binary tail of a double: 0.1 + 0.2 comes out as 0.3,
    // with the locale's separator.
    return locale.toString(v, 'g', 15);
}

QString Grouped2(double v)
{
    QLocale locale;
    // Clears the flag explicitly, so the groups appear even if the application's default locale
    // omits them.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', 2);
}

namespace {
QLocale PlainLocale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}
} // namespace

QString FixedN(double v, int digits)
{
    return PlainLocale().toString(v, 'f', digits);
}

QString RoundedNum(double v)
{
    return LocaleRounded(v);
}

void MakeMonthYearLists(QWidget* parent, QComboBox*& month, QComboBox*& year)
{
    static const char* const months[] = {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август",
        "сентябрь", "октябрь", "ноябрь", "декабрь"};
    constexpr int kFirstYear = 2005;
    month = new QComboBox(parent);
    month->setObjectName(QStringLiteral("MonthCB"));
    for (const char* m : months)
        month->addItem(QString::fromUtf8(m));
    year = new QComboBox(parent);
    year->setObjectName(QStringLiteral("YearCB"));
    // The list is fixed when the window is built: made in 2025, it runs from 2005 to 2026.
    for (int y = kFirstYear; y <= QDate::currentDate().year() + 1; ++y)
        year->addItem(QString::number(y));
}

void SelectToday(QComboBox* month, QComboBox* year)
{
    month->setCurrentIndex(QDate::currentDate().month() - 1);
    const int y = year->findText(QString::number(QDate::currentDate().year()));
    if (y >= 0)
        year->setCurrentIndex(y);
}

double HeatUnitFactor()
{
    // An index past the table falls back to the last entry, and so does a negative one, since it
    // becomes a huge size_t. HeatUnitCaption clamps in the same way, so both tables must stay
    // equally long and in the same order for factor and caption to agree.
    return EdIzmKoefs[std::min<size_t>(ParamSet.Tables.EdIzm, EdIzmKoefs.size() - 1)];
}

QString HeatUnitCaption()
{
    return EdIzmCaps[std::min<size_t>(ParamSet.Tables.EdIzm, EdIzmCaps.size() - 1)];
}

QString HeatLossText(double v)
{
    // The factor is applied before rounding, so the decimals count in the user's unit.
    return FixedN(v * HeatUnitFactor(), ParamSet.Tables.ZTeplPoteri);
}

bool ApplyRowFailed(TClientDataSet& ds)
{
    try {
        // A row still being edited must be posted first to be among the changes ApplyUpdates
        // sends. Standard exceptions end here as true, so callers handle a refusal and a thrown
        // error alike.
        if (ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert)
            ds.Post();
        return ds.ApplyUpdates(-1) > 0;
    } catch (const std::exception&) {
        return true;
    }
}

// Ctrl+Enter tolerates further modifiers, so the keypad's Enter works too; Esc tolerates the
// keypad flag alone. Plain Enter returns false and is left to the caller.
bool DialogKey(QKeyEvent* event, const std::function<void()>& ok, const std::function<void()>& cancel)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        ok();
        return true;
    }
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        cancel();
        return true;
    }
    return false;
}

void AddCancelOkRow(QBoxLayout* layout, QWidget* owner, QPushButton*& cancel, QPushButton*& ok)
{
    auto* row = new QHBoxLayout;
    cancel = new QPushButton(QStringLiteral("Отмена"), owner);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    ok = new QPushButton(QStringLiteral("Готово"), owner);
    ok->setObjectName(QStringLiteral("OkBtn"));
    // Push buttons in a QDialog are auto-default, which would let a plain Enter in a line edit
    // press one.
    for (QPushButton* b : {cancel, ok})
        b->setAutoDefault(false);
    row->addWidget(cancel);
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
}

void SaveSheetAs(QWidget* owner, QWidget* frame, const std::function<void(TSheetWriter&)>& write)
{
    frame->showMinimized();
    // The window comes back on every path: a refused or thrown write too.
    const auto restore = qScopeGuard([window = QPointer<QWidget>(frame)] {
        if (window)
            window->showNormal();
    });
    const QString chosen = GetSaveFileName(owner, QString(), QString(), QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (chosen.isEmpty())
        return;
    const TSheetTarget target = SheetTargetForName(chosen);
    bool saved = false;
    QString error;
    {
        // This block ends the wait window and destroys the writer before any message is shown, so
        // the error text is copied out first.
        TWaitScope wait;
        std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(target.Format);
        write(*sheet);
        saved = sheet->Save(target.FileName);
        error = sheet->Error();
    }
    // The restore guard runs when the function returns, so the frame is still minimised while this
    // message is open.
    if (!saved)
        ShowMessageBox(error, owner);
}

void AddFixCancelButtons(QDialog* dialog, QBoxLayout* layout, std::function<void()> fix)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("Готово"), dialog);
    ok->setObjectName(QStringLiteral("FixBtn"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The dialog is the context object of both connections, so they end when it is destroyed.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(fix));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(mrNo); });
}
