#pragma once

// A date typed into a text field as the user types it, in the locale's short pattern with the
// year in full (ParseTypedDate), or picked from a calendar that the field's button, Alt+Down or
// F4 opens. The field holds what is typed until it is read: nothing fills a part in by itself,
// a separator typed is just a separator, and the wheel changes nothing. An empty text is no
// date. A field made with its time takes a date and a time after it (ParseTypedDateTime); its
// calendar changes the date and keeps the typed time.

#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QList>
#include <QLocale>

class QAbstractItemView;
class QCalendarWidget;
class QFontMetrics;

class TDateField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateField(QWidget* parent = nullptr, bool withTime = false);

    // Shows the date in the field's pattern; an invalid date empties the field.
    void SetDate(const QDate& date);
    // The typed date, invalid for an empty text; false when the text is no date.
    bool TypedDate(QDate& out) const;
    // With its time: shows the moment in the field's pattern; an invalid one empties the field.
    void SetDateTime(const QDateTime& at);
    // The typed date and time, invalid for an empty text; false when the text is none.
    bool TypedDateTime(QDateTime& out) const;
    bool WithTime() const { return fWithTime; }
    // The message that refuses the field's text, naming the field by its caption and showing
    // what it takes by an example in its pattern ("14.03.2015 10:30").
    QString RefusalText(const QString& caption) const;

    // The calendar under the field, on the typed date's month (today's for an empty or unreadable
    // text); a date clicked or chosen with Enter goes into the field.
    void OpenCalendar();
    bool CalendarOpen() const;
    QCalendarWidget* Calendar() const { return fCalendar; }

    // The width at which the field shows the widest text of its pattern whole beside its
    // calendar button: an editor laid over a narrower cell takes this width while it is open.
    int WholeWidth() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QCalendarWidget* fCalendar = nullptr;
    bool fWithTime = false;
};

// The width of the widest text a date (and time) pattern writes in a font: every month (a
// pattern may name it), each digit as wide as the font's widest.
int WidestDateText(const QFontMetrics& fm, const QString& format, const QLocale& locale = QLocale());
// The width of a cell of the view that shows any date whole, in the locale's short pattern as
// the view's cells write it and with the year in full as its editor does.
int DateCellWidth(const QAbstractItemView& view);
// The width of a cell of the view whose text is that wide: the item delegate's margins added.
int CellWidthForText(const QAbstractItemView& view, int textWidth);
// The cell's rectangle widened to the right (to the left where the view ends first) to the
// editor's whole width.
QRect DateEditorRect(const TDateField& editor, const QRect& cell, const QWidget& view);

// Whether every field holds a date (and time) as typed, an empty one refused too; otherwise the
// first that does not is named by its accessible name in a message over parent, and gets the
// focus with its text selected.
bool AllDatesTyped(const QList<TDateField*>& fields, QWidget* parent);

// A field of a date and its time, found by its object name and named in refusals by its caption,
// holding the moment at.
TDateField* MomentField(QWidget* parent, const char* name, const QString& caption, const QDateTime& at);
