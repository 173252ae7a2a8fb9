// The program's window registry: every window that the command table, the code or a scheme
// object's passport names opens through it, or is listed here as not built yet.

#include "app/wiring/Wiring.h"
#include "schemdefs/PassportServices.h"
#include "shell/MainCommands.h"
#include "shell/WindowRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Named by a command, by the code or by a passport request, but not built yet. A window that
// lands is taken off this list (the test fails while it is on both).
const QSet<QString> kNotBuiltYet = {};

// Every window class the sources name as a string ("TUchResForm").
QSet<QString> NamedInSources()
{
    static const QRegularExpression name(QStringLiteral("\"(T[A-Z][A-Za-z0-9_]*Form)\""));
    QSet<QString> names;
    QDirIterator it(QStringLiteral(VD_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = name.globalMatch(text); m.hasNext();)
            names << m.next().captured(1);
    }
    return names;
}

QSet<QString> NamedWindows()
{
    QSet<QString> names = NamedInSources();
    for (const TCommandRow& r : MainCommandTable())
        if (r.Window)
            names << QString::fromLatin1(r.Window);
    for (const QString& n : ObjInfoWindowClasses())
        names << n;
    return names;
}

QString Joined(QStringList names)
{
    names.sort();
    return names.join(QLatin1Char(' '));
}

} // namespace

TEST(WindowRegistryTest, EveryNamedWindowResolvesOrIsListedAsNotBuiltYet)
{
    TAppWiring wiring;
    const QSet<QString> named = NamedWindows();
    ASSERT_TRUE(named.contains(QStringLiteral("TUchResForm"))) << "the sources were not read";

    QStringList unresolved;
    QStringList builtButListed;
    for (const QString& n : named) {
        const bool built = wiring.Windows().Has(n);
        if (!built && !kNotBuiltYet.contains(n))
            unresolved << n;
        if (built && kNotBuiltYet.contains(n))
            builtButListed << n;
    }
    EXPECT_TRUE(unresolved.isEmpty()) << "named, neither registered nor listed: " << Joined(unresolved).toStdString();
    EXPECT_TRUE(builtButListed.isEmpty()) << "registered, still listed: " << Joined(builtButListed).toStdString();

    QStringList namedNowhere;
    for (const QString& n : kNotBuiltYet)
        if (!named.contains(n))
            namedNowhere << n;
    EXPECT_TRUE(namedNowhere.isEmpty()) << "listed, named nowhere: " << Joined(namedNowhere).toStdString();
}

// The registry opens what was added under a name and nothing else; a later registration of the
// name replaces the earlier one.
TEST(WindowRegistryTest, MakesTheWindowOfTheNameWithItsOwner)
{
    TWindowRegistry windows;
    windows.Add(QStringLiteral("TFirstForm"), [](QWidget* owner) { return new QWidget(owner); });
    windows.Add(QStringLiteral("TSecondForm"), [](QWidget*) -> QWidget* { return nullptr; });
    windows.Add(QStringLiteral("TSecondForm"), [](QWidget* owner) {
        auto* w = new QWidget(owner);
        w->setObjectName(QStringLiteral("second"));
        return w;
    });

    QWidget owner;
    std::unique_ptr<QWidget> first(windows.CreateWindow(QStringLiteral("TFirstForm"), nullptr));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), nullptr);
    QWidget* second = windows.CreateWindow(QStringLiteral("TSecondForm"), &owner);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parentWidget(), &owner);
    EXPECT_EQ(second->objectName(), QStringLiteral("second"));
    EXPECT_EQ(windows.CreateWindow(QStringLiteral("TThirdForm"), &owner), nullptr);
    EXPECT_EQ(windows.ClassNames(), QStringList({QStringLiteral("TFirstForm"), QStringLiteral("TSecondForm")}));
}
