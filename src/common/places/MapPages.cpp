/*
 * Builds the HTML of a map page from a stored resource and the settings. mapPage reads the keys,
 * mapResourceName picks the resource, and mapPageFromResource puts the provider's script tag in
 * place of a marker in the text. The resource name alone carries provider and language between
 * these steps, so its prefix and suffix must stay the same in both functions.
 */
#include "common/places/MapPages.h"

#include "common/places/GeocodingProvider.h"
#include "common/utils/ResUnit.h"
#include "platform/settings/Registry.h"
#include "platform/text/Escape.h"

#include <QUrl>

namespace kl {

namespace {

// The page resources must contain exactly this text; without it the replacement does nothing and
// the page gets no provider script.
constexpr const char* kPlaceholder = "<!--PROVIDER_SCRIPT-->";

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString mapResourceName(MapKind kind, int typeMaps, const QString& projectLangCode)
{
    const QString base = kind == MapKind::Detail ? QStringLiteral("DETAIL") : QStringLiteral("MAIN");
    if (typeMaps == 0)
        return QStringLiteral("MAP_GOOGLE_") + base;
    // Blanks and letter case do not matter: " ua " gives "MAP_YANDEX_DETAIL" for a detail map,
    // "de" gives "MAP_YANDEX_DETAIL_EN".
    const QString code = projectLangCode.trimmed().toUpper();
    const bool russian = code == QLatin1String("RU") || code == QLatin1String("UA");
    return QStringLiteral("MAP_YANDEX_") + base + (russian ? QString() : QStringLiteral("_EN"));
}

QString mapPageFromResource(const QString& resourceName, const QString& googleKey, const QString& yandexKey)
{
    QString page = ResourceToString(resourceName);
    QString src;
    if (resourceName.startsWith(QLatin1String("MAP_GOOGLE"))) {
        src = QStringLiteral("https://maps.googleapis.com/maps/api/js?key=") + encoded(googleKey)
              + QStringLiteral("&sensor=true");
    } else {
        const bool english = resourceName.endsWith(QLatin1String("_EN"));
        src = QStringLiteral("https://api-maps.yandex.ru/2.1/?lang=")
              + (english ? QStringLiteral("en_US") : QStringLiteral("ru_RU"));
        if (!yandexKey.isEmpty())
            src += QStringLiteral("&apikey=") + encoded(yandexKey);
    }
    // A second layer of escaping, for the HTML attribute: the "&" between the parameters must be
    // escaped there, while the keys were already percent-encoded for the address.
    const QString tag = QStringLiteral("<script src=\"") + text::escapeHtml(src) + QStringLiteral("\"></script>");
    page.replace(QString::fromLatin1(kPlaceholder), tag);
    return page;
}

const QStringList& mapProviderHosts()
{
    static const QStringList hosts = {QStringLiteral("google.com"),  QStringLiteral("googleapis.com"),
                                      QStringLiteral("gstatic.com"), QStringLiteral("yandex.ru"),
                                      QStringLiteral("yandex.net"),  QStringLiteral("yandex.com"),
                                      QStringLiteral("yastatic.net")};
    return hosts;
}

QString mapPage(MapKind kind, int typeMaps, const QString& projectLangCode)
{
    QString googleKey, yandexKey;
    Registry reg;
    if (reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), false)) {
        googleKey = reg.readString(QStringLiteral("GeocodingKey"));
        yandexKey = reg.readString(QStringLiteral("YandexMapsKey"));
    }
    // Only the Google key has a default; an empty Yandex key stays empty and its parameter is
    // dropped.
    if (googleKey.isEmpty())
        googleKey = QString::fromLatin1(kDefaultGeocodingKey);
    return mapPageFromResource(mapResourceName(kind, typeMaps, projectLangCode), googleKey, yandexKey);
}

} // namespace kl
