/*
 * Writes the script calls that put numbered event markers with their balloons on a map page. Rows
 * must pass through numberEventOverlay first, because a row whose REC_NO is below 1 yields no
 * call. An OverlayWriter then appends one call per row, reusing escaped pieces while the type or
 * place stays the same; typeMaps 0 selects one call and balloon form, other values a second one.
 * eventOverlayCalls returns the calls singly, while sendEventOverlay joins them in one buffer and
 * hands over each full batch.
 */
#include "common/places/EventOverlay.h"

#include "common/places/LifePath.h"
#include "platform/text/Escape.h"
#include "platform/text/ScriptCall.h"

#include <algorithm>

namespace kl {

using text::appendJsonLiteral;
using text::escapeHtml;
using text::scriptNumber;

// Old numbers are overwritten, so it can run again after the rows change. Rows with, without and
// with a place get 1, 0 and 2, and the result is 2.
int numberEventOverlay(std::vector<EventOverlayRow>& rows)
{
    int next = 1;
    for (EventOverlayRow& r : rows)
        r.REC_NO = r.hasPlace ? next++ : 0;
    return next - 1;
}

namespace {

// Counts over the whole overlay, not per script, so the total written into the calls is the same
// in each batch.
int markerCount(const std::vector<EventOverlayRow>& rows)
{
    int markers = 0;
    for (const EventOverlayRow& r : rows)
        markers += r.REC_NO >= 1 ? 1 : 0;
    return markers;
}

// Appends the inside of the JSON literal of `s` (the literal without its quotes).
void appendJsonBody(QString& out, const QString& s, QString& scratch)
{
    // Empties the buffer but keeps its memory for the next text. `s` must not be the scratch
    // string itself, as it would be wiped here before being read.
    scratch.resize(0);
    appendJsonLiteral(scratch, s);
    // Skips the opening quote and leaves off the closing one; an empty text gives a literal of two
    // quotes, hence nothing.
    out.append(scratch.constData() + 1, scratch.size() - 2);
}

// Allocates its own buffers, which suits the pieces built once; texts written per row use
// appendJsonBody with a shared scratch.
QString jsonBody(const QString& s)
{
    QString out, scratch;
    appendJsonBody(out, s, scratch);
    return out;
}

// Appends `s` escaped for HTML and then for the JSON literal the balloon
// travels in. Most texts hold nothing either would change: they are copied
// as they stand.
void appendBalloonText(QString& out, const QString& s, QString& scratch)
{
    const QChar* p = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i].unicode();
        // One such character sends the whole text through both escapes. Nothing has been appended
        // by then, so the early return leaves no half copy. HTML comes first, because the page
        // undoes the script literal before it reads the markup.
        if (u < 0x20 || u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'' || u == u'\\'
            || QChar::isSurrogate(u)) {
            appendJsonBody(out, escapeHtml(s), scratch);
            return;
        }
    }
    out.append(p, n);
}

