#pragma once

#include <QString>

namespace kl {

// "FileVersion" and "ProductVersion" give the program's version (four numbers,
// "1.16.0.0"); any other name gives "".
QString GetVersionInfoValue(const QString& name);
// There is no Internet Explorer here: always "".
QString GetIEVersion(bool majorOnly = false);
// Whether the system reports a connection; true when it cannot tell.
bool IsInternetConnected();
// The firewall rule of the synchronisation server cannot be asked for on this
// platform; true, so that no warning is shown.
bool IsFirewallRuleEnabled();

} // namespace kl
