// Rich text through RTF: a document with every kind of formatting written and read back keeps
// its texts, Cyrillic, styles, sizes, colours, fonts and alignments; texts written elsewhere
// (1251 bytes, \u with their fallbacks, unknown groups, plain text) read as their words say;
// hostile texts (deep nesting, huge sizes, truncation) read without failing.

#include "platform/report/RichText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// Builds a formatted document, passes it through DocumentToRtf and RtfToDocument and compares the
// two run by run; it also feeds hand-written RTF straight to RtfToDocument and checks the plain
// text. Runs flattens a document into blocks and fragments, so that a test can reach one format by
// block and run index. S turns texts into std::string, which gtest prints readably when a
// comparison fails.
std::string S(const QString& s)
{
    return s.toStdString();
}

struct TRun
{
    QString Text;
    QTextCharFormat Format;
};

// Every run of the document with its block's alignment.
QList<QPair<Qt::Alignment, QList<TRun>>> Runs(const QTextDocument& doc)
{
    QList<QPair<Qt::Alignment, QList<TRun>>> r;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // An empty block still adds an entry, with no runs, so list indexes stay equal to block
        // numbers.
        QList<TRun> runs;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            runs << TRun {it.fragment().text(), it.fragment().charFormat()};
        // The mask drops the vertical bits, so the result compares equal to a plain Qt::AlignLeft
        // or Qt::AlignHCenter.
        r << qMakePair(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, runs);
    }
    return r;
}

} // namespace

TEST(RichTextTest, ADocumentKeepsItsFormattingThroughRtf)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    bold.setFontFamilies({QStringLiteral("Times New Roman")});
    // Braces and the backslash are RTF syntax, and Cyrillic and № lie outside 7 bits, so this one
    // text needs both kinds of escaping.
    c.insertText(QStringLiteral("Жирный {заголовок} \\ №1"), bold);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centre);
    QTextCharFormat styled;
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    styled.setFontStrikeOut(true);
    styled.setFontPointSize(8);
    styled.setForeground(QColor(255, 128, 0));
    c.insertText(QStringLiteral("наклонный, ёлки"), styled);
    QTextCharFormat plain;
    plain.setFontPointSize(10);
    // Same block, different format: this makes the second run of block 1.
    c.insertText(QStringLiteral(" и простой"), plain);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    c.insertText(QStringLiteral("справа"), plain);

    const QByteArray rtf = DocumentToRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "RTF is 7-bit";
    QTextDocument back;
    RtfToDocument(rtf, back);
    EXPECT_EQ(S(back.toPlainText()), S(doc.toPlainText()));
    const auto runs = Runs(back);
    // ASSERT, not EXPECT: the lines below index into the list.
    ASSERT_EQ(runs.size(), 3);
    // No alignment was set on this block; Qt reports an unset one as AlignLeft.
    EXPECT_EQ(runs[0].first, Qt::AlignLeft);
    EXPECT_EQ(runs[1].first, Qt::AlignHCenter);
    EXPECT_EQ(runs[2].first, Qt::AlignRight);
    ASSERT_EQ(runs[0].second.size(), 1);
    const QTextCharFormat& b = runs[0].second[0].Format;
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_EQ(b.fontPointSize(), 14);
    EXPECT_EQ(b.fontFamilies().toStringList(), QStringList {QStringLiteral("Times New Roman")});
    ASSERT_EQ(runs[1].second.size(), 2);
    const QTextCharFormat& s = runs[1].second[0].Format;
    EXPECT_EQ(S(runs[1].second[0].Text), S(QStringLiteral("наклонный, ёлки")));
    EXPECT_TRUE(s.fontItalic());
    EXPECT_TRUE(s.fontUnderline());
    EXPECT_TRUE(s.fontStrikeOut());
    EXPECT_NE(s.fontWeight(), QFont::Bold);
    EXPECT_EQ(s.fontPointSize(), 8);
    EXPECT_EQ(s.foreground().color(), QColor(255, 128, 0));
    const QTextCharFormat& p = runs[1].second[1].Format;
    EXPECT_FALSE(p.fontItalic());
    // Asks for the property itself, since an unset brush would still return some colour; it
    // catches the orange of the run before leaking into this one.
    EXPECT_FALSE(p.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(p.fontPointSize(), 10);
    // Written again, the same bytes.
    EXPECT_EQ(DocumentToRtf(back), rtf);
}

TEST(RichTextTest, TextsWrittenElsewhereReadAsTheirWordsSay)
{
    const struct
    {
        const char* Name;
        QByteArray Rtf;
        QString Text;
    } cases[] = {
        {"1251 bytes",
            QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}"),
            QStringLiteral("Привет")},
        {"\\u with its fallback skipped", QByteArray("{\\rtf1\\uc1 \\u1044?\\u1072?}"), QStringLiteral("Да")},
        {"\\uc2 skips two", QByteArray("{\\rtf1\\uc2 \\u1044\\'c4\\'c4!}"), QStringLiteral("Д!")},
        {"negative \\u", QByteArray("{\\rtf1 \\u-4064?}"), QString(QChar(0xF020))},
        {"unknown groups skipped", QByteArray("{\\rtf1{\\*\\generator Some;}{\\info{\\title T}}{\\*\\unknown x}abc}"),
            QStringLiteral("abc")},
        {"escapes", QByteArray("{\\rtf1 a\\{b\\}c\\\\d}"), QStringLiteral("a{b}c\\d")},
        {"paragraphs", QByteArray("{\\rtf1 one\\par two}"), QStringLiteral("one\ntwo")},
        {"plain text", QByteArray("просто текст"), QStringLiteral("просто текст")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTextDocument doc;
        RtfToDocument(c.Rtf, doc);
        EXPECT_EQ(S(doc.toPlainText()), S(c.Text));
    }
}

TEST(RichTextTest, HostileTextsReadWithinBounds)
{
    QTextDocument doc;
    // The nesting is 100,000 groups deep, enough to exhaust the stack of a reader that recursed
    // for each one. Keeping or dropping the text are both accepted.
    RtfToDocument(QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "}", doc);
    EXPECT_TRUE(doc.toPlainText().isEmpty() || doc.toPlainText() == QStringLiteral("deep"));
    // The size overflows 32 bits, the colour and font numbers have no table behind them, and the
    // group is never closed. The space ending each control word is a delimiter, not text.
    RtfToDocument(QByteArray("{\\rtf1\\fs99999999999999 big \\cf9999 x \\f77 y"), doc);
    EXPECT_EQ(S(doc.toPlainText()), "big x y");
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    // An unset size reads as 0, so ignoring the number passes as well as clamping it.
    EXPECT_LE(f.fontPointSize(), 1000);
    // Input ends inside an escape here and in the next two reads; returning is all that is
    // checked.
    RtfToDocument(QByteArray("{\\rtf1\\'"), doc);
    RtfToDocument(QByteArray("{\\rtf1\\"), doc);
    RtfToDocument(QByteArray("{\\rtf1\\u"), doc);
    // Closing braces come before any group is open.
    RtfToDocument(QByteArray("}}}}{\\rtf1 x}"), doc);
    SUCCEED();
}
