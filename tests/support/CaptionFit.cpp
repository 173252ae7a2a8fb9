#include "CaptionFit.h"

#include "platform/core/Contrast.h"

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QChart>
#include <QChartView>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QToolButton>

#include <cmath>

namespace ui_test {

namespace {

QString Where(const QWidget& w)
{
    return QString::fromLatin1(w.metaObject()->className()) + QLatin1Char('/') + w.objectName();
}

QString Line(const QWidget& w, const QString& text, const QString& need)
{
    return QStringLiteral("%1 \"%2\": %3").arg(Where(w), text, need);
}

// A caption that shows the designer's break ("помеще- нии") as a hyphen and a blank inside a
// line: it was meant to break there, or to read as one word.
bool ShowsDesignedBreak(const QString& text)
{
    static const QRegularExpression designed(QStringLiteral("\\p{L}- \\p{Ll}"));
    return designed.match(text).hasMatch();
}

bool Shown(const QWidget& w, const QWidget& window)
{
    return &w == &window || w.isVisibleTo(&window);
}

// A cell's text that is a number or a date: digits with signs, separators (a date's and a
// time's too: "28.12.2026", "12/28/26 10:30"), blanks, a unit mark.
bool IsNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?[\\d\\s\\x{00A0}.,/:]*\\d[\\d\\s\\x{00A0}.,/:]*\\*?\\s*$"));
    return number.match(text).hasMatch();
}

// The visible cells of an item view, by the callback.
template <class F> void VisibleCells(QAbstractItemView& view, F&& f)
{
    QAbstractItemModel* m = view.model();
    if (!m)
        return;
    const QRect area = view.viewport()->rect();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            for (int c = 0; c < m->columnCount(parent); ++c) {
                const QModelIndex i = m->index(r, c, parent);
                const QRect rect = view.visualRect(i);
                if (rect.isEmpty() || !rect.intersects(area))
                    continue;
                f(i, rect);
            }
            const QModelIndex first = m->index(r, 0, parent);
            if (m->hasChildren(first) && view.visualRect(first).isValid())
                walk(first);
        }
    };
    walk(QModelIndex());
}

void Header(QHeaderView& h, QStringList& out, bool cut)
{
    QAbstractItemModel* m = h.model();
    if (!m || !h.isVisible() || h.height() == 0)
        return;
    // A column shown without a caption between captioned ones is a column that was meant to be
    // hidden (an id): its band stands empty in the header.
    int lastNamed = -1;
    for (int s = 0; s < h.count(); ++s)
        if (!h.isSectionHidden(s) && h.sectionSize(s) > 0 &&
            !m->headerData(s, h.orientation(), Qt::DisplayRole).toString().isEmpty())
            lastNamed = s;
    bool named = false;
    for (int s = 0; s < h.count(); ++s) {
        if (h.isSectionHidden(s) || h.sectionSize(s) == 0)
            continue;
        const QString text = m->headerData(s, h.orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            if (cut && named && s < lastNamed && h.orientation() == Qt::Horizontal)
                out << Line(h, QString(), QStringLiteral("section %1 shown without a caption").arg(s));
            continue;
        }
        named = true;
        if (!cut) {
            out << text;
            continue;
        }
        if (ShowsDesignedBreak(text))
            out << Line(h, text, QStringLiteral("section %1 shows its designed break").arg(s));
        // A header that fits its captions itself notes them through the recorder.
        if (h.property("vdPaintsOwnText").toBool())
            continue;
        QStyleOptionHeader o;
        o.initFrom(&h);
        o.rect = h.orientation() == Qt::Horizontal ? QRect(0, 0, h.sectionSize(s), h.height())
                                                   : QRect(0, 0, h.width(), h.sectionSize(s));
        o.section = s;
        o.text = text;
        const QVariant a = m->headerData(s, h.orientation(), Qt::TextAlignmentRole);
        o.textAlignment = a.isValid() ? Qt::Alignment(a.toInt()) : h.defaultAlignment();
        QRect room = h.style()->subElementRect(QStyle::SE_HeaderLabel, &o, &h);
        // The sections of the chosen rows (or columns) are written in bold where the header marks them.
        QFont font = h.font();
        if (h.highlightSections() && h.selectionModel() &&
            (h.orientation() == Qt::Horizontal ? h.selectionModel()->columnIntersectsSelection(s, h.rootIndex())
                                               : h.selectionModel()->rowIntersectsSelection(s, h.rootIndex())))
            font.setBold(true);
        // A one-line caption is cut by its width; a pixel of its descent at the edge is not.
        if (!(o.textAlignment & Qt::TextWordWrap))
            room.setHeight(std::max(room.height(), QFontMetrics(font).height()));
        if (!TextFitsBox(text, font, room, int(o.textAlignment)))
            out << Line(h, text, QStringLiteral("section %1 of %2 x %3").arg(s).arg(room.width()).arg(room.height()));
    }
}

