/*
 * Converts between RTF bytes and a QTextDocument, with the Windows-1251 mapping both directions
 * need. Reading is one pass over the bytes: braces push and pop a formatting state, control words
 * change the state on top, and characters gather in a buffer that is inserted with the format in
 * force when it is flushed. So a flush has to come before a change of character format or of
 * group. Writing goes the other way round: the body is built first, collecting fonts and colours,
 * and the header with their tables is put in front at the end.
 */
#include "platform/report/RichText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <array>

namespace {

// Bounds on what a text from elsewhere may make us keep.
constexpr int kMaxDepth = 64;
constexpr int kMaxTableEntries = 1024;
constexpr int kMinPoints = 1;
constexpr int kMaxPoints = 1000;
constexpr int kDefaultHalfPoints = 16; // 8 pt

// Windows-1251 above 0x7F (0x80..0xBF; 0xC0..0xFF are А..я).
constexpr std::array<ushort, 64> kHigh = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC,
    0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4,
    0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406,
    0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Characters a message's text may hold: no control characters but the tab, nothing that the
// document would take for its own structure.
bool Accepted(QChar ch)
{
    // U+FDD0 and U+FDD1 mark the start and end of a frame inside a QTextDocument, and a paragraph
    // separator would split the block. A line separator passes, as it stays within its paragraph.
    const ushort u = ch.unicode();
    if (u < 0x20)
        return u == '\t';
    return u != QChar::ParagraphSeparator && u != QChar::ObjectReplacementCharacter && u != 0xFDD0 && u != 0xFDD1;
}

// What an RTF group scopes. An opening brace copies the state and a closing one drops the copy, so
// a change lasts until the end of its group; EndGroup makes an exception for the alignment.
struct TState
{
    QTextCharFormat Char;
    Qt::Alignment Align = Qt::AlignLeft;
    int UcSkip = 1;
    enum TDest { Text, FontTable, ColorTable, Skip } Dest = Text;
};

class TRtfReader
{
public:
    TRtfReader(const QByteArray& in, QTextDocument& doc) : fIn(in), fCursor(&doc) {}

    void Run()
    {
        TState base;
        base.Char.setFontPointSize(kDefaultHalfPoints / 2.0);
        // The state below all groups. EndGroup leaves it in place, so S() has an element to return
        // even after surplus closing braces.
        fStack.append(base);
        fCursor.movePosition(QTextCursor::Start);
        ApplyBlock();
        while (fPos < fIn.size()) {
            const char c = fIn[fPos];
            if (c == '{') {
                ++fPos;
                // The text so far belongs to the outer group and has to go in before the new state
                // covers it.
                Flush();
                // The base state counts too, so 63 groups can be open at once; a 64th is skipped
                // whole, its closing brace included, and the stack stays balanced.
                if (fStack.size() >= kMaxDepth) {
                    SkipGroup();
                    continue;
                }
                fStack.append(fStack.last());
            } else if (c == '}') {
                ++fPos;
                // Before the pop, while the closing group's format is still on top.
                Flush();
                EndGroup();
            } else if (c == '\\') {
                ++fPos;
                ControlWord();
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks in RTF only wrap the source; paragraphs come from control words.
                ++fPos;
            } else {
                ++fPos;
                Char(Cp1251Char(static_cast<unsigned char>(c)));
            }
        }
        Flush();
    }

private:
    TState& S() { return fStack.last(); }

    void EndGroup()
    {
        if (fStack.size() <= 1)
            return;
        const TState closed = fStack.takeLast();
        // Leaving the font table itself, not one of the entry groups inside it: a name without its
        // closing semicolon is dropped.
        if (closed.Dest == TState::FontTable && fStack.last().Dest != TState::FontTable)
            fFontName.clear();
        // The paragraph's alignment holds until the next \pard or paragraph.
        if (closed.Dest == TState::Text && fStack.last().Dest == TState::Text && closed.Align != S().Align) {
            S().Align = closed.Align;
            ApplyBlock();
        }
    }

    // Skips the rest of the group just opened, however deep.
    void SkipGroup()
    {
        // Starts at 1 for the brace already consumed. The character after a backslash is passed
        // over unseen, so an escaped brace does not change the depth.
        int depth = 1;
        while (fPos < fIn.size() && depth > 0) {
            const char c = fIn[fPos++];
            if (c == '\\')
                ++fPos;
            else if (c == '{')
                ++depth;
            else if (c == '}')
                --depth;
        }
    }