void appendInteger(QString& out, int value)
{
    // Room for ten digits and a minus sign of a 32-bit int, filled from the end.
    char16_t digits[12];
    int at = 12;
    // Negation is done unsigned because -value would overflow for the smallest int; -2147483648
    // becomes 2147483648 here.
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The body runs before the test, so 0 still writes one digit.
    do {
        digits[--at] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        digits[--at] = u'-';
    // `at` stands on the first character written: 305 leaves it at 9, and three characters are
    // appended.
    out.append(reinterpret_cast<const QChar*>(digits + at), 12 - at);
}

// Writes the calls of the main map page's overlay. What every call of one
// overlay shares (the captions, the type's name) and what the events of one
// place share (its coordinates or name) are written into pieces once, already
// escaped, so that a call costs little more than copying them.
class OverlayWriter {
public:
    // Builds the pieces that no row changes. They are insides of a literal: its opening quote is
    // written by append() and its closing quote is in tail_, so an unescaped quote in between
    // would end the balloon early.
    OverlayWriter(int typeMaps, const EventOverlayLabels& labels, int markers)
        : google_(typeMaps == 0)
    {
        if (google_) {
            // Leaves its paragraph open for the value, which is why the pieces below begin with
            // the closing tag. The stated return type forces a real QString; a string builder
            // expression would refer to temporaries that are gone after the return.
            const auto para = [](const QString& label) -> QString {
                return QStringLiteral("<p><b style=\"font-weight: 600;\">") + escapeHtml(label) + QStringLiteral(":</b> ");
            };
            participant_ = jsonBody(para(labels.participant));
            afterName_ = jsonBody(QStringLiteral("</p>") + para(labels.place));
            afterPlace_ = jsonBody(QStringLiteral("</p>") + para(labels.date));
            afterDate_ = jsonBody(QStringLiteral("</p>") + para(labels.comment));
            // The last quote and parenthesis are script syntax and stay outside jsonBody, which
            // would escape the quote.
            tail_ = jsonBody(QStringLiteral("</p></div></div>")) + QStringLiteral("\")");
        } else {
            participant_ = jsonBody(QStringLiteral("<b>") + escapeHtml(labels.participant)
                                    + QStringLiteral(":</b><br/><span class=description>"));
            afterName_ = jsonBody(QStringLiteral("</span>"));
            notesHead_ = jsonBody(QStringLiteral("<b>") + escapeHtml(labels.comment)
                                  + QStringLiteral(":</b><br/><span class=description>"));
            // Here the marker total is the last argument of the call; the other form does not use
            // it.
            tail_ = QStringLiteral("\", 0, ") + QString::number(markers) + QLatin1Char(')');
        }
    }

    // Appends the call that shows one row; false (and nothing appended) for a
    // row without a marker.
    bool append(QString& out, const EventOverlayRow& r)
    {
        if (r.REC_NO < 1)
            return false;
        // One coordinate alone counts as none, and the row falls back to its place name. Both
        // refusals come before anything is appended or cached.
        const bool known = r.LATITUDE.has_value() && r.LONGITUDE.has_value();
        if (!known && r.PLACE_NAME.isEmpty())
            return false;
        // These two must run before the pieces are copied, as they bring typeJson_, balloonHead_,
        // placeHead_ and placeHtml_ up to this row.
        takeType(r.EVEN_TYPE_NAME);
        takePlace(r);
        // With typeMaps 0, row 3 of type "Birth" at 55.5 and 37.6 starts as AddMarker("55.5",
        // "37.6", "3", "Birth", followed by the date and the balloon.
        out += placeHead_;
        out += QLatin1Char('"');
        appendInteger(out, r.REC_NO);
        out += QLatin1String("\", ");
        out += typeJson_;
        out += QLatin1String(", ");
        appendJsonLiteral(out, r.DATE_STR);
        out += QLatin1String(", \"");
        out += balloonHead_;
        appendBalloonText(out, r.PERS_NAME, scratch_);
        out += afterName_;
        if (google_) {
            out += placeHtml_;
            out += afterPlace_;
            appendBalloonText(out, r.DATE_STR, scratch_);
            out += afterDate_;
            // Without notes this form still shows the comment caption, already part of afterDate_;
            // the other form drops caption and value together.
            if (!r.NOTES.isEmpty())
                appendJsonBody(out, balloonNotes(r.NOTES), scratch_);
        } else if (!r.NOTES.isEmpty()) {
            out += notesHead_;
            appendJsonBody(out, balloonNotes(r.NOTES), scratch_);
            out += afterName_; // "</span>"
        }
        out += tail_;
        return true;
    }

private:
    void takeType(const QString& name)
    {
        // Remembers one type, so rows grouped by type gain most. The flag is needed for a first
        // row with an empty name: it equals the initial typeName_, and its pieces would otherwise
        // stay unbuilt.
        if (typeTaken_ && name == typeName_)
            return;
        typeTaken_ = true;
        typeName_ = name;
        typeJson_.resize(0);
        appendJsonLiteral(typeJson_, name);
        balloonHead_.resize(0);
        if (google_) {
            balloonHead_ = jsonBody(
                QStringLiteral("<div id=\"content\"><div id=\"siteNotice\"></div><h1 id=\"firstHeading\" "
                               "class=\"firstHeading\">")
                + escapeHtml(name) + QStringLiteral("</h1><div id=\"bodyContent\">"));
        }
        // Outside the typeMaps 0 form there is no heading, and this is the whole balloon head.
        balloonHead_ += participant_;
    }

    void takePlace(const EventOverlayRow& r)
    {
        // Name and both coordinates must match, since the same name may stand at different points.
        // Two absent coordinates compare equal, so places known by name alone are reused too.
        if (placeTaken_ && r.PLACE_NAME == placeName_ && r.LATITUDE == latitude_ && r.LONGITUDE == longitude_)
            return;
        placeTaken_ = true;
        placeName_ = r.PLACE_NAME;
        latitude_ = r.LATITUDE;
        longitude_ = r.LONGITUDE;
        placeHead_.resize(0);
        // Tests presence, not value: a coordinate of 0 is a real one and still gives AddMarker.
        if (latitude_ && longitude_) {
            placeHead_ += QLatin1String("AddMarker(");
            appendJsonLiteral(placeHead_, scriptNumber(*latitude_));
            placeHead_ += QLatin1String(", ");
            appendJsonLiteral(placeHead_, scriptNumber(*longitude_));
        } else {
            placeHead_ += QLatin1String("AddMarkerName(");
            appendJsonLiteral(placeHead_, placeName_);
        }
        // The overlay joins no points: no previous point, no lines.
        placeHead_ += google_ ? QLatin1String(", ") : QLatin1String(", 0, 0, \"\", ");
        // Stays empty in the form whose balloon does not show the place.
        placeHtml_.resize(0);
        if (google_)
            appendBalloonText(placeHtml_, placeName_, scratch_);
    }

    const bool google_;
    QString participant_, afterName_, afterPlace_, afterDate_, notesHead_, tail_;
    bool typeTaken_ = false;
    QString typeName_, typeJson_, balloonHead_;
    bool placeTaken_ = false;
    QString placeName_;
    std::optional<double> latitude_, longitude_;
    QString placeHead_, placeHtml_;
    // Shared by the append helpers; each use clears it first, so no text carries over.
    QString scratch_;
};

} // namespace

