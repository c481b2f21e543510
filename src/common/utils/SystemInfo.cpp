/*
 * Reports the program's version, the network state and whether the local firewall lets a TCP port
 * in. The firewall check asks firewalld first and ufw second, through a probe that can be replaced
 * by the caller. The default probe, runFirewallTool, turns a missing, hanging or failing tool into
 * nullopt, which the check takes as no answer.
 */
#include "common/utils/SystemInfo.h"

#include "platform/net/NetworkState.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kl {

QString GetVersionInfoValue(const QString& name)
{
    if (name == QStringLiteral("FileVersion") || name == QStringLiteral("ProductVersion"))
        return QStringLiteral(KL_VERSION_STRING);
    return QString();
}

QString GetIEVersion(bool /*majorOnly*/)
{
    return QString();
}

bool IsInternetConnected()
{
    return net::isOnline();
}

std::optional<QString> runFirewallTool(const QString& program, const QStringList& args)
{
    // The tools live in the administrator's folders, often outside PATH.
    const QString exe = QStandardPaths::findExecutable(
        program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    if (exe.isEmpty())
        return std::nullopt;
    QProcess p;
    p.setProgram(exe);
    p.setArguments(args);
    // Error output stays out of the result, because the caller compares the whole trimmed answer
    // with words such as "running" or "no".
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QIODevice::ReadOnly);
    // Blocks the caller for up to three seconds, then up to one more after the kill, so that the
    // child has ended before QProcess is destroyed. A tool that fails to start also ends here.
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    // firewall-cmd answers "no" to --query-port with exit code 1.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
        return std::nullopt;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

namespace {

// ufw's verdict from "ufw status verbose": nullopt when ufw is not active or
// the text does not read.
std::optional<bool> ufwAllows(const QString& status, int port)
{
    if (!status.contains(QStringLiteral("Status: active")))
        return std::nullopt;
    // "Default: deny (incoming), allow (outgoing), ..."
    static const QRegularExpression policy(QStringLiteral("Default:\\s*(\\w+)\\s*\\(incoming\\)"));
    const QRegularExpressionMatch m = policy.match(status);
    if (m.hasMatch() && m.captured(1) == QLatin1String("allow"))
        return true;
    // Rule lines: "4444/tcp   ALLOW IN   Anywhere", "4444   ALLOW   Anywhere",
    // "4000:5000/tcp ALLOW IN Anywhere".
    static const QRegularExpression rule(
        QStringLiteral("^\\s*(\\d+)(?::(\\d+))?(?:/(tcp|udp))?(?:\\s+\\(v6\\))?\\s+ALLOW\\b"),
        QRegularExpression::MultilineOption);
    for (auto it = rule.globalMatch(status); it.hasNext();) {
        const QRegularExpressionMatch r = it.next();
        const int from = r.captured(1).toInt();
        // A single port is a range of one: "4444" gives 4444 to 4444, "4000:5000/tcp" gives 4000
        // to 5000 and so covers 4444.
        const int to = r.captured(2).isEmpty() ? from : r.captured(2).toInt();
        // A rule without a protocol covers TCP too, so just the udp rules are passed over.
        if (r.captured(3) != QLatin1String("udp") && port >= from && port <= to)
            return true;
    }
    return false;
}

} // namespace

bool IsFirewallRuleEnabled(int port, const FirewallProbe& probe)
{
    const std::optional<QString> state = probe(QStringLiteral("firewall-cmd"), {QStringLiteral("--state")});
    if (state && state->trimmed() == QLatin1String("running")) {
        const std::optional<QString> open =
            probe(QStringLiteral("firewall-cmd"), {QStringLiteral("--query-port=%1/tcp").arg(port)});
        // An answer that is neither "no" nor "yes" decides nothing, and ufw is asked next.
        if (open && open->trimmed() == QLatin1String("no"))
            return false;
        if (open && open->trimmed() == QLatin1String("yes"))
            return true;
    }
    if (const std::optional<QString> ufw = probe(QStringLiteral("ufw"), {QStringLiteral("status"), QStringLiteral("verbose")}))
        if (const std::optional<bool> allows = ufwAllows(*ufw, port))
            return *allows;
    return true;
}

} // namespace kl
