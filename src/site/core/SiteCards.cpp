/*
 * Shrinks chart pages by moving markup they have in common into files of the tree folder. fold()
 * handles one page: it replaces the card groups first, then the style, then single-element lines
 * met often enough, leaving numbered placeholders. The forms, styles and line counts grow from
 * page to page, and a number once given out must keep its meaning because earlier pages already
 * carry it. write() therefore comes after the last fold(). Nothing here locks, so calls on one
 * object must not overlap.
 */
#include "site/core/SiteCards.h"

#include "common/utils/PageText.h"
#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace kl::site {

const QString SiteCards::kScript = QStringLiteral("chart_cards.js");

namespace {

const QLatin1String kCardStart("<g class=\"g_node\"");

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Gives the index just past the run of digits at i, or i itself when no digit stands there.
qsizetype digitsEnd(QStringView s, qsizetype i)
{
    while (i < s.size() && isAsciiDigit(s[i]))
        ++i;
    return i;
}

// Where the group that starts at `from` ends (just past its "</g>"); -1 when
// the markup ends first.
qsizetype groupEnd(const QString& s, qsizetype from)
{
    int depth = 0;
    qsizetype i = from;
    while ((i = s.indexOf(QLatin1Char('<'), i)) >= 0) {
        const qsizetype close = s.indexOf(QLatin1Char('>'), i);
        if (close < 0)
            return -1;
        const QStringView tag = QStringView(s).mid(i, close - i + 1);
        if (tag == QLatin1String("</g>")) {
            if (--depth == 0)
                return close + 1;
        } else if (tag.size() > 3 && tag[1] == QLatin1Char('g') && (tag[2].isSpace() || tag[2] == QLatin1Char('>'))
                   && !tag.endsWith(QLatin1String("/>"))) {
            ++depth;
        }
        i = close + 1;
    }
    return -1;
}

} // namespace

// Splits a card into a form, which cards of one template can share, and its own values. A group
// tag holding 12, 340 and 200 with the text Ann inside gives four values; if its form is number 3,
// the result is 3<12<340<200<Ann.
QString SiteCards::foldCard(QStringView card)
{
    // The card's own numbers are those of its group's tag (its person and its
    // place); every other number of a card drawn at its origin is its
    // template's, written into the form. Texts between tags are the card's.
    const qsizetype groupTagEnd = card.indexOf(QLatin1Char('>'));
    QList<QStringView> own;
    for (qsizetype i = 0; i < groupTagEnd;) {
        if (!isAsciiDigit(card[i])) {
            ++i;
            continue;
        }
        const qsizetype j = digitsEnd(card, i);
        own << card.mid(i, j - i);
        i = j;
    }
    QJsonArray form;
    QString literal;
    QList<QStringView> values;
    // Closes the current literal and puts a value's index after it, so the form alternates text,
    // number, text. A number seen before reuses its index, while each text gets a new one: two
    // cards may have equal texts in one and different texts in the other.
    const auto value = [&](QStringView v, bool shared) {
        qsizetype index = shared ? values.indexOf(v) : -1;
        if (index < 0) {
            index = values.size();
            values << v;
        }
        form.append(literal);
        form.append(static_cast<int>(index));
        literal.clear();
    };
    bool inTag = false;
    for (qsizetype i = 0; i < card.size();) {
        const QChar c = card[i];
        if (inTag) {
            if (isAsciiDigit(c)) {
                const qsizetype j = digitsEnd(card, i);
                const QStringView digits = card.mid(i, j - i);
                // A template number that happens to equal one of the card's own becomes a value as
                // well. The card is still restored exactly, only under a different form.
                if (own.contains(digits))
                    value(digits, true);
                else
                    literal += digits;
                i = j;
                continue;
            }
            literal += c;
            inTag = c != QLatin1Char('>');
            ++i;
            continue;
        }
        if (c == QLatin1Char('<')) {
            literal += c;
            inTag = true;
            ++i;
            continue;
        }
        qsizetype j = card.indexOf(QLatin1Char('<'), i);
        if (j < 0)
            j = card.size();
        const QStringView text = card.mid(i, j - i);
        // Blank space between tags belongs to the template, so it stays in the form.
        if (text.trimmed().isEmpty())
            literal += text;
        else
            value(text, false);
        i = j;
    }
    // Added even when empty, so a form ends with a text.
    form.append(literal);
    QString out = QString::number(formOf(QString::fromUtf8(QJsonDocument(form).toJson(QJsonDocument::Compact))));
    // "<" can separate the values because none contains it: they are digits or text cut off before
    // the next "<".
    for (const QStringView v : values) {
        out += QLatin1Char('<');
        page::appendSingleQuoted(out, v);
    }
    return out;
}

// The number is the form's index in forms_, so entries may be appended but not reordered or
// removed.
int SiteCards::formOf(const QString& formText)
{
    // The same form on any page of the site is one form.
    auto at = formByText_.constFind(formText);
    if (at == formByText_.cend()) {
        at = formByText_.insert(formText, static_cast<int>(forms_.size()));
        forms_ << formText;
    }
    return *at;
}