void Collect(QWidget& window, QStringList& out, bool cut)
{
    const auto look = [&](QWidget& w, const QString& text, int has, int needs) {
        if (text.isEmpty())
            return;
        if (!cut)
            out << text;
        else if (has < needs)
            out << Line(w, text, QStringLiteral("needs %1, has %2").arg(needs).arg(has));
        else if (ShowsDesignedBreak(text) && !out.contains(Line(w, text, QStringLiteral("shows its designed break"))))
            out << Line(w, text, QStringLiteral("shows its designed break"));
    };
    QList<QWidget*> all = window.findChildren<QWidget*>();
    all.prepend(&window);
    for (QWidget* w : std::as_const(all)) {
        if (!Shown(*w, window))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->textFormat() == Qt::RichText || Qt::mightBeRichText(l->text()))
                continue;
            if (l->wordWrap()) {
                look(*l, l->text(), l->height(), l->heightForWidth(l->width()));
                // A word wider than the label is cut at its sides, however many lines it has.
                // (Measured as the label lays its text out, to a fraction of a pixel; half a pixel is no cut.)
                const QRect room = l->contentsRect().adjusted(l->margin(), 0, -l->margin(), 0);
                const qreal wide = QFontMetricsF(l->font())
                                       .boundingRect(QRectF(0, 0, room.width(), 100000),
                                           int(l->alignment() & Qt::AlignHorizontal_Mask) | Qt::TextWordWrap, l->text())
                                       .width();
                look(*l, l->text(), room.width(), int(std::ceil(wide - 0.5)));
            } else {
                look(*l, l->text(), l->width(), l->minimumSizeHint().width());
                // A line lower than its font shows only part of its letters.
                if (l->width() >= l->minimumSizeHint().width())
                    look(*l, l->text(), l->height(), l->fontMetrics().height());
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            auto* tool = qobject_cast<QToolButton*>(b);
            if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue; // a glyph; its caption is its hint
            if (auto* push = qobject_cast<QPushButton*>(b)) {
                // The style's least width of a push button is no room its caption needs.
                const int frame = 2 * push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
                const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
                const QString shown = QString(push->text()).remove(QLatin1Char('&'));
                const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
                look(*b, b->text(), b->width(), push->fontMetrics().horizontalAdvance(shown) + frame + margin + icon);
            } else {
                look(*b, b->text(), b->width(), b->minimumSizeHint().width());
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            look(*g, g->title(), g->width(), g->fontMetrics().horizontalAdvance(g->title()) + 16);
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            // A bar too narrow for its tabs scrolls them: those past its arrows are cut.
            int room = t->width();
            for (auto* arrow : t->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
                if (arrow->isVisibleTo(t))
                    room = std::min(room, arrow->x());
            for (int i = 0; i < t->count(); ++i) {
                if (!t->isTabVisible(i))
                    continue;
                const QRect r = t->tabRect(i);
                look(*t, t->tabText(i), r.width(), t->fontMetrics().horizontalAdvance(t->tabText(i)));
                if (t->shape() == QTabBar::RoundedNorth || t->shape() == QTabBar::RoundedSouth)
                    look(*t, t->tabText(i), std::min(r.right() + 1, room) - std::max(r.left(), 0), r.width());
            }
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            Header(*h, out, cut);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (!cut && e->echoMode() == QLineEdit::Normal)
                out << e->text();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (!cut && !c->isEditable())
                out << c->currentText();
        } else if (auto* chart = qobject_cast<QChartView*>(w)) {
            // Qt Charts lays out and paints its axes' labels and titles and its legend itself,
            // as text items of its scene; labels with no room are cut short ("12…").
            if (!chart->chart() || !chart->scene())
                continue;
            for (const QAbstractAxis* a : chart->chart()->axes())
                if (cut && a->isVisible() && a->labelsVisible() && a->labelsTruncated())
                    out << Line(*w, a->titleText(), QStringLiteral("the axis' labels are cut short"));
            QList<const QGraphicsTextItem*> texts;
            for (const QGraphicsItem* item : chart->scene()->items())
                if (const auto* t = dynamic_cast<const QGraphicsTextItem*>(item);
                    t && t->isVisible() && !t->toPlainText().isEmpty())
                    texts << t;
            for (const QGraphicsTextItem* t : texts) {
                const QString text = t->toPlainText();
                if (!cut) {
                    out << text;
                    continue;
                }
                // Qt Charts cuts a legend's or a title's text with no room short with dots.
                if (text.endsWith(QLatin1String("...")) || text.endsWith(QChar(0x2026)))
                    out << Line(*w, text, QStringLiteral("cut short"));
                const QRectF letters = t->sceneBoundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
                for (const QGraphicsTextItem* o : texts) {
                    if (o->toPlainText() == text && o->sceneBoundingRect() == t->sceneBoundingRect())
                        continue; // the same text laid twice in one place (Qt Charts keeps such)
                    const QRectF both = letters.intersected(o->sceneBoundingRect().adjusted(0.5, 0.5, -0.5, -0.5));
                    if (o > t && both.width() > 1 && both.height() > 1)
                        out << Line(*w, text, QStringLiteral("covers \"%1\"").arg(o->toPlainText()));
                }
            }
        }
        if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
            // A view whose delegate paints its own numbers notes them through the recorder.
            const bool own = v->property("vdPaintsOwnText").toBool();
            const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
            VisibleCells(*v, [&](const QModelIndex& i, const QRect& rect) {
                const QString text = i.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    return;
                if (!cut) {
                    out << text;
                    return;
                }
                if (own || !IsNumber(text))
                    return;
                const QVariant f = i.data(Qt::FontRole);
                const QFontMetrics fm(f.canConvert<QFont>() ? f.value<QFont>() : v->font());
                const int needs = fm.horizontalAdvance(text) + margin;
                if (needs > rect.width())
                    out << Line(*v, text, QStringLiteral("needs %1, has %2").arg(needs).arg(rect.width()));
            });
        }
    }
}

