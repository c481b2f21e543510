/*
 * Asks Qt's reachability backend, loaded when there is none yet, whether the system is connected;
 * only a definite Disconnected gives false, so local-only access counts as online.
 */
#include "platform/net/NetworkState.h"

#include <QNetworkInformation>

namespace kl::net {

bool isOnline()
{
    if (!QNetworkInformation::instance()
        && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return true;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return false;
    default:
        return true;
    }
}

} // namespace kl::net
