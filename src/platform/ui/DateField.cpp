#include "platform/ui/DateField.h"

#include "platform/core/LocaleDate.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>

TDateField::TDateField(QWidget* parent) : QLineEdit(parent)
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
    return ParseTypedDate(text(), out);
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
            SetDate(d);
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
    fCalendar->move(mapToGlobal(QPoint(0, height())));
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
