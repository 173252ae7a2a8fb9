// The element JSON text that carries the geometry of several scheme elements to the server:
// the members of each element in their order, the vertices of line and area elements only, the
// colours of lines and polygons only, whole numbers without a fraction and single-precision
// values with at most 15 significant digits; a text that cannot be built is reported and left
// empty.

#include "DialogRecorder.h"

#include "scheme/objects/Line.h"
#include "scheme/objects/Pipe.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/TKam.h"
#include "scheme/objects/TextObject.h"
#include "scheme/view/ElemJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

// Lets the smart pointer end a scheme object through its own KillMe instead of a plain delete.
struct TKill
{
    void operator()(TSchemObject* o) const { o->KillMe(); }
};
using TObjPtr = std::unique_ptr<TSchemObject, TKill>;

class ElemJsonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitColElements();
        ResetSchemColors();
    }

    // Builds a T and hands its ownership to the caller. The vertices go only to types derived from
    // TPolyPixObject, for others pix is ignored; more runs last, so it can change anything set
    // before it.
    template <class T>
    static TObjPtr Make(
        int id, float xo, float yo, const QList<TRealPoint>& pix = {}, const std::function<void(T&)>& more = {})
    {
        auto* o = new T;
        o->SetId(id);
        o->SetXo(xo);
        o->SetYo(yo);
        // The test is made at compile time, so a T outside that base needs no SetVertexArray to
        // compile.
        if constexpr (std::is_base_of_v<TPolyPixObject, T>)
            o->SetVertexArray(pix);
        // Calling an empty std::function would throw, and most cases pass none.
        if (more)
            more(*o);
        return TObjPtr(o);
    }
};

TEST_F(ElemJsonTest, EachKindWritesItsMembersInOrder)
{
    // The array owns its elements until the test ends. The float nearest to 0.1 is
    // 0.10000000149011612 as a double, which 15 significant digits cut to 0.100000001490116; the
    // colour 0x00FF00 is written in decimal as 65280.
    const struct
    {
        const char* what;
        TObjPtr elem;
        const char* json;
    } cases[] = {
        {"a chamber: no vertices, no colours", Make<TTKam>(7, 40, 60),
            R"({"Elems":[{"Id":7,"Xo":40,"Yo":60,"XYCount":0,"bCol":-1,"bgCol":-1}]})"},
        {"a pipe: its vertices relative to the origin", Make<TPipe>(12, 10.5f, -3, {{0, 0}, {25.25f, -4}}),
            R"({"Elems":[{"Id":12,"Xo":10.5,"Yo":-3,"isTxt":false,"XYCount":2,)"
            R"("Points":[{"x":0,"y":0},{"x":25.25,"y":-4}],"bCol":-1,"bgCol":-1}]})"},
        {"single precision widened, 15 significant digits", Make<TPipe>(13, 0.1f, 2, {{1.3f, 0}}),
            R"({"Elems":[{"Id":13,"Xo":0.100000001490116,"Yo":2,"isTxt":false,"XYCount":1,)"
            R"("Points":[{"x":1.29999995231628,"y":0}],"bCol":-1,"bgCol":-1}]})"},
        {"a line without vertices: its colours, no points",
            Make<TLine>(20, 1, 2, {}, [](TLine& l) { l.UpdateColors(0x0000FF, 0x00FF00, -1, -1); }),
            R"({"Elems":[{"Id":20,"Xo":1,"Yo":2,"isTxt":false,"XYCount":0,"bCol":255,"bgCol":65280}]})"},
        {"a text", Make<TTextObject>(30, 5, 6, {{0, 0}, {8, 0}, {8, 2}, {0, 2}}),
            R"({"Elems":[{"Id":30,"Xo":5,"Yo":6,"isTxt":true,"XYCount":4,)"
            R"("Points":[{"x":0,"y":0},{"x":8,"y":0},{"x":8,"y":2},{"x":0,"y":2}],"bCol":-1,"bgCol":-1}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing the raw text, not parsed JSON, makes member order and number format count.
        EXPECT_EQ(ElemsJsonText({c.elem.get()}).toStdString(), c.json);
    }
}

TEST_F(ElemJsonTest, ElementsKeepTheirOrderAndNoneGivesAnEmptyObject)
{
    const TObjPtr a = Make<TTKam>(3, 1, 1);
    const TObjPtr b = Make<TTKam>(2, 1, 1);
    // The ids run 3, 2, so sorting by id would fail here, and the null pointer between them must
    // leave no entry.
    EXPECT_EQ(ElemsJsonText({a.get(), nullptr, b.get()}).toStdString(),
        R"({"Elems":[{"Id":3,"Xo":1,"Yo":1,"XYCount":0,"bCol":-1,"bgCol":-1},)"
        R"({"Id":2,"Xo":1,"Yo":1,"XYCount":0,"bCol":-1,"bgCol":-1}]})");
    EXPECT_EQ(ElemsJsonText({}), QStringLiteral("{}"));
    EXPECT_EQ(ElemsToJson({}), QStringLiteral("{}"));
}

TEST_F(ElemJsonTest, DependentsGiveTheirLinesOrNothingWithAMessage)
{
    TDialogRecorder boxes;
    const TObjPtr pipe = Make<TPipe>(12, 0, 0, {{0, 0}, {10, 0}});
    auto* line = static_cast<TPipe*>(pipe.get());
    // The second entry has no object; the text must equal that of the pipe alone.
    const TDependsArr depends {TDepend {line, obTruba, 1}, TDepend {nullptr, obTruba, 0}};
    EXPECT_EQ(ElemsToJson(depends), ElemsJsonText({line}));
    EXPECT_TRUE(boxes.Texts.isEmpty());

    // JSON has no way to write NaN. The entry in depends points to this same pipe, so it sees the
    // new vertices without being rebuilt.
    line->SetVertexArray({{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}});
    // QString compares null and empty as equal, so either passes, but "{}" would not.
    EXPECT_EQ(ElemsToJson(depends), QString());
    EXPECT_EQ(boxes.Texts,
        QStringList {QStringLiteral("Ошибка подготовки данных для сохранения! Необходимо перезагрузить комплекс!")});
}

} // namespace
