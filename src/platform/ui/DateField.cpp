#include "platform/ui/DateField.h"

#include "platform/core/LocaleDate.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

TDateField::TDateField(QWidget* parent, bool withTime) : QLineEdit(parent), fWithTime(withTime)
{
    QAction* open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    open->setObjectName(QStringLiteral("CalendarAction"));
    open->setToolTip(QStringLiteral("Календарь"));
    connect(open, &QAction::triggered, this, &TDateField::OpenCalendar);
}

void TDateField::SetDate(const QDate& date)
{
    setText(TypedDateText(date));
}

bool TDateField::TypedDate(QDate& out) const
{
    if (!fWithTime)
        return ParseTypedDate(text(), out);
    QDateTime at;
    const bool ok = ParseTypedDateTime(text(), at);
    out = at.date();
    return ok;
}

void TDateField::SetDateTime(const QDateTime& at)
{
    setText(fWithTime ? TypedDateTimeText(at) : TypedDateText(at.date()));
}

bool TDateField::TypedDateTime(QDateTime& out) const
{
    if (fWithTime)
        return ParseTypedDateTime(text(), out);
    QDate d;
    const bool ok = ParseTypedDate(text(), d);
    out = d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    return ok;
}

QString TDateField::RefusalText(const QString& caption) const
{
    const QDateTime example(QDate(2015, 3, 14), QTime(10, 30));
    if (fWithTime)
        return QStringLiteral("«%1»: «%2» не является датой и временем. Введите их в виде %3.")
            .arg(caption, text().trimmed(), TypedDateTimeText(example));
    return QStringLiteral("«%1»: «%2» не является датой. Введите её в виде %3.")
        .arg(caption, text().trimmed(), TypedDateText(example.date()));
}

void TDateField::OpenCalendar()
{
    if (!fCalendar) {
        // A pop-up child of the field: the focus it takes stays inside the field, so an editor
        // laid over a cell is not ended by it.
        fCalendar = new QCalendarWidget(this);
        fCalendar->setWindowFlags(Qt::Popup);
        fCalendar->setObjectName(QStringLiteral("DateFieldCalendar"));
        const auto pick = [this](const QDate& d) {
            if (fWithTime) {
                // The day changes, the typed time stays (the start of the day when none is read).
                QDateTime was;
                TypedDateTime(was);
                SetDateTime(QDateTime(d, was.isValid() ? was.time() : QTime(0, 0)));
            } else {
                SetDate(d);
            }
            fCalendar->hide();
            setFocus();
            selectAll();
        };
        connect(fCalendar, &QCalendarWidget::clicked, this, pick);
        connect(fCalendar, &QCalendarWidget::activated, this, pick);
    }
    QDate d;
    if (!TypedDate(d) || !d.isValid())
        d = QDate::currentDate();
    fCalendar->setSelectedDate(d);
    fCalendar->setCurrentPage(d.year(), d.month());
    fCalendar->adjustSize();
    // Under the field, or above it where the screen ends below; never past its sides.
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (at.y() + fCalendar->height() > screen.bottom() + 1)
        at.setY(mapToGlobal(QPoint(0, 0)).y() - fCalendar->height());
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - fCalendar->width())));
    at.setY(std::max(at.y(), screen.top()));
    fCalendar->move(at);
    fCalendar->show();
    fCalendar->setFocus();
}

bool TDateField::CalendarOpen() const
{
    return fCalendar && fCalendar->isVisible();
}

int TDateField::WholeWidth() const
{
    const QString format = fWithTime ? TypedDateFormat() + QLatin1Char(' ') + TypedTimeFormat() : TypedDateFormat();
    const int text = WidestDateText(fontMetrics(), format);
    // The room the field gives its text at its present width, as QLineEdit lays it out: the
    // style's contents, less the text margins, the calendar button's place and the line's own
    // two pixels a side; what the width needs beyond that stays the same at any width.
    QStyleOptionFrame o;
    initStyleOption(&o);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &o, this);
    const int icon = style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, this);
    const int iconMargin = style()->pixelMetric(QStyle::PM_LineEditIconMargin, nullptr, this);
    int buttons = 0;
    for (const QAction* a : actions())
        buttons += a->isVisible() ? 1 : 0;
    const QMargins m = textMargins();
    const int room = contents.width() - m.left() - m.right() - buttons * (icon + 6 + iconMargin) - 2 * 2;
    // One pixel more for the cursor after the last character.
    return width() - room + text + 1;
}

void TDateField::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && e->modifiers() == Qt::AltModifier)) {
        OpenCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

TDateField* MomentField(QWidget* parent, const char* name, const QString& caption, const QDateTime& at)
{
    auto* field = new TDateField(parent, true);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(caption);
    field->SetDateTime(at);
    return field;
}

bool AllDatesTyped(const QList<TDateField*>& fields, QWidget* parent)
{
    for (TDateField* field : fields) {
        QDateTime at;
        if (field->TypedDateTime(at) && at.isValid())
            continue;
        ShowMessageBox(field->RefusalText(field->accessibleName()), parent);
        field->setFocus();
        field->selectAll();
        return false;
    }
    return true;
}

int WidestDateText(const QFontMetrics& fm, const QString& format, const QLocale& locale)
{
    QChar widest = QLatin1Char('0');
    for (char16_t d = u'0'; d <= u'9'; ++d)
        if (fm.horizontalAdvance(QChar(d)) > fm.horizontalAdvance(widest))
            widest = QChar(d);
    int width = 0;
    for (int month = 1; month <= 12; ++month) {
        // An afternoon hour: a pattern of the twelve-hour clock writes its wider mark.
        QString text = locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 58, 58)), format);
        for (QChar& c : text)
            if (c.isDigit())
                c = widest;
        width = std::max(width, fm.horizontalAdvance(text));
    }
    return width;
}

int DateCellWidth(const QAbstractItemView& view)
{
    const QLocale locale;
    const QFontMetrics fm(view.font());
    const int text = std::max(WidestDateText(fm, locale.dateFormat(QLocale::ShortFormat), locale),
        WidestDateText(fm, TypedDateFormat(locale), locale));
    return CellWidthForText(view, text);
}

int CellWidthForText(const QAbstractItemView& view, int textWidth)
{
    // The item delegate's margin on either side of a cell's text.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return textWidth + 2 * margin + 1;
}

QRect DateEditorRect(const TDateField& editor, const QRect& cell, const QWidget& view)
{
    const int whole = editor.WholeWidth();
    if (cell.width() >= whole)
        return cell;
    QRect r = cell;
    r.setWidth(whole);
    if (r.right() > view.width() - 1)
        r.moveRight(std::max(cell.right(), view.width() - 1));
    if (r.left() < 0)
        r.moveLeft(0);
    return r;
}
