#include "exchange/import/PersonalNames.h"

#include <QRegularExpression>

#include <utility>

namespace kl::gedcom {

namespace {

// The producers whose files write all of a person's given names in GIVN:
// their GIVN is the given name whole, never a given and a middle name.
const QStringList& keepGivnWhole()
{
    static const QStringList list = {QStringLiteral("FAMILIO"),   QStringLiteral("MYHERITAGE"),  QStringLiteral("KINLOOM"),
                                     QStringLiteral("GEDKEEPER"), QStringLiteral("FAMILYSPACE"), QStringLiteral("PAF")};
    return list;
}

// A blank that parts the words of a name: any white space (thin,
// ideographic, tabs) except the no-break spaces, which a writer puts between
// words that belong together ("Abd\u00A0Allah" is one given name).
bool partsWords(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == ' ' || (u >= 0x09 && u <= 0x0D);
    // Below U+1680 only U+0085 and the no-break U+00A0 are white space: the
    // letters of most names need no look-up.
    if (u < 0x1680)
        return u == 0x85;
    return c.isSpace() && u != 0x2007 && u != 0x202F;
}

QStringList nameWords(QStringView s)
{
    QStringList out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i == s.size() || partsWords(s[i])) {
            if (start >= 0)
                out.append(s.mid(start, i - start).toString());
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return out;
}

// Where the first word from `from` on begins and ends; both are the text's
// end when there is none.
std::pair<qsizetype, qsizetype> wordAt(QStringView s, qsizetype from)
{
    while (from < s.size() && partsWords(s[from]))
        ++from;
    qsizetype end = from;
    while (end < s.size() && !partsWords(s[end]))
        ++end;
    return {from, end};
}

// Whether the words are parted by one space each: the text is its words
// joined already (as most names are, but for blanks around them).
bool joinedAlready(QStringView s)
{
    bool blankBefore = false;
    for (const QChar c : s) {
        const bool blank = partsWords(c);
        if (blank && (blankBefore || c != QLatin1Char(' ')))
            return false;
        blankBefore = blank;
    }
    return true;
}

} // namespace

QString PersonalNames::firstWord(const QString& s)
{
    const auto [begin, end] = wordAt(s, 0);
    return s.mid(begin, end - begin);
}

// Every word after the first: a given name of several words loses none.
QString PersonalNames::laterWords(const QString& s)
{
    const qsizetype second = wordAt(s, wordAt(s, 0).second).first;
    return second < s.size() ? collapseBlanks(s.mid(second)) : QString();
}

QString PersonalNames::collapseBlanks(const QString& s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && partsWords(s[begin]))
        ++begin;
    while (end > begin && partsWords(s[end - 1]))
        --end;
    if (joinedAlready(QStringView(s).mid(begin, end - begin)))
        return begin == end ? QString() : s.mid(begin, end - begin);
    return nameWords(s).join(QLatin1Char(' '));
}

