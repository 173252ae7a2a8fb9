#pragma once
// Rich text as RTF bytes, read into and written from a QTextDocument: fonts, sizes, colours,
// bold, italic, underline, strike-out and paragraph alignment; Cyrillic as Windows-1251 bytes or
// \u escapes. Texts written by other programs are read defensively: unknown control words are
// ignored, unknown destinations skipped, nesting and sizes bounded, and any bytes give some
// document without failing.

#include <QByteArray>
#include <QString>

class QTextDocument;

// Replaces the document's content with what the RTF bytes hold; text that is not RTF at all is
// taken as plain text.
void RtfToDocument(const QByteArray& rtf, QTextDocument& doc);
QByteArray DocumentToRtf(const QTextDocument& doc);

// A text escaped for RTF: braces and backslashes escaped, line breaks as \line, other control
// characters left out, and every character above ASCII as \u with its Windows-1251 byte (or '?')
// for readers without Unicode.
QString RtfEscape(const QString& text);
// The Windows-1251 byte of a character, '?' where the code page has none.
int Cp1251Byte(ushort u);
// The character of a Windows-1251 byte.
QChar Cp1251Char(unsigned char b);
