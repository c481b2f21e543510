#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kl {

// "FileVersion" and "ProductVersion" give the program's version (four numbers,
// "1.16.0.0"); any other name gives "".
QString GetVersionInfoValue(const QString& name);
// There is no Internet Explorer here: always "".
QString GetIEVersion(bool majorOnly = false);
// Whether the system reports a connection; true when it cannot tell.
bool IsInternetConnected();
// Runs a firewall's command line tool: its standard output, or nullopt when
// the tool is not installed, fails or takes too long.
using FirewallProbe = std::function<std::optional<QString>(const QString& program, const QStringList& args)>;
std::optional<QString> runFirewallTool(const QString& program, const QStringList& args);
// Whether the synchronisation server's TCP `port` is open to other machines:
// with firewalld running ("firewall-cmd --state"), whether it lets the port
// in ("--query-port"); with ufw active ("ufw status verbose"), whether the
// incoming policy allows or a rule lets the port in. True when no firewall is
// active or its answer cannot be read (no false warnings).
bool IsFirewallRuleEnabled(int port, const FirewallProbe& probe = runFirewallTool);

} // namespace kl