namespace {

// The text without the blanks around it, the ones inside kept as written.
QString trimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && partsWords(s[a]))
        ++a;
    while (b > a && partsWords(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

} // namespace

// ---------------------------------------------------------------- conversions

void PersonalNames::givenParts(NameParts& p, const TPersonalName& n, const QString& before, const QString& producer)
{
    const bool whole = keepGivnWhole().contains(producer);
    if (producer == QLatin1String("KINLOOM")) {
        // Our own files write every given word in GIVN and the middle name
        // apart ("_MIDN"): the given name is what stands before it.
        // Taken as written, but for the blanks around them: the round trip
        // of a name is exact whatever spaces stand inside it.
        QString g = trimBlanks(n.Givn.isEmpty() ? before : n.Givn);
        const QString m = trimBlanks(n.Middle);
        if (!m.isEmpty()) {
            if (g == m)
                g.clear();
            else if (g.endsWith(m) && partsWords(g[g.size() - m.size() - 1]))
                g = trimBlanks(g.left(g.size() - m.size()));
            p.middle = m;
        }
        p.given = g;
        return;
    }
    const QString words = n.Givn.isEmpty() ? before : n.Givn;
    const QString last = nameWords(words).value(nameWords(words).size() - 1);
    if (n.Middle.isEmpty() && nameWords(words).size() > 2 && isPatronymic(last)) {
        // A patronymic by its form, after more than one given name: the
        // given names stand before it ("Анна Мария Петровна").
        p.given = collapseBlanks(words.left(words.lastIndexOf(last)));
        p.middle = last;
        return;
    }
    if (n.Givn.isEmpty()) {
        p.given = firstWord(before);
    } else if (wordAt(n.Givn, wordAt(n.Givn, 0).second).first == n.Givn.size()) {
        p.given = n.Givn;
    } else if (whole && !(nameWords(n.Givn).size() == 2 && isPatronymic(last))) {
        p.given = n.Givn;
    } else {
        p.given = firstWord(n.Givn);
        p.middle = laterWords(n.Givn);
    }
    if (!p.middle.isEmpty())
        return;
    if (!n.Middle.isEmpty()) {
        p.middle = n.Middle;
    } else if (n.Givn.isEmpty()) {
        p.middle = laterWords(before);
    } else if (const QString b = collapseBlanks(before), g = collapseBlanks(n.Givn);
               b.size() > g.size() && b.startsWith(g + QLatin1Char(' '))) {
        // The NAME's given words beyond GIVN are the middle name: none is
        // lost ("Sigurd II" with GIVN "Sigurd").
        p.middle = b.mid(g.size() + 1);
    }
}

bool PersonalNames::isPatronymic(const QString& word)
{
    if (word.isEmpty())
        return false;
    for (const QChar c : word)
        if (!(c.isLetter() && c.script() == QChar::Script_Cyrillic) && c != QLatin1Char('-'))
            return false;
    static const QStringList kEndings = {QStringLiteral("ович"), QStringLiteral("евич"), QStringLiteral("ёвич"),
                                         QStringLiteral("ич"),   QStringLiteral("овна"), QStringLiteral("евна"),
                                         QStringLiteral("ёвна"), QStringLiteral("ична"), QStringLiteral("івна"),
                                         QStringLiteral("ївна")};
    const QString lower = word.toLower();
    for (const QString& e : kEndings)
        if (lower.size() > e.size() + 1 && lower.endsWith(e))
            return true;
    return false;
}

PersonalNames::NameParts PersonalNames::ConvertPersonalName(const TPersonalName& n, const QString& producerId, const QString& sex)
{
    NameParts p;
    const QString type = n.Type.toUpper();
    static const char* const kKinds[] = {"AKA", "BIRTH", "IMMIGRANT", "MAIDEN", "MARRIED", "OTHER", "RELIGIOUS"};
    p.kind = 6;
    for (int i = 0; i < 7; ++i)
        if (type == QLatin1String(kKinds[i]))
            p.kind = i + 1;

    // The NAME value: given words before the slash, the surname between the
    // slashes, a second surname in parentheses after it.
    QString before, surnamePart, paren, after;
    const QString value = collapseBlanks(n.Name);
    // "/William/ I", "/Smith/ Jr.": a suffix after the surname, not given
    // words written surname first.
    static const QRegularExpression kSuffix(QStringLiteral("^(?:[IVX]+|JR|SR|JNR|SNR|ESQ|\\d+(?:ST|ND|RD|TH))\\.?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const qsizetype slash = n.Name.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        before = value;
    } else {
        before = n.Name.left(slash);
        QString rest = n.Name.mid(slash + 1);
        const qsizetype close = rest.lastIndexOf(QLatin1Char('/'));
        if (close >= 0) {
            // "John /Carter/ Sr.": what follows the surname is the suffix.
            after = collapseBlanks(rest.mid(close + 1));
            rest.truncate(close);
        }
        // Words in parentheses that end the surname ("martiau (martain)");
        // parentheses inside it ("(Hlodvesson), Orkneyjarl") are its own.
        const qsizetype q = rest.indexOf(QLatin1Char('('));
        if (q >= 0 && rest.trimmed().endsWith(QLatin1Char(')'))) {
            surnamePart = collapseBlanks(rest.left(q));
            QString inner = rest.mid(q + 1);
            const qsizetype e = inner.lastIndexOf(QLatin1Char(')'));
            if (e >= 0)
                inner.truncate(e);
            paren = collapseBlanks(inner);
        } else {
            surnamePart = collapseBlanks(rest);
        }
    }
    // "/Carter/ John": a name written surname first has its given words
    // after the surname, and no suffix there.
    if (collapseBlanks(before).isEmpty() && !after.isEmpty() && after != collapseBlanks(n.more().Nsfx)
        && !kSuffix.match(after).hasMatch()) {
        before = after;
        after.clear();
    }
    const QString producer = producerId.toUpper();
    const bool woman = sex.trimmed() == QLatin1String("F");
    if (!n.more().Marnm.isEmpty()) {
        // A married name is the current surname whatever the sex.
        p.surname = n.more().Marnm;
        p.second = !n.Surn.isEmpty() ? n.Surn
                   : paren.isEmpty() ? surnamePart
                                     : collapseBlanks(surnamePart + QStringLiteral(" (") + paren + QLatin1Char(')'));
    } else if (n.Surn.isEmpty()) {
        p.surname = surnamePart;
        if (woman)
            p.second = paren;
    } else {
        p.surname = n.Surn;
        if (woman && !paren.isEmpty())
            p.second = paren;
    }
    // A surname at birth the file names as such.
    if (!n.more().Birn.trimmed().isEmpty())
        p.second = collapseBlanks(n.more().Birn);
    // Words in parentheses that are no surname at birth stay part of the
    // surname as written ("Hlodvesson (Digri)"): no word is lost.
    if (!paren.isEmpty() && !p.second.contains(paren) && !p.surname.contains(paren))
        p.surname = collapseBlanks(p.surname + QStringLiteral(" (") + paren + QLatin1Char(')'));

    givenParts(p, n, before, producer);
    p.prefix = n.more().Npfx;
    p.nick = n.more().Nick;
    p.surnamePrefix = n.more().Spfx;
    p.suffix = n.more().Nsfx.isEmpty() ? after : n.more().Nsfx;
    if (!n.more().Display.isEmpty()) {
        p.display = n.more().Display;
    } else {
        QString d = p.surname + QLatin1Char(' ') + p.given + QLatin1Char(' ') + p.middle;
        if (!p.second.isEmpty() && p.second.toUpper() != p.surname.toUpper())
            d += QStringLiteral(" (") + p.second + QLatin1Char(')');
        p.display = collapseBlanks(d);
    }
    return p;
}

PersonalNames::Description PersonalNames::ParseDescription(const QString& text)
{
    Description d;
    if (text.startsWith(QLatin1Char('<'))) {
        auto between = [&](const char* tag) {
            const QString open = QStringLiteral("<%1>").arg(QLatin1String(tag));
            const QString close = QStringLiteral("</%1>").arg(QLatin1String(tag));
            const qsizetype a = text.indexOf(open);
            if (a < 0)
                return QString();
            const qsizetype b = text.indexOf(close, a + open.size());
            return b < 0 ? QString() : text.mid(a + open.size(), b - a - open.size());
        };
        d.hair = between("HAIR");
        d.eyes = between("EYES");
        d.height = between("HEIGHT");
        d.weight = between("WEIGHT");
        d.description = between("DESCRIPTION");
        d.bloodGroup = between("BLOODGRP");
        return d;
    }
    QStringList other; // items of no known key: the description itself
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (t.isEmpty())
            continue;
        const QString first = firstWord(t);
        const QString key = first.toUpper();
        const QString value = first.size() == t.size() ? t : trimBlanks(t.mid(t.indexOf(first) + first.size()));
        if (key == QLatin1String("HAIR"))
            d.hair = value;
        else if (key == QLatin1String("EYES"))
            d.eyes = value;
        else if (key == QLatin1String("HEIGHT"))
            d.height = value;
        else if (key == QLatin1String("WEIGHT"))
            d.weight = value;
        else if (key == QLatin1String("DESCRIPTION"))
            d.description = value;
        else
            other << t;
    }
    if (!other.isEmpty() && d.description.isEmpty())
        d.description = d.hair.isEmpty() && d.eyes.isEmpty() && d.height.isEmpty() && d.weight.isEmpty()
                            ? text.trimmed()
                            : other.join(QStringLiteral(", "));
    return d;
}

} // namespace kl::gedcom
