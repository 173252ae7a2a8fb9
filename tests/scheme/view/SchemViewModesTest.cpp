// Every colouring routine that a view-mode command or button asks for is one the scheme view
// has, so that no mode command ends in "not available".

#include "scheme/view/SchemViewModes.h"

#include <gtest/gtest.h>

namespace {

// The steps are only listed and their names looked up, so no scheme window is needed.
TEST(SchemViewModes, EveryCommandsRoutineIsThere)
{
    int routines = 0;
    for (const QString& name : ViewStateNames()) {
        // A fresh state for each name keeps one mode's leftovers from changing the next one's
        // steps.
        TViewModeState s;
        const QList<TViewStep> steps =
            name.startsWith(QLatin1String("ac")) ? RunViewCommand(s, name) : ViewButtonClick(s, name, true);
        for (const TViewStep& step : steps)
            if (step.Kind == TViewStep::Routine) {
                ++routines;
                EXPECT_TRUE(IsSchemViewRoutine(step.Name)) << name.toStdString() << ": " << step.Name.toStdString();
            }
    }
    // Tags without a command come back empty and are skipped, not failed.
    for (int tag = 0; tag <= 10; ++tag)
        for (bool connected : {false, true})
            if (const QString c = SystemsPopupCommand(tag, connected); !c.isEmpty()) {
                TViewModeState s;
                for (const TViewStep& step : RunViewCommand(s, c))
                    if (step.Kind == TViewStep::Routine)
                        EXPECT_TRUE(IsSchemViewRoutine(step.Name)) << c.toStdString();
            }
    // Without this count the test would pass if no steps came back at all; only the first loop
    // adds to it.
    EXPECT_GT(routines, 30);
    // One state runs all nine commands, so the reapply list is checked with the modes combined.
    TViewModeState all;
    for (const char* c : {"acViewKoefZSO", "acUchDiam", "acViewUchPrin", "acViewUchProkladka", "acUchStream",
             "acUchHydroPoteri", "acViewPNS", "acViewZad", "acViewRegul"})
        RunViewCommand(all, QString::fromLatin1(c));
    for (const QString& r : ReapplyRoutines(all))
        EXPECT_TRUE(IsSchemViewRoutine(r)) << r.toStdString();
    // A refused name shows that the check does not simply accept everything.
    EXPECT_FALSE(IsSchemViewRoutine(QStringLiteral("ViewNagrGVSotkr")));
}

} // namespace
