/*
 * Works out the desktop's default browser by running the xdg helper programs and reading the
 * desktop file they name. Data passes through askDesktopEntry, desktopFileText and
 * desktopEntryValue, and then becomes a kind number or an icon. A failure at any of these steps
 * becomes an empty value, which ends as kind 0 or an empty icon name. The helpers block their
 * caller, so whenDefaultBrowserKindKnown runs the question on a worker thread and keeps the answer
 * for the rest of the run.
 */
#include "platform/shell/BrowserKind.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace kl::shell {

// The whole name must match: "Firefox" gives 1, but "Firefox ESR" gives 0.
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

namespace {

// The unlocalised value of `key` in the [Desktop Entry] group.
QString desktopEntryValue(const QByteArray& desktopFile, const QByteArray& key)
{
    bool inEntry = false;
    for (const QByteArray& raw : desktopFile.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any other group header switches this off again, so a "Name" inside an action's group
            // is not taken for the program's.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // The prefix test only narrows the search: "Name[de]=..." passes it, but fails the
        // comparison of the full key before "=".
        if (inEntry && line.startsWith(key)) {
            const int eq = static_cast<int>(line.indexOf('='));
            if (eq > 0 && line.left(eq).trimmed() == key)
                return QString::fromUtf8(line.mid(eq + 1)).trimmed();
        }
    }
    return {};
}

// The desktop file id a helper prints (e.g. "firefox-esr.desktop"); "" on
// failure or anything that is not a plain file name.
QString askDesktopEntry(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    // Also fails when the helper could not be started. One that is still running after 3 seconds
    // is killed and given up to a second to end before `p` goes.
    if (!p.waitForFinished(3000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    const QString entry = QString::fromLocal8Bit(p.readAllStandardOutput().left(4096)).trimmed();
    if (entry.isEmpty() || entry.contains(QLatin1Char('/')) || !entry.endsWith(QLatin1String(".desktop")))
        return {};
    return entry;
}

QByteArray desktopFileText(const QString& entry)
{
    if (entry.isEmpty())
        return {};
    // Gives an empty path when no applications folder holds the entry.
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.read(1024 * 1024);
}

} // namespace

QString desktopEntryName(const QByteArray& desktopFile)
{
    return desktopEntryValue(desktopFile, "Name");
}

QString desktopEntryIcon(const QByteArray& desktopFile)
{
    // "firefox" is kept as a theme name, "/a/x.png" only if that file exists, and a relative path
    // such as "a/x.png" is dropped.
    const QString icon = desktopEntryValue(desktopFile, "Icon");
    if (icon.startsWith(QLatin1Char('/')))
        return QFileInfo(icon).isFile() ? icon : QString();
    return icon.contains(QLatin1Char('/')) ? QString() : icon;
}

QString defaultBrowserIcon()
{
    QString entry = askDesktopEntry(QStringLiteral("xdg-settings"), {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    QString icon = desktopEntryIcon(desktopFileText(entry));
    // The second helper is also asked when the first named an entry without a usable icon, so the
    // slowest case waits for both time limits.
    if (icon.isEmpty()) {
        entry = askDesktopEntry(QStringLiteral("xdg-mime"),
                                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/http")});
        icon = desktopEntryIcon(desktopFileText(entry));
    }
    return icon;
}

int GetDefaultBrowserKind()
{
    const QString entry =
        askDesktopEntry(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    const QByteArray text = desktopFileText(entry);
    return text.isEmpty() ? 0 : browserKindOfName(desktopEntryName(text));
}

void whenDefaultBrowserKindKnown(QObject* context, const std::function<void(int kind)>& show)
{
    // -1 means no answer yet; 0 is a real answer, hence the tests for >= 0.
    static std::atomic<int> known{-1};
    // Becomes null by itself once the thread object is deleted; until then, later callers share
    // the running question.
    static QPointer<QThread> asking;
    if (known.load() >= 0) {
        show(known.load());
        return;
    }
    if (!asking) {
        // The answer is stored before the thread emits finished, so `tell` finds it there.
        asking = QThread::create([] { known.store(std::max(0, GetDefaultBrowserKind())); });
        QObject::connect(asking, &QThread::finished, asking, &QObject::deleteLater);
        asking->start();
    }
    // The answer may come between the look above and the connection: the
    // look after it catches that, and the flag keeps `show` to one call.
    auto told = std::make_shared<bool>(false);
    // The connection holds its own copy of this lambda, so the flag is shared through a pointer
    // rather than copied.
    const auto tell = [show, told] {
        if (!*told && known.load() >= 0) {
            *told = true;
            show(known.load());
        }
    };
    // With `context` as receiver, the call runs on its thread and is dropped when it is destroyed.
    QObject::connect(asking, &QThread::finished, context, tell);
    tell();
}

} // namespace kl::shell
