#pragma once
// What the network object tests set up alike: the colour table of an element's six rows and
// of the common rows, an object placed in a contour, an object painted on a white image, the
// head fields of a scheme row, and a fixture with the services and a window registered.

#include "ShapeTestKit.h"

#include "platform/remote/DataPacket.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

#include <initializer_list>

// An element's rows: border, fill, edit border, edit fill, black-and-white border and fill.
inline const TColor kBorder = RGBToColor(10, 20, 30);
inline const TColor kBgnd = RGBToColor(200, 180, 40);
inline const TColor kEditBorder = RGBToColor(0, 120, 0);
inline const TColor kEditBgnd = RGBToColor(180, 250, 180);
inline const TColor kBwBorder = RGBToColor(1, 1, 1);
inline const TColor kBwBgnd = RGBToColor(230, 230, 230);

// The common rows: out-of-contour border and fill, selected border and fill.
inline const QString kCommon = QStringLiteral("Общие");
inline const TColor kOutBorder = RGBToColor(150, 150, 150);
inline const TColor kOutBgnd = RGBToColor(210, 210, 210);
inline const TColor kSelBorder = RGBToColor(0, 0, 255);
inline const TColor kSelBgnd = RGBToColor(166, 202, 240);

inline void SetElementColours(TFakeAppearance& look, const QString& element)
{
    const TColor rows[] = {kBorder, kBgnd, kEditBorder, kEditBgnd, kBwBorder, kBwBgnd};
    for (int i = 0; i < 6; ++i)
        look.Colors[{element, i}] = rows[i];
}

inline void SetCommonColours(TFakeAppearance& look)
{
    const TColor common[] = {kOutBorder, kOutBgnd, kSelBorder, kSelBgnd};
    for (int i = 0; i < 4; ++i)
        look.Colors[{kCommon, i}] = common[i];
}

// A ready object at (xo, yo) in a contour, the active one (7) unless told.
inline void Place(TSchemObject* o, float xo, float yo, int kontur = 7)
{
    o->SetXo(xo);
    o->SetYo(yo);
    o->SetIdKontur(kontur);
    o->SetIsReady(true);
}

// The object painted over a copy of an image of the window's size (300 x 200).
inline QImage PaintedOver(
    const QImage& under, TSchemObject* o, float scale, TObjPaintMode mode = opmScreen, int h = 0, int v = 0)
{
    QImage img = under;
    QPainter p(&img);
    o->Paint(p, scale, h, v, TIntRect {0, 0, 300, 200}, mode);
    p.end();
    return img;
}

// The object painted on a white 300 x 200 image, scrolled by (h, v).
inline QImage Painted(TSchemObject* o, float scale, TObjPaintMode mode = opmScreen, int h = 0, int v = 0)
{
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    return PaintedOver(img, o, scale, mode, h, v);
}

// The fields every scheme object row starts with, up to the caption's visibility, then a
// kind's own.
inline QList<TFieldDef> SchemRowFields(std::initializer_list<TFieldDef> own)
{
    QList<TFieldDef> fields {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("Xo"), TValueType::Double, 0, false}, {QStringLiteral("Yo"), TValueType::Double, 0, false},
        {QStringLiteral("zBuf"), TValueType::Int32, 0, false},
        {QStringLiteral("IdKontur"), TValueType::Int32, 0, false},
        {QStringLiteral("IdLayer"), TValueType::Int32, 0, false},
        {QStringLiteral("IdNetwork"), TValueType::Int32, 0, false},
        {QStringLiteral("Cod"), TValueType::WideString, 40, false},
        {QStringLiteral("Xcap"), TValueType::Double, 0, false}, {QStringLiteral("Ycap"), TValueType::Double, 0, false},
        {QStringLiteral("CapAng"), TValueType::Int32, 0, false},
        {QStringLiteral("IsCapVisible"), TValueType::Bool16, 0, false}};
    fields.append(QList<TFieldDef>(own));
    return fields;
}

// A line element's rows: main, edit and black-and-white colours.
inline const TColor kLineMain = RGBToColor(255, 100, 100);
inline const TColor kLineEdit = RGBToColor(10, 140, 220);
inline const TColor kLineBw = RGBToColor(1, 1, 1);

// A line element's rows and the two common rows a line reads: out-of-contour and selected border.
inline void SetLineColours(TFakeAppearance& look, const QString& element)
{
    look.Colors[{element, 0}] = kLineMain;
    look.Colors[{element, 1}] = kLineEdit;
    look.Colors[{element, 2}] = kLineBw;
    look.Colors[{kCommon, 0}] = kOutBorder;
    look.Colors[{kCommon, 2}] = kSelBorder;
}

// The editor idle, contour 7 active and no network, the print-selection and all-contours
// settings off, the common colours set and one window open.
template <class TWindow = TFakeWindow, class TServices = TFakeServices> class TObjectTest : public testing::Test
{
protected:
    explicit TObjectTest(int w = 300, int h = 200) : Win(w, h) {}

    void SetUp() override
    {
        EditorState.Init();
        Services.Windows = {&Win};
        ActiveNetwork = {};
        ActiveKontur.Id = 7;
        ParamSet.PrintOpt.PrintSel = false;
        ParamSet.ViewAllKonturs = false;
        SetCommonColours(Look);
    }
    void TearDown() override
    {
        EditorState.Init();
        ActiveNetwork = {};
        ActiveKontur.Id = -1;
    }

    TFakeAppearance Look; // before the objects: they take their colours when created
    TWindow Win;
    TServices Services;
};
