// Folded cards: how a large chart's card waits in its group's attribute, and
// how a serialised copy of the page gets every card back.
#include "charts/engine/CardSupport.h"
#include "common/utils/PageText.h"

#include "platform/core/Error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace kl::charts {

namespace {

const QLatin1String kFoldAttribute("data-card");
// This name begins with the fold attribute's, so readStartTag has to compare whole names, while
// the plain search at the start of unfoldCards finds either of them.
const QLatin1String kFormsAttribute("data-card-forms");
// Between a folded card's form number and its values, and between values:
// a value is a number or a text between tags, and holds none.
const QChar kValueSeparator(QLatin1Char('<'));

// Serves element and attribute names alike. The slash ends a name, so a tag closed right after its
// name is still seen as self-closing.
bool isNameChar(QChar c)
{
    return !c.isSpace() && c != QLatin1Char('=') && c != QLatin1Char('>') && c != QLatin1Char('/')
        && c != QLatin1Char('"') && c != QLatin1Char('\'');
}

// Character references of an attribute value as HTML or XML serialisers write
// them; anything else stays as it stands.
QString decodeAttribute(QStringView v)
{
    QString out;
    out.reserve(v.size());
    // One pass removes exactly one layer of escaping: "&amp;lt;" gives "&lt;", because i jumps to
    // the semicolon and the decoded ampersand is not looked at again. A card's own references thus
    // survive in its texts.
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != QLatin1Char('&')) {
            out += v[i];
            continue;
        }
        const qsizetype end = v.indexOf(QLatin1Char(';'), i + 1);
        // The longest code point forms, such as "&#x10FFFF;", have their semicolon nine places
        // after the ampersand. The limit keeps a bare ampersand from pairing with a semicolon far
        // away.
        if (end < 0 || end - i > 10) {
            out += v[i];
            continue;
        }
        const QStringView name = v.mid(i + 1, end - i - 1);
        char32_t code = 0;
        if (name == QLatin1String("amp"))
            code = '&';
        else if (name == QLatin1String("lt"))
            code = '<';
        else if (name == QLatin1String("gt"))
            code = '>';
        else if (name == QLatin1String("quot"))
            code = '"';
        else if (name == QLatin1String("apos"))
            code = '\'';
        else if (name == QLatin1String("nbsp"))
            code = 0xA0;
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint n = name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X"))
                ? name.mid(2).toUInt(&ok, 16)
                : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and numbers past the last code point are no characters of their
            // own; code then stays 0 and the reference is kept as text.
            if (ok && n > 0 && n <= 0x10FFFF && (n < 0xD800 || n > 0xDFFF))
                code = n;
        }
        // Only the ampersand is copied here; the loop goes on with the next character, so the rest
        // of the unknown reference follows unchanged.
        if (code == 0) {
            out += v[i];
            continue;
        }
        const char32_t one[1] = {code};
        out += QString::fromUcs4(one, 1);
        i = end;
    }
    return out;
}

// One start tag read from `from` (just after its name): where it ends and
// where its fold attribute lies, if it has one.
struct StartTag {
    qsizetype end = -1;          // just past '>'
    bool selfClosing = false;
    qsizetype foldFrom = -1;     // the attribute with the space before it
    qsizetype foldName = -1;     // the attribute itself
    qsizetype foldTo = -1;
    qsizetype valueFrom = -1, valueTo = -1;
    qsizetype idFrom = -1, idTo = -1; // the id attribute's value
    qsizetype formsFrom = -1, formsTo = -1; // the forms attribute's value
};

