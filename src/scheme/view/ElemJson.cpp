#include "scheme/view/ElemJson.h"

#include "platform/ui/Dialogs.h"
#include "scheme/objects/Line.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/SchemObject.h"

#include <QtDebug>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

// The server reads the members in the order they are written.
using TJson = nlohmann::ordered_json;

const QString kPrepareError =
    QStringLiteral("Ошибка подготовки данных для сохранения! Необходимо перезагрузить комплекс!");

// A number as the server expects it: a whole value without a fraction, any other with at most
// 15 significant digits ('.' as the separator whatever the user's locale).
TJson JsonNumber(double v)
{
    if (!std::isfinite(v))
        throw std::invalid_argument("a coordinate is not a finite number");
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return static_cast<std::int64_t>(v);
    // A value read back from 15 significant digits is written with exactly those digits: no
    // shorter text stands for the same double.
    return QString::number(v, 'g', 15).toDouble();
}

TJson ElemToJson(const TSchemObject& o)
{
    TJson j = TJson::object();
    j["Id"] = o.Id();
    j["Xo"] = JsonNumber(o.Xo());
    j["Yo"] = JsonNumber(o.Yo());
    if (const auto* line = dynamic_cast<const TPolyPixObject*>(&o)) {
        j["isTxt"] = o.ObjType() == obTxt;
        j["XYCount"] = line->PixCount();
        if (line->PixCount() > 0) {
            TJson points = TJson::array();
            for (const TRealPoint& p : line->Pix()) {
                TJson point = TJson::object();
                point["x"] = JsonNumber(p.X);
                point["y"] = JsonNumber(p.Y);
                points.push_back(std::move(point));
            }
            j["Points"] = std::move(points);
        }
    } else {
        j["XYCount"] = 0;
    }
    if (const auto* drawn = dynamic_cast<const TLine*>(&o)) {
        j["bCol"] = drawn->ColBorder();
        j["bgCol"] = drawn->ColBgnd();
    } else {
        j["bCol"] = -1;
        j["bgCol"] = -1;
    }
    return j;
}

} // namespace

QString ElemsJsonText(const QList<const TSchemObject*>& elems)
{
    TJson root = TJson::object();
    for (const TSchemObject* o : elems) {
        if (o)
            root["Elems"].push_back(ElemToJson(*o));
    }
    return QString::fromStdString(root.dump());
}

QString ElemsToJson(const TDependsArr& depends)
{
    QList<const TSchemObject*> lines;
    for (const TDepend& d : depends)
        lines << d.obj;
    try {
        return ElemsJsonText(lines);
    } catch (const std::exception& e) {
        qWarning("Element JSON: %s", e.what());
        ShowMessageBox(kPrepareError);
        return {};
    }
}
