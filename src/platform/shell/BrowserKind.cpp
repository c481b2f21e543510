#include "platform/shell/BrowserKind.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace kl::shell {

int browserKindOfName(const QString& name)
{
    const QString n = name.toUpper();
    if (n == QLatin1String("FIREFOX"))
        return 1;
    if (n == QLatin1String("GOOGLE CHROME"))
        return 2;
    if (n == QLatin1String("INTERNET EXPLORER"))
        return 3;
    if (n == QLatin1String("MICROSOFT EDGE"))
        return 4;
    if (n == QLatin1String("OPERA INTERNET BROWSER"))
        return 5;
    return 0;
}

QString desktopEntryName(const QByteArray& desktopFile)
{
    bool inEntry = false;
    for (const QByteArray& raw : desktopFile.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (inEntry && line.startsWith("Name")) {
            const int eq = static_cast<int>(line.indexOf('='));
            if (eq > 0 && line.left(eq).trimmed() == "Name")
                return QString::fromUtf8(line.mid(eq + 1)).trimmed();
        }
    }
    return {};
}

int GetDefaultBrowserKind()
{
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return 0;
    }
    const QString entry = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    // A desktop file id is a plain file name.
    if (entry.isEmpty() || entry.contains(QLatin1Char('/')) || !entry.endsWith(QLatin1String(".desktop")))
        return 0;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    if (path.isEmpty())
        return 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return browserKindOfName(desktopEntryName(f.read(1024 * 1024)));
}

} // namespace kl::shell
