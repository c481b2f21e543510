#include "common/utils/SystemInfo.h"

#include "platform/net/NetworkState.h"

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

bool IsFirewallRuleEnabled()
{
    return true;
}

} // namespace kl