    void Char(QChar ch)
    {
        switch (S().Dest) {
        case TState::Text:
            if (fPendingSkip > 0) {
                --fPendingSkip;
                return;
            }
            if (Accepted(ch))
                fText += ch;
            break;
        case TState::FontTable:
            // A semicolon ends an entry: in {\f0\fnil Arial;} the \f word has set the index, the
            // letters have built the name, and the pair is stored here. Names are cut at 256
            // characters and the table at kMaxTableEntries.
            if (ch == u';') {
                if (fFontIndex >= 0 && fFonts.size() < kMaxTableEntries)
                    fFonts.append({fFontIndex, fFontName.trimmed()});
                fFontName.clear();
            } else if (fFontName.size() < 256) {
                fFontName += ch;
            }
            break;
        case TState::ColorTable:
            // Each semicolon ends an entry. One without components becomes an invalid colour,
            // which stands for the default: ";\red255;" gives an invalid entry 0 and red as entry
            // 1. The components start from 0 again for the next entry.
            if (ch == u';' && fColors.size() < kMaxTableEntries) {
                fColors.append(fColorSet ? QColor(fRed, fGreen, fBlue) : QColor());
                fRed = fGreen = fBlue = 0;
                fColorSet = false;
            }
            break;
        case TState::Skip:
            break;
        }
    }

    void Flush()
    {
        if (fText.isEmpty())
            return;
        // Uses the state on top at this moment, which is why callers flush before they touch it.
        fCursor.insertText(fText, S().Char);
        fText.clear();
    }

    void ApplyBlock()
    {
        QTextBlockFormat b = fCursor.blockFormat();
        b.setAlignment(S().Align);
        fCursor.setBlockFormat(b);
    }

    void ControlWord()
    {
        if (fPos >= fIn.size())
            return;
        const char c = fIn[fPos];
        // A control symbol is a single non-letter and, unlike a control word, takes no number and
        // no closing space.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++fPos;
            switch (c) {
            case '\'': {
                // A byte in hex in the document's code page.
                int v = 0;
                int digits = 0;
                // Two digits at most, so that text right after them is not swallowed: \'e0 gives
                // 0xE0, the letter U+0430. Without digits the value stays 0, a control character
                // that Accepted turns away.
                while (digits < 2 && fPos < fIn.size() && std::isxdigit(static_cast<unsigned char>(fIn[fPos]))) {
                    v = v * 16 + QByteArray(1, fIn[fPos]).toInt(nullptr, 16);
                    ++fPos;
                    ++digits;
                }
                Char(Cp1251Char(static_cast<unsigned char>(v)));
                break;
            }
            case '\\':
            case '{':
            case '}':
                Char(QLatin1Char(c));
                break;
            case '~':
                Char(QChar(0x00A0));
                break;
            case '*':
                // An optional destination this reader does not know.
                if (S().Dest == TState::Text || S().Dest == TState::Skip)
                    S().Dest = TState::Skip;
                break;
            case '\r':
            case '\n':
                // A backslash before a raw line break means \par. Of a CR LF pair the CR does this
                // and Run then ignores the LF.
                Word(QByteArrayLiteral("par"), false, 0);
                break;
            default:
                break;
            }
            return;
        }
        const qsizetype start = fPos;
        // Letters after the 32nd are not part of the word and are read as text.
        while (fPos < fIn.size() && fPos - start < 32 && std::isalpha(static_cast<unsigned char>(fIn[fPos])))
            ++fPos;
        const QByteArray word = fIn.mid(start, fPos - start);
        bool hasArg = false;
        long long arg = 0;
        bool negative = false;
        if (fPos < fIn.size() && fIn[fPos] == '-') {
            negative = true;
            ++fPos;
        }
        int digits = 0;
        while (fPos < fIn.size() && std::isdigit(static_cast<unsigned char>(fIn[fPos]))) {
            // Digits past the tenth are consumed but not added, which keeps arg from overflowing;
            // the clamp below then makes the cast to int exact.
            if (digits++ < 10)
                arg = arg * 10 + (fIn[fPos] - '0');
            hasArg = true;
            ++fPos;
        }
        if (negative)
            arg = -arg;
        // One space ends the word and belongs to it. A second one is text.
        if (fPos < fIn.size() && fIn[fPos] == ' ')
            ++fPos;
        Word(word, hasArg, static_cast<int>(std::clamp<long long>(arg, -100000, 100000)));
    }