// Walks the attributes once and records offsets into s rather than copies, so callers can cut and
// splice the original text. A tag or quoted value that never closes gives a default StartTag,
// whose end of -1 is the sign of failure.
StartTag readStartTag(const QString& s, qsizetype from)
{
    StartTag tag;
    qsizetype i = from;
    const qsizetype n = s.size();
    while (i < n) {
        // Remembered before the white space is skipped, so that unfoldCards can take the attribute
        // out together with the space in front of it.
        const qsizetype spaceAt = i;
        while (i < n && s[i].isSpace())
            ++i;
        if (i >= n)
            break;
        if (s[i] == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        if (s[i] == QLatin1Char('/')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char('>')) {
                tag.selfClosing = true;
                tag.end = i + 2;
                return tag;
            }
            ++i;
            continue;
        }
        const qsizetype nameFrom = i;
        while (i < n && isNameChar(s[i]))
            ++i;
        if (i == nameFrom) {
            ++i; // a stray quote: skipped
            continue;
        }
        const QStringView name = QStringView(s).mid(nameFrom, i - nameFrom);
        // Looks ahead with j and moves i only when an equals sign follows. After an attribute
        // without a value, the white space is thus left for the next attribute and becomes part of
        // its foldFrom.
        qsizetype j = i;
        while (j < n && s[j].isSpace())
            ++j;
        qsizetype valueFrom = -1, valueTo = -1;
        if (j < n && s[j] == QLatin1Char('=')) {
            ++j;
            while (j < n && s[j].isSpace())
                ++j;
            if (j < n && (s[j] == QLatin1Char('"') || s[j] == QLatin1Char('\''))) {
                const qsizetype close = s.indexOf(s[j], j + 1);
                if (close < 0)
                    return StartTag{};
                valueFrom = j + 1;
                valueTo = close;
                j = close + 1;
            } else {
                // An unquoted value runs to white space or the closing bracket, so a slash just
                // before the bracket belongs to the value and does not make the tag self-closing.
                valueFrom = j;
                while (j < n && !s[j].isSpace() && s[j] != QLatin1Char('>'))
                    ++j;
                valueTo = j;
            }
            i = j;
        }
        // valueFrom stays -1 for a bare attribute name, which is therefore ignored; an empty
        // quoted value has valueFrom equal to valueTo and does count, as refillFoldedCards needs.
        if (name.compare(kFoldAttribute, Qt::CaseInsensitive) == 0 && valueFrom >= 0) {
            tag.foldFrom = spaceAt;
            tag.foldName = nameFrom;
            tag.foldTo = i;
            tag.valueFrom = valueFrom;
            tag.valueTo = valueTo;
        } else if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && valueFrom >= 0) {
            tag.idFrom = valueFrom;
            tag.idTo = valueTo;
        } else if (name.compare(kFormsAttribute, Qt::CaseInsensitive) == 0 && valueFrom >= 0) {
            tag.formsFrom = valueFrom;
            tag.formsTo = valueTo;
        }
    }
    return StartTag{};
}

bool startsWithAt(const QString& s, qsizetype at, QLatin1String what)
{
    return QStringView(s).mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Calls `onGroup(start, tag)` for every start tag of a "g" element and
// `onGroupEnd(at)` for every "</g>", in document order; comments, CDATA
// sections and the text of scripts and styles are passed over.
template <typename OnGroup, typename OnGroupEnd>
void scanGroups(const QString& markup, OnGroup onGroup, OnGroupEnd onGroupEnd)
{
    qsizetype i = 0;
    const qsizetype n = markup.size();
    // Moves i past the next occurrence of the end mark, or to the end of the markup when there is
    // none, which finishes the scan.
    const auto skipTo = [&](const QString& end) {
        const qsizetype at = markup.indexOf(end, i, Qt::CaseInsensitive);
        i = at < 0 ? n : at + end.size();
    };
    while ((i = markup.indexOf(QLatin1Char('<'), i)) >= 0 && i < n) {
        if (startsWithAt(markup, i, QLatin1String("<!--"))) {
            skipTo(QStringLiteral("-->"));
            continue;
        }
        if (startsWithAt(markup, i, QLatin1String("<![CDATA["))) {
            skipTo(QStringLiteral("]]>"));
            continue;
        }
        if (startsWithAt(markup, i, QLatin1String("</g>"))) {
            onGroupEnd(i);
            i += 4;
            continue;
        }
        // End tags of other elements, declarations and processing instructions: nothing in them
        // concerns groups.
        if (i + 1 >= n || !markup[i + 1].isLetter()) {
            skipTo(QStringLiteral(">"));
            continue;
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < n && isNameChar(markup[nameEnd]))
            ++nameEnd;
        const QStringView name = QStringView(markup).mid(i + 1, nameEnd - i - 1);
        const StartTag tag = readStartTag(markup, nameEnd);
        // An unfinished tag stops the scan. Callers copy what lies after their last cut, so the
        // remaining text is kept as it was.
        if (tag.end < 0)
            return;
        if (name == QLatin1String("g"))
            onGroup(i, tag);
        const bool raw = name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0;
        i = tag.end;
        // Script and style text may hold strings that look like groups. The scan resumes after the
        // name in the end tag, and the search for the next opening bracket passes over what is
        // left of that tag.
        if (raw && !tag.selfClosing)
            skipTo(QStringLiteral("</") + name.toString());
    }
}

} // namespace