// A painted text whose letters do not stand out from the ground the painter filled under them.
QString Unreadable(const TPaintedText& t)
{
    if (!t.Pen.isValid() || !t.Ground.isValid())
        return QString();
    const double ratio = ContrastRatio(QColorToColor(t.Pen), QColorToColor(t.Ground));
    if (ratio >= kReadableContrast)
        return QString();
    return QStringLiteral("%1 \"%2\": %3 on %4 reads at a contrast of %5")
        .arg(QString::fromLatin1(t.Painter), t.Text, t.Pen.name(), t.Ground.name())
        .arg(ratio, 0, 'f', 1);
}

// A date that the painter made smaller than its font to fit a narrow column: it is read whole
// only with a magnifier.
QString ShrunkDate(const TPaintedText& t)
{
    static const QRegularExpression date(QStringLiteral("\\d{1,2}[./]\\d{1,2}[./]\\d{2,4}"));
    if (t.MeantSize <= 0 || t.Font.pointSizeF() >= t.MeantSize || !date.match(t.Text).hasMatch())
        return QString();
    return QStringLiteral("%1 \"%2\": a date drawn at %3 pt in a column of %4 pt")
        .arg(QString::fromLatin1(t.Painter), t.Text)
        .arg(t.Font.pointSizeF())
        .arg(t.MeantSize);
}

} // namespace

TPaintedTexts::TPaintedTexts()
{
    fPrevious = SetPaintedTextHook([this](const TPaintedText& t) { fTexts.append(t); });
}

TPaintedTexts::~TPaintedTexts()
{
    SetPaintedTextHook(fPrevious);
}