QStringList eventOverlayCalls(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels)
{
    OverlayWriter writer(typeMaps, labels, markerCount(rows));
    QStringList calls;
    for (const EventOverlayRow& r : rows) {
        QString call;
        if (writer.append(call, r))
            calls << call;
    }
    return calls;
}

void sendEventOverlay(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels,
                      const std::function<void(const QString&)>& send, int perScript)
{
    OverlayWriter writer(typeMaps, labels, markerCount(rows));
    // At least one call per script. With 0 the counter below would never meet the step, and all
    // calls would pile up in one script.
    const int step = std::max(1, perScript);
    QString script;
    int inScript = 0;
    for (const EventOverlayRow& r : rows) {
        // The separator is written before it is known whether the row yields a call; cutting back
        // to this mark removes it when the row is refused.
        const qsizetype mark = script.size();
        if (inScript > 0)
            script += QLatin1String(";\n");
        if (!writer.append(script, r)) {
            script.truncate(mark);
            continue;
        }
        if (++inScript == step) {
            script += QLatin1Char(';');
            const qsizetype size = script.size();
            send(script);
            inScript = 0;
            // A receiver that keeps the QString shares its data, so the buffer is no longer
            // detached and a fresh one is started.
            if (script.isDetached()) {
                // Not kept by the receiver: written over by the next script.
                script.resize(0);
            } else {
                // The next script is about as long as this one: one allocation.
                script = QString();
                script.reserve(size + size / 8);
            }
        }
    }
    // Sends the remainder: 700 calls at 300 per script go out as 300, 300 and 100. After an exact
    // multiple nothing is left and no empty script is sent.
    if (inScript > 0) {
        script += QLatin1Char(';');
        send(script);
    }
}

QStringList eventOverlayScripts(const std::vector<EventOverlayRow>& rows, int typeMaps, const EventOverlayLabels& labels,
                                int perScript)
{
    QStringList scripts;
    // The list keeps each script, so the sender takes its fresh-buffer branch every time.
    sendEventOverlay(rows, typeMaps, labels, [&scripts](const QString& script) { scripts << script; }, perScript);
    return scripts;
}

QStringList batchScripts(const QStringList& calls, int perScript)
{
    QStringList out;
    const int step = std::max(1, perScript);
    for (qsizetype i = 0; i < calls.size(); i += step) {
        const qsizetype end = std::min(calls.size(), i + step);
        qsizetype size = 0;
        // Two more characters per call for ";\n"; the last call needs just ";", so the reserve
        // suffices.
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