    void Word(const QByteArray& w, bool hasArg, int arg)
    {
        // The reference stays valid because nothing called from here pushes or pops a state.
        TState& s = S();
        if (w == "fonttbl") {
            Flush();
            s.Dest = TState::FontTable;
            return;
        }
        if (w == "colortbl") {
            Flush();
            s.Dest = TState::ColorTable;
            return;
        }
        // Destinations whose content is not body text; unless skipped, it would show up in the
        // document. Skipping a field covers its result group too, since nested groups copy the
        // state.
        static const char* const skipped[] = {"stylesheet", "info", "pict", "object", "header", "footer", "headerl",
            "headerr", "footerl", "footerr", "footnote", "field", "fldinst", "listtable", "listoverridetable",
            "rsidtbl", "generator", "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
            "filetbl", "revtbl", "bkmkstart", "bkmkend", "nonshppict", "shp"};
        for (const char* k : skipped)
            if (w == k) {
                Flush();
                s.Dest = TState::Skip;
                return;
            }
        if (s.Dest == TState::FontTable) {
            if (w == "f")
                fFontIndex = arg;
            return;
        }
        if (s.Dest == TState::ColorTable) {
            const int v = std::clamp(arg, 0, 255);
            if (w == "red")
                fRed = v;
            else if (w == "green")
                fGreen = v;
            else if (w == "blue")
                fBlue = v;
            else
                return;
            fColorSet = true;
            return;
        }
        if (s.Dest == TState::Skip)
            return;
        // A bare toggle turns its property on, and only an argument of 0 turns it off: \b and \b1
        // are bold, \b0 is not.
        const bool on = !hasArg || arg != 0;
        if (w == "par" || w == "line") {
            Flush();
            if (w == "line") {
                // Goes straight into the buffer, past Char, so it is not counted as a fallback
                // character. The line break stays inside the paragraph, unlike \par, which opens a
                // new block.
                fText += QChar(QChar::LineSeparator);
                return;
            }
            fCursor.insertBlock();
            ApplyBlock();
        } else if (w == "tab") {
            Char(QLatin1Char('\t'));
        } else if (w == "u") {
            Char(QChar(static_cast<ushort>(static_cast<short>(arg))));
            fPendingSkip = s.UcSkip;
        } else if (w == "uc") {
            s.UcSkip = std::clamp(arg, 0, 8);
        } else if (w == "pard") {
            // Resets the paragraph's alignment only; the character format is left to \plain.
            Flush();
            s.Align = Qt::AlignLeft;
            ApplyBlock();
        } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
            Flush();
            s.Align = w == "qc" ? Qt::AlignHCenter
                : w == "qr"     ? Qt::AlignRight
                : w == "qj"     ? Qt::AlignJustify
                                : Qt::AlignLeft;
            ApplyBlock();
        } else {
            // Text already gathered keeps the old format. An unknown word gets here too and
            // changes nothing.
            Flush();
            if (w == "plain") {
                s.Char = QTextCharFormat();
                s.Char.setFontPointSize(kDefaultHalfPoints / 2.0);
            } else if (w == "b") {
                s.Char.setFontWeight(on ? QFont::Bold : QFont::Normal);
            } else if (w == "i") {
                s.Char.setFontItalic(on);
            } else if (w == "ul") {
                s.Char.setFontUnderline(on);
            } else if (w == "ulnone") {
                s.Char.setFontUnderline(false);
            } else if (w == "strike") {
                s.Char.setFontStrikeOut(on);
            } else if (w == "fs" && hasArg) {
                // The argument is in half points: \fs24 is 12 pt.
                s.Char.setFontPointSize(std::clamp(arg / 2.0, double(kMinPoints), double(kMaxPoints)));
            } else if (w == "f" && hasArg) {
                // Matches the number given in the font table, not the position there. Of several
                // entries with one number the last named one wins, and an unknown number leaves
                // the font as it is.
                for (const auto& f : fFonts)
                    if (f.first == arg && !f.second.isEmpty())
                        s.Char.setFontFamilies({f.second});
            } else if (w == "cf" && hasArg) {
                // \cf0, an index past the table and an entry without components all go back to the
                // default colour.
                if (arg > 0 && arg < fColors.size() && fColors[arg].isValid())
                    s.Char.setForeground(fColors[arg]);
                else
                    s.Char.clearForeground();
            }
        }
    }

    // Only a reference: the bytes have to outlive the reader.
    const QByteArray& fIn;
    QTextCursor fCursor;
    qsizetype fPos = 0;
    QList<TState> fStack;
    QString fText;
    int fPendingSkip = 0;
    QList<QPair<int, QString>> fFonts;
    int fFontIndex = -1;
    QString fFontName;
    QList<QColor> fColors;
    int fRed = 0, fGreen = 0, fBlue = 0;
    bool fColorSet = false;
};

} // namespace

int Cp1251Byte(ushort u)
{
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)
        return 0xC0 + (u - 0x0410);
    // U+FFFD fills the table's slot for the byte without a character, so it is kept from matching
    // and becomes '?' like anything else outside the code page.
    for (int i = 0; i < int(kHigh.size()); ++i)
        if (kHigh[i] == u && u != 0xFFFD)
            return 0x80 + i;
    return '?';
}

