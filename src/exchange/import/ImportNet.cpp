#include "exchange/import/ImportNet.h"

#include "common/places/GeocodeAnswer.h"
#include "platform/net/HttpClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace kl::gedcom {

std::function<std::optional<TPlaceDataObj>(const QString&)> makeImportGeocoder(GeocodingSettings settings)
{
    struct State {
        GeocodingSettings settings;
        int failuresInRow = 0;
        bool stopped = false;
    };
    auto state = std::make_shared<State>();
    state->settings = std::move(settings);
    return [state](const QString& text) -> std::optional<TPlaceDataObj> {
        if (state->stopped)
            return std::nullopt;
        net::HttpOptions options;
        options.connectTimeoutMs = state->settings.connectTimeoutMs;
        options.totalTimeoutMs = state->settings.totalTimeoutMs;
        options.caFile = state->settings.caFile;
        const net::HttpResponse answer = net::httpGet(
            GeocodingProvider::requestUrl(state->settings.urlTemplate, text, state->settings.langCode, state->settings.key),
            options);
        if (!answer.ok()) {
            state->stopped = ++state->failuresInRow >= 3;
            return std::nullopt;
        }
        state->failuresInRow = 0;
        const QString status = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("status")).toString();
        if (status == QLatin1String("OVER_QUERY_LIMIT") || status == QLatin1String("REQUEST_DENIED")) {
            state->stopped = true;
            return std::nullopt;
        }
        const std::vector<TPlaceData> found = parseGeocodeAnswer(answer.body);
        if (found.empty())
            return std::nullopt;
        TPlaceDataObj value;
        value.setFromSuggestion(found.front());
        value.Modified = true;
        return value;
    };
}

QString downloadMediaFile(const QString& url, const QString& file)
{
    net::HttpOptions options;
    options.connectTimeoutMs = 10000;
    options.totalTimeoutMs = 120000;
    options.maxBodyBytes = 50LL * 1024 * 1024;
    const net::HttpResponse answer = net::httpGet(url, options);
    if (!answer.ok())
        return {};
    QFile out(file);
    if (!out.open(QIODevice::NewOnly | QIODevice::WriteOnly) || out.write(answer.body) != answer.body.size()) {
        out.remove();
        return {};
    }
    return file;
}

} // namespace kl::gedcom