namespace {

// An attribute holding a value the writer made, single-quoted.
QString quotedAttribute(QLatin1String name, const QString& value)
{
    QString out = name + QStringLiteral("='");
    // Room for the name, the quotes and some escapes, to spare a reallocation.
    out.reserve(value.size() + 64);
    page::appendSingleQuoted(out, value);
    out += QLatin1Char('\'');
    return out;
}

// QChar::isDigit would also accept digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A card's markup cut where cards differ: the digits inside its tags and
// the texts between tags. `literals` has one item more than `values`, and the
// two taken in turn give the markup back.
// Views into the card's markup, which outlives them.
struct CardCut {
    QList<QStringView> literals;
    QList<QStringView> values;
};

CardCut cutCard(const QString& m)
{
    CardCut cut;
    const qsizetype n = m.size();
    qsizetype literalFrom = 0;
    // Closes the literal that ran up to this value and starts the next one behind it. Two
    // neighbouring values still get a literal between them, if only an empty one, which keeps the
    // literals one ahead.
    const auto value = [&](qsizetype from, qsizetype to) {
        cut.literals << QStringView(m).mid(literalFrom, from - literalFrom);
        cut.values << QStringView(m).mid(from, to - from);
        literalFrom = to;
    };
    bool inTag = false;
    for (qsizetype i = 0; i < n;) {
        if (inTag) {
            if (isAsciiDigit(m[i])) {
                qsizetype j = i;
                while (j < n && isAsciiDigit(m[j]))
                    ++j;
                // A number's whole part alone: "120.000000" and "120" are one value.
                value(i, j);
                i = j;
                continue;
            }
            // Everything else inside a tag stays in the current literal, since literalFrom does
            // not move. Only digits are cut here, so no value taken from a tag can hold the
            // separator.
            inTag = m[i++] != QLatin1Char('>');
            continue;
        }
        if (m[i] == QLatin1Char('<')) {
            inTag = true;
            ++i;
            continue;
        }
        qsizetype j = m.indexOf(QLatin1Char('<'), i);
        if (j < 0)
            j = n;
        // White space between tags is layout and stays in the literal; as a value it would take a
        // slot on every card.
        if (!QStringView(m).mid(i, j - i).trimmed().isEmpty())
            value(i, j);
        i = j;
    }
    cut.literals << QStringView(m).mid(literalFrom);
    return cut;
}

// The cards of one form: each slot is the same on every card (written into
// the form), the same as an earlier slot on every card, or a value of its own.
QJsonArray formOf(const std::vector<const CardCut*>& cards, std::vector<int>& ownSlots)
{
    const CardCut& first = *cards.front();
    const qsizetype slots = first.values.size();
    const auto sameOnEveryCard = [&](qsizetype a, qsizetype b) {
        for (const CardCut* c : cards)
            if (c->values[a] != c->values[b])
                return false;
        return true;
    };
    QJsonArray form;
    QString text = first.literals[0].toString();
    for (qsizetype s = 0; s < slots; ++s) {
        bool constant = true;
        for (const CardCut* c : cards)
            constant = constant && c->values[s] == first.values[s];
        // The value is merged with the literals around it into one text. A form used by one card
        // is therefore a single text without indexes.
        if (constant) {
            text += first.values[s];
            text += first.literals[s + 1];
            continue;
        }
        int index = -1;
        for (size_t k = 0; k < ownSlots.size() && index < 0; ++k)
            if (sameOnEveryCard(ownSlots[k], s))
                index = static_cast<int>(k);
        if (index < 0) {
            index = static_cast<int>(ownSlots.size());
            ownSlots.push_back(static_cast<int>(s));
        }
        form.append(text);
        form.append(index);
        text = first.literals[s + 1].toString();
    }
    form.append(text);
    return form;
}

// A folded card's markup: its value as it stands, or its form filled with its values.
QString cardMarkup(const QString& folded, const std::vector<QJsonArray>& forms)
{
    // Markup stored whole does not begin with a digit, whereas foldCardMarkup begins its values
    // with the form number; the first character tells the two apart.
    if (folded.isEmpty() || !isAsciiDigit(folded[0]))
        return folded;
    const QList<QStringView> values = QStringView(folded).split(kValueSeparator);
    // The whole first item has to be digits, because toLongLong alone would also accept white
    // space around the number; it still clears ok on overflow.
    bool ok = std::all_of(values[0].begin(), values[0].end(), isAsciiDigit);
    const qsizetype form = ok ? values[0].toLongLong(&ok) : -1;
    // An unknown form gives an empty card rather than a wrong one.
    if (!ok || form < 0 || form >= static_cast<qsizetype>(forms.size()))
        return QString();
    QString out;
    for (const QJsonValue part : forms[static_cast<size_t>(form)]) {
        if (part.isString()) {
            out += part.toString();
        } else if (part.isDouble()) {
            // Item 0 is the form number, so index k of the form is item k + 1. The range is
            // checked while the number is still a double, before the cast; an index without a
            // value adds nothing.
            const double k = part.toDouble() + 1;
            if (k >= 1 && k < static_cast<double>(values.size()))
                out += values[static_cast<qsizetype>(k)];
        }
    }
    return out;
}

std::vector<QJsonArray> readForms(const QString& attributeValue)
{
    std::vector<QJsonArray> forms;
    // Unreadable JSON gives an empty document and so no forms, after which each numbered card
    // comes out empty.
    const QJsonDocument doc = QJsonDocument::fromJson(attributeValue.toUtf8());
    for (const QJsonValue form : doc.array())
        forms.push_back(form.toArray());
    return forms;
}

} // namespace

