#pragma once

// A date typed into a text field as the user types it, in the locale's short pattern with the
// year in full (ParseTypedDate), or picked from a calendar that the field's button, Alt+Down or
// F4 opens. The field holds what is typed until it is read: nothing fills a part in by itself,
// a separator typed is just a separator, and the wheel changes nothing. An empty text is no
// date.

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

class TDateField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateField(QWidget* parent = nullptr);

    // Shows the date in the field's pattern; an invalid date empties the field.
    void SetDate(const QDate& date);
    // The typed date, invalid for an empty text; false when the text is no date.
    bool TypedDate(QDate& out) const;

    // The calendar under the field, on the typed date's month (today's for an empty or unreadable
    // text); a date clicked or chosen with Enter goes into the field.
    void OpenCalendar();
    bool CalendarOpen() const;
    QCalendarWidget* Calendar() const { return fCalendar; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QCalendarWidget* fCalendar = nullptr;
};
