#pragma once

#include <QString>
#include <QStringList>

namespace kl {

// The two kinds of map page: one place, or numbered places joined by arrows.
enum class MapKind { Detail, Main };

// The page resource for a map: Google when `typeMaps` is 0, else Yandex in
// Russian for the project language codes "RU" and "UA", in English otherwise.
QString mapResourceName(MapKind kind, int typeMaps, const QString& projectLangCode);

// The page text with its provider script filled in: the Google pages take the
// "GeocodingKey" setting, the Yandex pages "YandexMapsKey" (left out when
// empty) and their language; both under "SOFTWARE\KL\fmSetup".
QString mapPage(MapKind kind, int typeMaps, const QString& projectLangCode);

// The same from a resource name and the keys (the keys are encoded for the
// address and escaped for the attribute; the pages themselves hold none).
QString mapPageFromResource(const QString& resourceName, const QString& googleKey, const QString& yandexKey);

// The hosts (with their sub-domains) a map page may navigate to: the map
// providers' own; any other address from a page is refused.
const QStringList& mapProviderHosts();

} // namespace kl