// Works in passes, because whether a slot is constant is known only when all cards of its form are
// collected. The cards come back in the order given, each as a complete attribute, beside one
// group element holding the forms. The cuts are views into `cards`, which must stay unchanged
// until the end.
FoldedCardPage foldCardMarkup(const QStringList& cards)
{
    std::vector<CardCut> cuts;
    cuts.reserve(static_cast<size_t>(cards.size()));
    QHash<QList<QStringView>, int> formByShape;
    std::vector<std::vector<const CardCut*>> byForm;
    std::vector<int> formOfCard;
    for (const QString& markup : cards)
        cuts.push_back(cutCard(markup));
    // Starts only when all cuts are made: byForm keeps pointers into the vector, and growing it
    // would invalidate them. Cards with equal literals share a form, numbered by first appearance,
    // which is also its position in the JSON array.
    for (const CardCut& cut : cuts) {
        const auto at = formByShape.constFind(cut.literals);
        const int form = at != formByShape.cend() ? *at : static_cast<int>(byForm.size());
        if (at == formByShape.cend()) {
            formByShape.insert(cut.literals, form);
            byForm.emplace_back();
        }
        byForm[static_cast<size_t>(form)].push_back(&cut);
        formOfCard.push_back(form);
    }
    QJsonArray forms;
    std::vector<std::vector<int>> ownSlots(byForm.size());
    for (size_t f = 0; f < byForm.size(); ++f)
        forms.append(formOf(byForm[f], ownSlots[f]));
    FoldedCardPage page;
    page.forms = QStringLiteral("<g id=\"cardForms\" ")
        + quotedAttribute(kFormsAttribute, QString::fromUtf8(QJsonDocument(forms).toJson(QJsonDocument::Compact)))
        + QStringLiteral("/>");
    for (size_t c = 0; c < cuts.size(); ++c) {
        const int form = formOfCard[c];
        // For form 2 with own values 120 and Ann this gives "2<120<Ann" before escaping, the
        // layout cardMarkup splits again.
        QString value = QString::number(form);
        for (const int slot : ownSlots[static_cast<size_t>(form)]) {
            value += kValueSeparator;
            value += cuts[c].values[slot];
        }
        page.cards << quotedAttribute(kFoldAttribute, value);
    }
    return page;
}