QChar Cp1251Char(unsigned char b)
{
    if (b < 0x80)
        return QChar(b);
    if (b >= 0xC0)
        return QChar(ushort(0x0410 + (b - 0xC0)));
    return QChar(kHigh[b - 0x80]);
}

QString RtfEscape(const QString& text)
{
    QString out;
    for (QChar ch : text) {
        const ushort u = ch.unicode();
        if (ch == u'\\' || ch == u'{' || ch == u'}')
            out += QLatin1Char('\\') + ch;
        else if (ch == u'\n' || u == QChar::LineSeparator)
            out += QStringLiteral("\\line ");
        else if (ch == u'\t')
            out += QStringLiteral("\\tab ");
        else if (u < 0x20)
            continue;
        else if (u < 0x80)
            out += ch;
        else
            out += QStringLiteral("\\u%1\\'%2").arg(qint16(u)).arg(Cp1251Byte(u), 2, 16, QLatin1Char('0'));
    }
    return out;
}

void RtfToDocument(const QByteArray& rtf, QTextDocument& doc)
{
    doc.clear();
    if (!rtf.trimmed().startsWith("{\\rtf")) {
        // Plain text: UTF-8 where the bytes are that, else the Windows-1251 of older clients.
        QString raw = QString::fromUtf8(rtf);
        // Decoding puts U+FFFD where bytes are not valid UTF-8, so finding one means the text is
        // read again byte by byte.
        if (raw.contains(QChar::ReplacementCharacter)) {
            raw.clear();
            for (char c : rtf)
                raw += Cp1251Char(static_cast<unsigned char>(c));
        }
        QString text;
        // Line feeds are let through here, though Accepted refuses them, because setPlainText
        // makes paragraphs of them; carriage returns drop out.
        for (const QChar ch : raw)
            if (ch == u'\n' || Accepted(ch))
                text += ch;
        doc.setPlainText(text);
        return;
    }
    TRtfReader(rtf, doc).Run();
}

QByteArray DocumentToRtf(const QTextDocument& doc)
{
    // Filled in order of first use while the body is written. An entry's position is the number
    // the body refers to, so the header can only be composed afterwards.
    QStringList fonts;
    QList<QColor> colors;
    QString body;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        body += QStringLiteral("\\pard%1 ")
                    .arg(a & Qt::AlignHCenter      ? QStringLiteral("\\qc")
                            : a & Qt::AlignRight   ? QStringLiteral("\\qr")
                            : a & Qt::AlignJustify ? QStringLiteral("\\qj")
                                                   : QStringLiteral("\\ql"));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            QString codes;
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty() && !families.first().isEmpty()) {
                qsizetype i = fonts.indexOf(families.first());
                if (i < 0) {
                    fonts << families.first();
                    i = fonts.size() - 1;
                }
                codes += QStringLiteral("\\f%1").arg(i);
            }
            // A fragment without a point size is written at the size the reader starts from, 8 pt
            // or \fs16.
            const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : kDefaultHalfPoints / 2.0;
            codes += QStringLiteral("\\fs%1").arg(qRound(pt * 2));
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                const QColor c = f.foreground().color();
                qsizetype i = colors.indexOf(c);
                if (i < 0) {
                    colors << c;
                    i = colors.size() - 1;
                }
                // One higher than the list position, because the header opens the colour table
                // with an empty entry 0.
                codes += QStringLiteral("\\cf%1").arg(i + 1);
            }
            if (f.fontWeight() >= QFont::Bold)
                codes += QStringLiteral("\\b");
            if (f.fontItalic())
                codes += QStringLiteral("\\i");
            if (f.fontUnderline())
                codes += QStringLiteral("\\ul");
            if (f.fontStrikeOut())
                codes += QStringLiteral("\\strike");
            // Each fragment has a group of its own, so no property has to be turned off again. The
            // space ends the last control word. Both values go into one arg call, so a "%1" in the
            // text is not taken for a placeholder.
            body += QStringLiteral("{%1 %2}").arg(codes, RtfEscape(frag.text()));
        }
        // Only between blocks; after the last one it would read back as an extra empty paragraph.
        if (block.next().isValid())
            body += QStringLiteral("\\par\n");
    }
    QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl");
    // \deff0 above names font 0, so the table needs at least one entry.
    if (fonts.isEmpty())
        fonts << QStringLiteral("Arial");
    for (int i = 0; i < fonts.size(); ++i)
        head += QStringLiteral("{\\f%1\\fnil\\fcharset204 %2;}").arg(i).arg(RtfEscape(fonts[i]));
    head += QStringLiteral("}{\\colortbl ;");
    for (const QColor& c : colors)
        head += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    head += QStringLiteral("}\n");
    // Nothing is lost here: RtfEscape has already turned what lies above ASCII into escapes.
    return (head + body + QStringLiteral("}")).toLatin1();
}
