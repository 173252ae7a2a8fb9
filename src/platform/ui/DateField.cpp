#include "platform/ui/DateField.h"

#include "platform/core/LocaleDate.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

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