// Copies the markup through in pieces: `copied` marks how far the input has been handled, and each
// callback appends the text up to its own place before it skips or inserts anything. The forms'
// group has to come before the cards, as a card is filled with the forms read so far.
QString unfoldCards(const QString& markup)
{
    if (!markup.contains(kFoldAttribute, Qt::CaseInsensitive))
        return markup;
    QString out;
    out.reserve(markup.size() * 2);
    std::vector<QJsonArray> forms;
    // Open groups, each with the content it gets back before its end tag; the
    // forms' group is left out whole.
    struct Open {
        QString content;
        bool leftOut = false;
    };
    std::vector<Open> groups;
    int leftOutOpen = 0;
    qsizetype copied = 0;
    scanGroups(
        markup,
        [&](qsizetype start, const StartTag& tag) {
            // A group inside the forms' group is pushed as well, so that its end tag pops its own
            // entry and not that of the group around it.
            if (leftOutOpen > 0) {
                if (!tag.selfClosing) {
                    groups.push_back({QString(), true});
                    ++leftOutOpen;
                }
                return;
            }
            if (tag.formsFrom >= 0) {
                // A serialiser may have written the empty group with a separate end tag; then the
                // group is also pushed, to drop everything up to that tag.
                forms = readForms(decodeAttribute(QStringView(markup).mid(tag.formsFrom, tag.formsTo - tag.formsFrom)));
                out += QStringView(markup).mid(copied, start - copied);
                copied = tag.end;
                if (!tag.selfClosing) {
                    groups.push_back({QString(), true});
                    ++leftOutOpen;
                }
                return;
            }
            QString content;
            if (tag.foldFrom >= 0) {
                content = cardMarkup(decodeAttribute(QStringView(markup).mid(tag.valueFrom, tag.valueTo - tag.valueFrom)),
                                     forms);
                // Copies up to the space before the attribute and resumes behind its value, so the
                // tag loses the attribute and keeps the others.
                out += QStringView(markup).mid(copied, tag.foldFrom - copied);
                copied = tag.foldTo;
            }
            if (!tag.selfClosing) {
                // Pushed for unfolded groups too, with empty content: the stack has to match every
                // end tag to its start.
                groups.push_back({content, false});
            } else if (tag.foldFrom >= 0) {
                // "<g .../>" becomes "<g ...>content</g>".
                const qsizetype slash = markup.lastIndexOf(QLatin1Char('/'), tag.end - 1);
                out += QStringView(markup).mid(copied, slash - copied);
                out += QLatin1Char('>') + content + QStringLiteral("</g>");
                copied = tag.end;
            }
        },
        [&](qsizetype at) {
            // An end tag without an open group is left alone and copied with the text that
            // follows.
            if (groups.empty())
                return;
            if (groups.back().leftOut) {
                // Moving past the end tag without appending drops the content of the left-out
                // group.
                copied = std::max(copied, at + 4);
                --leftOutOpen;
            } else {
                // The card goes behind the children the group already has. The end tag itself is
                // not copied yet; it leads the next piece.
                out += QStringView(markup).mid(copied, at - copied);
                out += groups.back().content;
                copied = at;
            }
            groups.pop_back();
        });
    out += QStringView(markup).mid(copied);
    return out;
}

// Maps a group's id to its fold attribute as written, name and quotes included, so that
// refillFoldedCards can paste it without escaping anew. Ids are taken undecoded. Of two groups
// with the same id the later one counts.
QHash<QString, QString> foldedCardsById(const QString& page)
{
    QHash<QString, QString> out;
    scanGroups(
        page,
        [&](qsizetype, const StartTag& tag) {
            if (tag.foldFrom >= 0 && tag.idFrom >= 0 && tag.valueTo > tag.valueFrom)
                out.insert(page.mid(tag.idFrom, tag.idTo - tag.idFrom),
                           page.mid(tag.foldName, tag.foldTo - tag.foldName));
        },
        [](qsizetype) {});
    return out;
}

// Puts the stored attributes back into a copy of the page whose fold attributes are empty; one
// that still has a value is left as it is. `folds` is what foldedCardsById returns for the page
// with the values.
QString refillFoldedCards(const QString& markup, const QHash<QString, QString>& folds)
{
    QString out;
    out.reserve(markup.size() + 1024);
    qsizetype copied = 0;
    QString missing;
    scanGroups(
        markup,
        [&](qsizetype, const StartTag& tag) {
            if (tag.foldFrom < 0 || tag.valueTo != tag.valueFrom)
                return;
            const QString id = tag.idFrom >= 0 ? markup.mid(tag.idFrom, tag.idTo - tag.idFrom) : QString();
            const auto fold = folds.constFind(id);
            if (fold == folds.cend()) {
                // Keeps the first id not found, for the message; the error is raised once the scan
                // is over, and the partly built text is then discarded.
                if (missing.isEmpty())
                    missing = id;
                return;
            }
            // Copies up to the attribute's name, not to the space before it, because the stored
            // text starts with the name.
            out += QStringView(markup).mid(copied, tag.foldName - copied);
            out += *fold;
            copied = tag.foldTo;
        },
        [](qsizetype) {});
    if (!missing.isEmpty())
        throw Error(QStringLiteral("The card %1 of the page has no markup.").arg(missing));
    out += QStringView(markup).mid(copied);
    return out;
}

} // namespace kl::charts