QStringList TPaintedTexts::Cut(const char* painter) const
{
    QStringList out;
    const auto add = [&](const QString& line) {
        if (!out.contains(line))
            out << line;
    };
    const auto mine = [&](const TPaintedText& t) { return !painter || qstrcmp(painter, t.Painter) == 0; };
    const auto where = [](const QRectF& r) {
        return QStringLiteral("%1,%2 %3 x %4")
            .arg(r.left(), 0, 'f', 0)
            .arg(r.top(), 0, 'f', 0)
            .arg(r.width(), 0, 'f', 0)
            .arg(r.height(), 0, 'f', 0);
    };
    for (const TPaintedText& t : fTexts) {
        if (!mine(t))
            continue;
        if (!TextFitsBox(t.Text, t.Font, t.Box, t.Flags))
            add(QStringLiteral("%1 \"%2\": box %3 x %4")
                    .arg(QString::fromLatin1(t.Painter), t.Text)
                    .arg(t.Box.width(), 0, 'f', 0)
                    .arg(t.Box.height(), 0, 'f', 0));
        if (ShowsDesignedBreak(t.Text))
            add(QStringLiteral("%1 \"%2\": shows its designed break").arg(QString::fromLatin1(t.Painter), t.Text));
        if (const QString c = Unreadable(t); !c.isEmpty())
            add(c);
        if (const QString c = ShrunkDate(t); !c.isEmpty())
            add(c);
        // A text drawn at a point: whole within what the device shows, and clear of the others.
        if (t.Covers.isEmpty() || t.Shows.isEmpty())
            continue;
        const QRectF letters = t.Covers.adjusted(0.5, 0.5, -0.5, -0.5);
        // (One wholly out of sight is scrolled away, not cut.)
        if (t.Shows.intersects(letters) && !t.Shows.contains(letters))
            add(QStringLiteral("%1 \"%2\": at %3 runs out of %4")
                    .arg(QString::fromLatin1(t.Painter), t.Text, where(t.Covers), where(t.Shows)));
        for (const TPaintedText& o : fTexts) {
            if (&o == &t || o.Device != t.Device || o.Covers.isEmpty() || !mine(o) || !t.Shows.intersects(letters) ||
                !o.Shows.intersects(o.Covers))
                continue;
            if (o.Text == t.Text && o.Covers == t.Covers)
                continue; // the same text painted again
            const QRectF both = letters.intersected(o.Covers.adjusted(0.5, 0.5, -0.5, -0.5));
            if (both.width() > 1 && both.height() > 1 && &t < &o)
                add(QStringLiteral("%1 \"%2\" at %3 and \"%4\" at %5 cover each other")
                        .arg(QString::fromLatin1(t.Painter), t.Text, where(t.Covers), o.Text, where(o.Covers)));
        }
    }
    return out;
}

QStringList TPaintedTexts::All(const char* painter) const
{
    QStringList out;
    for (const TPaintedText& t : fTexts)
        if ((!painter || qstrcmp(painter, t.Painter) == 0) && !out.contains(t.Text))
            out << t.Text;
    return out;
}

QStringList CutCaptions(QWidget& window)
{
    QStringList out;
    Collect(window, out, true);
    return out;
}

QStringList ShownTexts(QWidget& window)
{
    QStringList out;
    Collect(window, out, false);
    return out;
}

QStringList NumbersWithOtherSeparator(const QStringList& texts)
{
    const QChar sep = QLocale().decimalPoint().at(0);
    // A decimal number of the other separator: digits, the separator, digits, and no third part
    // (a date "17.12.2026" and a version "1.2.3" have one).
    const QString other = sep == QLatin1Char(',') ? QStringLiteral("\\.") : QStringLiteral(",");
    const QRegularExpression wrong(QStringLiteral("(?<![\\d.,])\\d+%1\\d+(?![\\d.,])").arg(other));
    QStringList out;
    for (const QString& t : texts)
        if (wrong.match(t).hasMatch() && !out.contains(t))
            out << t;
    return out;
}

QString EditTextCut(QLineEdit& edit)
{
    const QString text = edit.text();
    if (text.isEmpty())
        return QString();
    const int pos = edit.cursorPosition();
    edit.end(false);
    // The edit scrolls its text as it paints, to keep the cursor in view.
    (void)edit.grab();
    const int right = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int left = right - edit.fontMetrics().horizontalAdvance(text);
    edit.setCursorPosition(pos);
    int room = edit.width();
    for (const QToolButton* b : edit.findChildren<QToolButton*>())
        if (b->isVisibleTo(&edit))
            room = std::min(room, b->x());
    if (left >= 0 && right <= room)
        return QString();
    return QStringLiteral("%1 \"%2\": drawn from %3 to %4 in %5 x %6, room to %7")
        .arg(Where(edit), text)
        .arg(left)
        .arg(right)
        .arg(edit.width())
        .arg(edit.height())
        .arg(room);
}

QStringList RawNumbers(const QStringList& texts)
{
    static const QRegularExpression exponent(
        QStringLiteral("(?<![\\p{L}\\d])\\d+(?:[.,]\\d+)?e[-+]?\\d+(?![\\p{L}\\d])"));
    static const QRegularExpression number(QStringLiteral("(?<![\\d.,])\\d+[.,]\\d+(?![\\d.,])"));
    QStringList out;
    for (const QString& t : texts) {
        bool raw = exponent.match(t).hasMatch();
        for (auto it = number.globalMatch(t); !raw && it.hasNext();) {
            QString digits = it.next().captured();
            digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
            while (digits.startsWith(QLatin1Char('0')))
                digits.remove(0, 1);
            raw = digits.size() >= 12;
        }
        if (raw && !out.contains(QStringLiteral("\"%1\": a raw number").arg(t)))
            out << QStringLiteral("\"%1\": a raw number").arg(t);
    }
    return out;
}

} // namespace ui_test
