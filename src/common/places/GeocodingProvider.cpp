/*
 * Looks a typed address up on the web geocoder in one blocking call. The settings come from the
 * registry with built-in fallbacks, the address, language code and key are encoded into the
 * request template, and the body of a successful answer goes to parseGeocodeAnswer. The template
 * filler keeps no state and takes any number of values, so it also suits a request with more
 * fields than the address lookup has.
 */
#include "common/places/GeocodingProvider.h"

#include "common/places/GeocodeAnswer.h"
#include "platform/net/HttpClient.h"
#include "platform/settings/Registry.h"
#include "platform/ui/WaitCursor.h"

#include <QUrl>

namespace kl {

GeocodingSettings GeocodingSettings::fromRegistry(const QString& langCode)
{
    GeocodingSettings s;
    s.langCode = langCode;
    Registry reg;
    if (reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), false)) {
        s.urlTemplate = reg.readString(QStringLiteral("GeocodingURL"));
        s.urlTemplate2 = reg.readString(QStringLiteral("GeocodingURL_2"));
        s.key = reg.readString(QStringLiteral("GeocodingKey"));
    }
    // These checks stand outside the block above, so they also supply the defaults when the
    // registry key cannot be opened.
    if (s.urlTemplate.trimmed().isEmpty())
        s.urlTemplate = QString::fromLatin1(kDefaultGeocodingUrl);
    if (s.urlTemplate2.trimmed().isEmpty())
        s.urlTemplate2 = QString::fromLatin1(kDefaultGeocodingUrl2);
    if (s.key.isEmpty())
        s.key = QString::fromLatin1(kDefaultGeocodingKey);
    return s;
}

GeocodingProvider::GeocodingProvider(GeocodingSettings settings)
    : settings_(std::move(settings))
{
}

QString GeocodingProvider::requestUrl(const QString& urlTemplate, const QString& address, const QString& langCode,
                                      const QString& key)
{
    return fillTemplate(urlTemplate, {address, langCode, key});
}

// One pass over the template: inserted values go straight to the output and are not scanned again.
// For example "q=%s&r=%%" with "a b" gives "q=a%20b&r=%".
QString GeocodingProvider::fillTemplate(const QString& urlTemplate, const QStringList& values)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < urlTemplate.size(); ++i) {
        const QChar ch = urlTemplate.at(i);
        if (ch == QLatin1Char('%') && i + 1 < urlTemplate.size()) {
            const QChar kind = urlTemplate.at(i + 1);
            if (kind == QLatin1Char('s')) {
                // Every byte outside the unreserved set is escaped: "&", "=",
                // "#" and blanks in a name cannot reshape the query.
                if (next < values.size())
                    out += QString::fromLatin1(QUrl::toPercentEncoding(values[next]));
                // Counts on even when the values have run out, so a surplus "%s" becomes nothing;
                // surplus values are ignored.
                ++next;
                ++i;
                continue;
            }
            if (kind == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        // A "%" at the end or before any other character is copied as it stands.
        out += ch;
    }
    return out;
}

std::vector<TPlaceData> GeocodingProvider::suggest(const QString& text)
{
    ui::WaitScope wait;
    net::HttpOptions options;
    options.connectTimeoutMs = settings_.connectTimeoutMs;
    options.totalTimeoutMs = settings_.totalTimeoutMs;
    options.caFile = settings_.caFile;
    const net::HttpResponse answer =
        net::httpGet(requestUrl(settings_.urlTemplate, text, settings_.langCode, settings_.key), options);
    if (!answer.ok())
        return {};
    return parseGeocodeAnswer(answer.body);
}

} // namespace kl
