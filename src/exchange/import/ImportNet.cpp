#include "exchange/import/ImportNet.h"

#include "common/places/GeocodeAnswer.h"
#include "exchange/import/GedzipPackage.h"
#include "platform/net/HttpClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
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
    // The default 16 MiB cap, and only addresses on the internet: a file
    // from a stranger must not make the program call into the user's own
    // machine or network.
    options.publicAddressesOnly = true;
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

QStringList mediaHosts(const QString& gedcomFile, const std::atomic_bool* cancel)
{
    const auto cancelled = [cancel] { return cancel && *cancel; };
    QStringList hosts;
    QByteArray bytes;
    if (isZipFile(gedcomFile)) {
        // A GEDZIP package: the links of its GEDCOM file.
        try {
            bytes = zip::readEntry(gedcomFile, QString::fromLatin1(kGedzipGedcomName));
        } catch (const std::exception&) {
            return hosts;
        }
    } else {
        QFile f(gedcomFile);
        if (!f.open(QIODevice::ReadOnly))
            return hosts;
        while (!f.atEnd() && !cancelled()) {
            const QByteArray part = f.read(1 << 20);
            if (part.isEmpty())
                break;
            bytes += part;
        }
    }
    // Any encoding GEDCOM allows writes these ASCII words the same way but
    // UTF-16, which is read through its text.
    QString text;
    if (bytes.size() >= 2 && (bytes[0] == 0 || bytes[1] == 0 || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
        const bool le = bytes.startsWith("\xFF\xFE") || bytes[1] == 0;
        text = QStringDecoder(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE)(bytes);
    } else {
        text = QString::fromLatin1(bytes);
    }
    bytes.clear();
    static const QRegularExpression fileLine(QStringLiteral("^\\s*\\d+\\s+FILE\\s+((?:https?://|www\\.)\\S+)"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QSet<QString> seen;
    // Read a block of whole lines at a time, so that Cancel is answered.
    constexpr qsizetype kBlock = 1 << 20;
    for (qsizetype from = 0; from < text.size() && !cancelled();) {
        qsizetype to = text.indexOf(QLatin1Char('\n'), std::min(from + kBlock, text.size() - 1));
        to = to < 0 ? text.size() : to + 1;
        for (auto it = fileLine.globalMatch(QStringView(text).mid(from, to - from)); it.hasNext();) {
            QString address = it.next().captured(1);
            if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
                address.prepend(QStringLiteral("https://"));
            const QString host = QUrl(address).host().toLower();
            if (!host.isEmpty() && !seen.contains(host)) {
                seen.insert(host);
                hosts << host;
            }
        }
        from = to;
    }
    return cancelled() ? QStringList() : hosts;
}

} // namespace kl::gedcom
