#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Windows-1251, the code page that settings and data files of the Windows era were written in.
// Qt 6 core has no converter for it, so the mapping is kept here. Every byte maps to one
// character; 0x98, which the code page leaves unassigned, maps to U+0098 so that any byte
// sequence survives a decode/encode round trip unchanged.

QString DecodeWindows1251(QByteArrayView bytes);

// The bytes of `text` in Windows-1251, or nothing when a character has no place in that code page.
std::optional<QByteArray> EncodeWindows1251(QStringView text);

// Whether every character of `text` has a Windows-1251 byte.
bool FitsWindows1251(QStringView text);
