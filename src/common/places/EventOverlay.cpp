#include "common/places/EventOverlay.h"

#include "common/places/LifePath.h"
#include "platform/text/Escape.h"
#include "platform/text/ScriptCall.h"

namespace kl {

using text::escapeHtml;
using text::appendScriptCall;
using text::scriptNumber;

int numberEventOverlay(std::vector<EventOverlayRow>& rows)
{
    int next = 1;
    for (EventOverlayRow& r : rows)
        r.REC_NO = r.hasPlace ? next++ : 0;
    return next - 1;
}

namespace {

// The balloon texts are written into a buffer kept from row to row.
void googleBalloon(QString& out, const EventOverlayRow& r, const EventOverlayLabels& l)
{
    auto para = [&out](const QString& label, const QString& value) {
        out += QLatin1String("<p><b style=\"font-weight: 600;\">");
        out += escapeHtml(label);
        out += QLatin1String(":</b> ");
        out += value;
        out += QLatin1String("</p>");
    };
    out += QLatin1String("<div id=\"content\"><div id=\"siteNotice\"></div><h1 id=\"firstHeading\" class=\"firstHeading\">");
    out += escapeHtml(r.EVEN_TYPE_NAME);
    out += QLatin1String("</h1><div id=\"bodyContent\">");
    para(l.participant, escapeHtml(r.PERS_NAME));
    para(l.place, escapeHtml(r.PLACE_NAME));
    para(l.date, escapeHtml(r.DATE_STR));
    para(l.comment, balloonNotes(r.NOTES));
    out += QLatin1String("</div></div>");
}

void yandexBalloon(QString& out, const EventOverlayRow& r, const EventOverlayLabels& l)
{
    out += QLatin1String("<b>");
    out += escapeHtml(l.participant);
    out += QLatin1String(":</b><br/><span class=description>");
    out += escapeHtml(r.PERS_NAME);
    out += QLatin1String("</span>");
    const QString notes = balloonNotes(r.NOTES);
    if (!notes.isEmpty()) {
        out += QLatin1String("<b>");
        out += escapeHtml(l.comment);
        out += QLatin1String(":</b><br/><span class=description>");
        out += notes;
        out += QLatin1String("</span>");
    }
}

int markerCount(const std::vector<EventOverlayRow>& rows)
{
    int markers = 0;
    for (const EventOverlayRow& r : rows)
        markers += r.REC_NO >= 1 ? 1 : 0;
    return markers;
}

// Appends the call that shows one row; false (and nothing appended) for a row
// without a marker. `html` is a scratch buffer.
bool appendOverlayCall(QString& out, QString& html, const EventOverlayRow& r, int typeMaps,
                       const EventOverlayLabels& labels, int markers)
{
    if (r.REC_NO < 1)
        return false;
    const bool known = r.LATITUDE.has_value() && r.LONGITUDE.has_value();
    if (!known && r.PLACE_NAME.isEmpty())
        return false;
    const QString no = QString::number(r.REC_NO);
    html.resize(0);
    if (typeMaps == 0) {
        googleBalloon(html, r, labels);
        if (known)
            appendScriptCall(out, QStringLiteral("AddMarker"), {scriptNumber(*r.LATITUDE), scriptNumber(*r.LONGITUDE), no,
                                                                r.EVEN_TYPE_NAME, r.DATE_STR, html});
        else
            appendScriptCall(out, QStringLiteral("AddMarkerName"), {r.PLACE_NAME, no, r.EVEN_TYPE_NAME, r.DATE_STR, html});
    } else {
        yandexBalloon(html, r, labels);
        // The overlay joins no points: no previous point, no lines.
        if (known)
            appendScriptCall(out, QStringLiteral("AddMarker"), {scriptNumber(*r.LATITUDE), scriptNumber(*r.LONGITUDE), 0, 0,
                                                                QString(), no, r.EVEN_TYPE_NAME, r.DATE_STR, html, 0, markers});
        else
            appendScriptCall(out, QStringLiteral("AddMarkerName"), {r.PLACE_NAME, 0, 0, QString(), no, r.EVEN_TYPE_NAME,
                                                                    r.DATE_STR, html, 0, markers});
    }
    return true;
}

} // namespace

QStringList eventOverlayCalls(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels)
{
    const int markers = markerCount(rows);
    QStringList calls;
    QString html;
    for (const EventOverlayRow& r : rows) {
        QString call;
        if (appendOverlayCall(call, html, r, typeMaps, labels, markers))
            calls << call;
    }
    return calls;
}

QStringList eventOverlayScripts(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels,
                                int perScript)
{
    const int markers = markerCount(rows);
    const int step = std::max(1, perScript);
    QStringList scripts;
    QString script;
    QString html;
    int inScript = 0;
    qsizetype lastSize = 0;
    for (const EventOverlayRow& r : rows) {
        const qsizetype mark = script.size();
        if (inScript > 0)
            script += QLatin1String(";\n");
        if (!appendOverlayCall(script, html, r, typeMaps, labels, markers)) {
            script.truncate(mark);
            continue;
        }
        if (++inScript == step) {
            script += QLatin1Char(';');
            lastSize = script.size();
            scripts << script;
            // The next script is about as long as this one: one allocation.
            script = QString();
            script.reserve(lastSize + lastSize / 8);
            inScript = 0;
        }
    }
    if (inScript > 0) {
        script += QLatin1Char(';');
        scripts << script;
    }
    return scripts;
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