QString SiteCards::foldRepeatedLines(const QString& body, bool& folded)
{
    // A line is folded from its 32nd time on: the lines every page of a kind
    // shares (a fan's sectors) fold, while those a few pages share (a couple's
    // line on the charts of their descendants) stay out of the script that
    // every chart page loads. A bound on what is counted: past it, only lines
    // counted before fold.
    constexpr int kFoldFrom = 32;
    constexpr qsizetype kMostLinesMet = 2'000'000;
    constexpr qsizetype kShortestLine = 48;
    QString out;
    out.reserve(body.size() / 2);
    qsizetype from = 0;
    while (from < body.size()) {
        qsizetype end = body.indexOf(QLatin1Char('\n'), from);
        end = end < 0 ? body.size() : end + 1;
        QStringView line = QStringView(body).mid(from, end - from);
        from = end;
        // The line break is set apart, so the same element followed by LF or CRLF is one form.
        qsizetype ending = 0;
        while (ending < line.size() && (line[line.size() - 1 - ending] == QLatin1Char('\n')
                                        || line[line.size() - 1 - ending] == QLatin1Char('\r')))
            ++ending;
        const QStringView element = line.first(line.size() - ending);
        const QStringView tag = element.trimmed();
        // One element alone on its line: "<name .../>", holding no other tag.
        const bool alone = element.size() >= kShortestLine && tag.startsWith(QLatin1Char('<')) && tag.size() > 2
            && tag[1].isLetter() && tag.endsWith(QLatin1String("/>")) && tag.count(QLatin1Char('<')) == 1
            && tag.count(QLatin1Char('>')) == 1 && !tag.contains(QLatin1String("data-card"));
        if (!alone) {
            out += line;
            continue;
        }
        QJsonArray form;
        // The form is a single text without values, so its placeholder holds a number alone.
        // Indentation is part of it, so lines indented differently are different forms.
        form.append(element.toString());
        const QString formText = QString::fromUtf8(QJsonDocument(form).toJson(QJsonDocument::Compact));
        // A line that already has a form folds at once, without being counted again.
        if (!formByText_.contains(formText)) {
            const size_t hash = qHash(element);
            auto met = linesMet_.find(hash);
            if (met == linesMet_.end() && linesMet_.size() < kMostLinesMet)
                met = linesMet_.insert(hash, 0);
            // A new entry starts at 0 and is raised before the test, so meetings 1 to 31 leave the
            // line as it is and the 32nd folds it.
            if (met == linesMet_.end() || ++*met < kFoldFrom) {
                out += line;
                continue;
            }
        }
        out += QStringLiteral("<g data-card='%1'/>").arg(formOf(formText));
        out += line.last(ending);
        folded = true;
    }
    return out;
}

// Handles the first style element; a body without a complete one is returned unchanged.
QString SiteCards::shareStyle(const QString& body)
{
    static const QLatin1String open("<style type=\"text/css\">"), close("</style>");
    const qsizetype from = body.indexOf(open);
    const qsizetype to = from < 0 ? -1 : body.indexOf(close, from);
    if (to < 0)
        return body;
    // The style as the browser reads it: the drawing's character data without its markers.
    QString style = body.mid(from + open.size(), to - from - open.size()).trimmed();
    // 9 is the length of the opening marker and 12 that of both markers together.
    if (style.startsWith(QLatin1String("<![CDATA[")) && style.endsWith(QLatin1String("]]>")))
        style = style.mid(9, style.size() - 12);
    auto at = styleByText_.constFind(style);
    if (at == styleByText_.cend()) {
        // Style numbers start at 1, unlike form numbers: the first style is chart_1.css and sits
        // in styles_[0].
        at = styleByText_.insert(style, static_cast<int>(styles_.size()) + 1);
        styles_ << style;
    }
    return body.left(from) + open + QStringLiteral("@import url(\"chart_%1.css\");").arg(*at) + body.mid(to);
}

// Cards go first so that lines inside them are already gone when repeated lines are counted.
QString SiteCards::fold(const QString& body)
{
    QString out;
    out.reserve(body.size() / 4);
    qsizetype copied = 0;
    for (qsizetype at = body.indexOf(kCardStart); at >= 0; at = body.indexOf(kCardStart, copied)) {
        const qsizetype end = groupEnd(body, at);
        // A group that never closes is left as it is, with the rest of the body after it.
        if (end < 0)
            break;
        out += QStringView(body).mid(copied, at - copied);
        out += QStringLiteral("<g data-card='") + foldCard(QStringView(body).mid(at, end - at)) + QStringLiteral("'/>");
        copied = end;
    }
    // A folded card ends past position 0, so this tells whether there was one; foldRepeatedLines
    // can only turn it on.
    bool folded = copied > 0;
    out += QStringView(body).mid(copied);
    out = foldRepeatedLines(shareStyle(out), folded);
    if (!folded)
        return out;
    out += QStringLiteral("<script src=\"") + kScript + QStringLiteral("\"></script>\r\n");
    return out;
}

// Styles are written even when nothing was folded, since a page's import may need its file; the
// script is needed only when there are forms.
void SiteCards::write(const QString& treeFolder) const
{
    for (qsizetype n = 0; n < styles_.size(); ++n)
        page::writeNewFile(QDir(treeFolder).filePath(QStringLiteral("chart_%1.css").arg(n + 1)), styles_[n].toUtf8());
    if (forms_.isEmpty())
        return;
    QFile script(QStringLiteral(":/site/chart_cards.js"));
    if (!script.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The program's chart script is missing."));
    // The list goes ahead of the script's code, so it is filled by the time that code runs. Entry
    // n is form n, and the comma after the last one adds no entry in JavaScript.
    QByteArray bytes = "var klCardForms = [\n";
    for (const QString& form : forms_)
        bytes += form.toUtf8() + ",\n";
    bytes += "];\n";
    bytes += script.readAll();
    page::writeNewFile(QDir(treeFolder).filePath(kScript), bytes);
}

} // namespace kl::site
