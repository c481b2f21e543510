#include "common/places/EventOverlay.h"

#include "common/places/LifePath.h"
#include "platform/text/Escape.h"
#include "platform/text/ScriptCall.h"

namespace kl {

using text::escapeHtml;
using text::scriptCall;
using text::scriptNumber;

int numberEventOverlay(std::vector<EventOverlayRow>& rows)
{
    int next = 1;
    for (EventOverlayRow& r : rows)
        r.REC_NO = r.hasPlace ? next++ : 0;
    return next - 1;
}

namespace {

QString googleBalloon(const EventOverlayRow& r, const EventOverlayLabels& l)
{
    auto para = [](const QString& label, const QString& value) -> QString {
        return QStringLiteral("<p><b style=\"font-weight: 600;\">") + escapeHtml(label) + QStringLiteral(":</b> ") + value
               + QStringLiteral("</p>");
    };
    return QStringLiteral("<div id=\"content\"><div id=\"siteNotice\"></div><h1 id=\"firstHeading\" class=\"firstHeading\">")
           + escapeHtml(r.EVEN_TYPE_NAME) + QStringLiteral("</h1><div id=\"bodyContent\">")
           + para(l.participant, escapeHtml(r.PERS_NAME)) + para(l.place, escapeHtml(r.PLACE_NAME))
           + para(l.date, escapeHtml(r.DATE_STR)) + para(l.comment, balloonNotes(r.NOTES)) + QStringLiteral("</div></div>");
}

QString yandexBalloon(const EventOverlayRow& r, const EventOverlayLabels& l)
{
    QString out = QStringLiteral("<b>") + escapeHtml(l.participant) + QStringLiteral(":</b><br/><span class=description>")
                  + escapeHtml(r.PERS_NAME) + QStringLiteral("</span>");
    const QString notes = balloonNotes(r.NOTES);
    if (!notes.isEmpty())
        out += QStringLiteral("<b>") + escapeHtml(l.comment) + QStringLiteral(":</b><br/><span class=description>") + notes
               + QStringLiteral("</span>");
    return out;
}

} // namespace

QStringList eventOverlayCalls(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels)
{
    int markers = 0;
    for (const EventOverlayRow& r : rows)
        markers += r.REC_NO >= 1 ? 1 : 0;
    QStringList calls;
    for (const EventOverlayRow& r : rows) {
        if (r.REC_NO < 1)
            continue;
        const bool known = r.LATITUDE.has_value() && r.LONGITUDE.has_value();
        const QString no = QString::number(r.REC_NO);
        if (typeMaps == 0) {
            const QString html = googleBalloon(r, labels);
            if (known)
                calls << scriptCall(QStringLiteral("AddMarker"), {scriptNumber(*r.LATITUDE), scriptNumber(*r.LONGITUDE), no,
                                                                  r.EVEN_TYPE_NAME, r.DATE_STR, html});
            else if (!r.PLACE_NAME.isEmpty())
                calls << scriptCall(QStringLiteral("AddMarkerName"), {r.PLACE_NAME, no, r.EVEN_TYPE_NAME, r.DATE_STR, html});
        } else {
            const QString html = yandexBalloon(r, labels);
            // The overlay joins no points: no previous point, no lines.
            if (known)
                calls << scriptCall(QStringLiteral("AddMarker"), {scriptNumber(*r.LATITUDE), scriptNumber(*r.LONGITUDE), 0, 0,
                                                                  QString(), no, r.EVEN_TYPE_NAME, r.DATE_STR, html, 0, markers});
            else if (!r.PLACE_NAME.isEmpty())
                calls << scriptCall(QStringLiteral("AddMarkerName"), {r.PLACE_NAME, 0, 0, QString(), no, r.EVEN_TYPE_NAME,
                                                                      r.DATE_STR, html, 0, markers});
        }
    }
    return calls;
}

QStringList batchScripts(const QStringList& calls, int perScript)
{
    QStringList out;
    const int step = std::max(1, perScript);
    for (qsizetype i = 0; i < calls.size(); i += step) {
        const qsizetype end = std::min(calls.size(), i + step);
        qsizetype size = 0;
        for (qsizetype k = i; k < end; ++k)
            size += calls[k].size() + 2;
        QString script;
        script.reserve(size);
        for (qsizetype k = i; k < end; ++k) {
            if (k > i)
                script += QLatin1String(";\n");
            script += calls[k];
        }
        script += QLatin1Char(';');
        out << script;
    }
    return out;
}

} // namespace kl
