/*
 * Turns a person's events into the script calls that draw them on a map page. numberLifePath must
 * run first, because lifePathCalls skips rows whose REC_NO is below 1. Each remaining row gets
 * balloon HTML in the form of its map provider, and then a marker call by coordinates or by name.
 * On the non-Google page each call also carries the previous point and the totals.
 */
#include "common/places/LifePath.h"

#include "platform/text/Escape.h"
#include "platform/text/ScriptCall.h"

namespace kl {

using text::escapeHtml;
using text::scriptCall;

int numberLifePath(std::vector<LifePathRow>& rows)
{
    // Rows with, without and with a place get 1, 0 and 2, and the result is 2.
    int next = 1;
    for (LifePathRow& r : rows)
        r.REC_NO = r.hasPlace ? next++ : 0;
    return next - 1;
}

QString balloonNotes(const QString& notes)
{
    // Escaping comes first; done later it would turn the "<br>" tags into visible text.
    QString s = escapeHtml(notes);
    // The pair is replaced before the lone LF, otherwise a CR would be left in front of each
    // "<br>".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    s.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return s;
}

namespace {

QString googleBalloon(const LifePathRow& r, const LifePathLabels& l)
{
    // Escapes the label only: the value is inserted as markup, so callers pass it already escaped.
    auto para = [](const QString& label, const QString& value) -> QString {
        return QStringLiteral("<p><b style=\"font-weight: 600;\">") + escapeHtml(label) + QStringLiteral(":</b> ") + value
               + QStringLiteral("</p>");
    };
    return QStringLiteral("<div id=\"content\"><div id=\"siteNotice\"></div><h1 id=\"firstHeading\" class=\"firstHeading\">")
           + escapeHtml(r.EVEN_TYPE_NAME) + QStringLiteral("</h1><div id=\"bodyContent\">") + para(l.place, escapeHtml(r.PLACE_NAME))
           + para(l.date, escapeHtml(r.DATE_STR)) + para(l.addInfo, escapeHtml(r.ADD_INFO)) + para(l.comment, balloonNotes(r.NOTES))
           + QStringLiteral("</div></div>");
}

QString yandexBalloon(const LifePathRow& r, const LifePathLabels& l)
{
    // Unlike the Google balloon, empty parts are left out here together with their labels.
    QString out;
    if (!r.ADD_INFO.isEmpty())
        out += QStringLiteral("<b>") + escapeHtml(l.addInfo) + QStringLiteral(":</b><br/><span class=description>")
               + escapeHtml(r.ADD_INFO) + QStringLiteral("</span>");
    const QString notes = balloonNotes(r.NOTES);
    if (!notes.isEmpty())
        out += QStringLiteral("<b>") + escapeHtml(l.comment) + QStringLiteral(":</b><br/><span class=description>") + notes
               + QStringLiteral("</span>");
    return out;
}

} // namespace

QStringList lifePathCalls(const std::vector<LifePathRow>& rows, int typeMaps, const LifePathLabels& labels)
{
    QStringList calls{QStringLiteral("ClearMarkerAndLines()")};
    int n = 0;
    for (const LifePathRow& r : rows)
        n += r.REC_NO >= 1 ? 1 : 0;
    // Lines join neighbouring points, so 3 numbered rows need 2 lines, while 0 or 1 need none.
    const int lines = n > 1 ? n - 1 : 0;
    // The previous point: 0, 0 stands for none.
    double prevLat = 0, prevLng = 0;
    QString prevPlace = QStringLiteral(" ");
    for (const LifePathRow& r : rows) {
        if (r.REC_NO < 1)
            continue;
        const bool known = r.LATITUDE.has_value() && r.LONGITUDE.has_value();
        const QString no = QString::number(r.REC_NO);
        if (typeMaps == 0) {
            const QString html = googleBalloon(r, labels);
            if (known)
                calls << scriptCall(QStringLiteral("AddMarker"), {text::scriptNumber(*r.LATITUDE), text::scriptNumber(*r.LONGITUDE),
                                                                  no, r.EVEN_TYPE_NAME, r.DATE_STR, html});
            else if (!r.PLACE_NAME.isEmpty())
                calls << scriptCall(QStringLiteral("AddMarkerName"), {r.PLACE_NAME, no, r.EVEN_TYPE_NAME, r.DATE_STR, html});
        } else {
            const QString html = yandexBalloon(r, labels);
            if (known)
                calls << scriptCall(QStringLiteral("AddMarker"), {*r.LATITUDE, *r.LONGITUDE, prevLat, prevLng, prevPlace, no,
                                                                  r.EVEN_TYPE_NAME, r.DATE_STR, html, lines, n});
            else if (!r.PLACE_NAME.isEmpty())
                calls << scriptCall(QStringLiteral("AddMarkerName"), {r.PLACE_NAME, prevLat, prevLng, prevPlace, no,
                                                                      r.EVEN_TYPE_NAME, r.DATE_STR, html, lines, n});
        }
        // Moves on for every numbered row, even one that got no call. After a row named "Tver"
        // without coordinates the next call receives 0, 0 and "Tver", so the name is what
        // identifies the previous point.
        prevLat = known ? *r.LATITUDE : 0;
        prevLng = known ? *r.LONGITUDE : 0;
        prevPlace = r.PLACE_NAME;
    }
    if (typeMaps == 0)
        calls << QStringLiteral("ShowMarkerAndLines()");
    return calls;
}

} // namespace kl
