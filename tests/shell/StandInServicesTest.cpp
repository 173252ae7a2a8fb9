// What the shell does when a window of a higher layer is not registered: the user is told, in
// a box, and nothing else happens.

#include "DialogRecorder.h"

#include "shell/Layers.h"
#include "shell/MainServices.h"
#include "shell/SchemWindowService.h"
#include "shell/TreeExportService.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The call is expected to open exactly one box whose text equals text. Calls with a result check
// it inside their lambda, because std::function<void()> drops what the callable returns.
struct TStandInCase
{
    const char* name;
    std::function<void()> call;
    const char* text;
};

TEST(StandInServicesTest, EachUnregisteredWindowTellsTheUser)
{
    // The table below proves something only while none of the five services is registered, so a
    // registration left behind by another test in the same program stops the test here.
    ASSERT_EQ(FindService<IEditorPaletteService>(), nullptr);
    ASSERT_EQ(FindService<ILayersFormService>(), nullptr);
    ASSERT_EQ(FindService<ILayerMoveService>(), nullptr);
    ASSERT_EQ(FindService<ISchemWindowService>(), nullptr);
    ASSERT_EQ(FindService<ITreeExportService>(), nullptr);
    const TStandInCase cases[] = {
        {"editor palette", [] { Service<IEditorPaletteService>().ShowPalette(); }, "Это окно пока недоступно."},
        {"layer window", [] { EXPECT_FALSE(Service<ILayersFormService>().ShowLayersForm()); }, "Окно слоев недоступно"},
        {"move into a layer", [] { MoveSelectedToLayer(); },
            "Перенос элементов в слой недоступен: объектные массивы не подключены"},
        {"scheme window",
            [] { EXPECT_EQ(Service<ISchemWindowService>().ShowObject(5, obPotr), ISchemWindowService::kNotAvailable); },
            "Окно схемы недоступно: объект нельзя показать на схеме."},
        {"spreadsheet export", [] { Service<ITreeExportService>().ExportTreeToExcel(nullptr, {}, false); },
            "Экспорт в Excel недоступен."},
    };
    for (const TStandInCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each pass keeps the texts of one case out of the next. Comparing with
        // a one-element list fails for no box as well as for a second one.
        TDialogRecorder boxes;
        c.call();
        EXPECT_EQ(boxes.Texts, QStringList {QString::fromUtf8(c.text)});
    }
}

TEST(StandInServicesTest, StepsWithNothingToShowAreLeftOutSilently)
{
    // One recorder spans all the calls, so a box from whichever of them fails the last check.
    TDialogRecorder boxes;
    Service<IEditorPaletteService>().ClosePalette();
    EXPECT_FALSE(Service<ILayerMoveService>().AnySelected());
    EXPECT_FALSE(Service<IFirstShowHooks>().ChooseModel());
    Service<IFirstShowHooks>().LoadLayers();
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

} // namespace
