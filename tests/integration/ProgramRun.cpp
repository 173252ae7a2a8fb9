/*
 * Runs a copy of the client as a child process and follows it through files. The constructor only
 * prepares the binary, answer script and environment; Start launches it. Waiting for a box means
 * polling the log beside the script.
 */
#include "ProgramRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

TProgramRun::TProgramRun(TClientStart& start, const QString& osUser, const QStringList& answers)
    : fScript(start.Path(QStringLiteral("script.txt")))
{
    const QString bin = start.Path(QStringLiteral("VDclient"));
    // A second run in the same folder reuses the copy.
    if (!QFile::exists(bin))
        QFile::copy(QStringLiteral(VD_CLIENT_PATH), bin);
    QFile script(fScript);
    if (script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        script.write(answers.join(QLatin1Char('\n')).toUtf8());
    // A log left by an earlier run would satisfy WaitForBox at once.
    QFile::remove(fScript + QStringLiteral(".log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VD_SCRIPT"), fScript);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("USER"), osUser);
    Process.setProcessEnvironment(env);
    Process.setProgram(bin);
}

TProgramRun::~TProgramRun()
{
    if (Process.state() != QProcess::NotRunning) {
        Process.kill();
        Process.waitForFinished(10000);
    }
}

bool TProgramRun::Start()
{
    Process.start();
    return Process.waitForStarted(30000);
}

bool TProgramRun::WaitForFinished(int ms)
{
    return Process.waitForFinished(ms);
}

bool TProgramRun::WaitForBox(const QString& text, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!Log().contains(text)) {
        // The log is read once more, since the text may have arrived after the loop's check, just
        // before the program ended.
        if (deadline.hasExpired() || Process.state() == QProcess::NotRunning)
            return Log().contains(text);
        QThread::msleep(50);
    }
    return true;
}

QString TProgramRun::Log() const
{
    QFile log(fScript + QStringLiteral(".log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}
