#include "exchange/import/Gedcom7Rows.h"

#include "common/strings/UIStrings.h"
#include "exchange/Gedcom7Dates.h"
#include "exchange/Gedcom7Terms.h"
#include "platform/text/Format.h"

#include <QUrl>

#include <algorithm>

namespace kl::gedcom {

QStringView declaredGedcomVersion(const std::vector<GedcomRow>& header)
{
    if (header.empty() || header.front().tag != QLatin1String("HEAD"))
        return {};
    // "1 GEDC" then its "2 VERS"; a "2 VERS" elsewhere is a program's.
    bool inGedc = false;
    for (const GedcomRow& r : header) {
        if (r.level == 1)
            inGedc = r.tag == QLatin1String("GEDC");
        else if (inGedc && r.level == 2 && r.tag == QLatin1String("VERS"))
            return r.value.trimmed();
    }
    return {};
}

QString gedcomVersionLine(const QString& version)
{
    return text::Format(GetUIString(sImportGedcomVersion), {version});
}

bool isGedcom7(QStringView version)
{
    return version == QLatin1String("7.0") || version.startsWith(QLatin1String("7.0."));
}

bool isVoidPointer(QStringView value)
{
    return value.trimmed().compare(QLatin1String("@VOID@"), Qt::CaseInsensitive) == 0;
}

QString documentedTagOf(QStringView uri)
{
    // The standard's own terms, of 7.0 and of 5.5.1: a structure's name ends
    // in its tag ("INDI-RESI", "record-INDI", "NAME").
    static const QLatin1String kTerms[] = {QLatin1String("https://gedcom.io/terms/v7/"),
                                           QLatin1String("https://gedcom.io/terms/v5.5.1/")};
    for (const QLatin1String& terms : kTerms) {
        if (!uri.startsWith(terms))
            continue;
        const QStringView name = uri.mid(terms.size());
        const QStringView tag = name.mid(name.lastIndexOf(QLatin1Char('-')) + 1);
        const bool wellFormed = !tag.isEmpty() && tag.size() <= 31 && tag.front().isUpper()
                                && std::all_of(tag.begin(), tag.end(), [](QChar c) {
                                       return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                                              || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
                                   });
        return wellFormed ? tag.toString() : QString();
    }
    return {};
}

Gedcom7Schema readGedcom7Schema(const std::vector<GedcomRow>& header)
{
    Gedcom7Schema schema;
    bool inSchema = false;
    for (const GedcomRow& r : header) {
        if (r.level == 1)
            inSchema = r.tag == QLatin1String("SCHMA");
        else if (inSchema && r.level == 2 && r.tag == QLatin1String("TAG")) {
            // "_EXT https://..."; only an extension tag is mapped.
            const QStringView v = r.value.trimmed();
            const qsizetype blank = v.indexOf(QLatin1Char(' '));
            if (blank <= 1 || v.front() != QLatin1Char('_'))
                continue;
            // Or the project's own term for another program's tag that a 7.0
            // file of ours wrote with an underscore.
            QString tag = documentedTagOf(v.mid(blank + 1).trimmed());
            if (tag.isEmpty())
                tag = gedcom7::movedTagOf(v.left(blank), v.mid(blank + 1).trimmed());
            if (!tag.isEmpty())
                schema.insert(v.left(blank).toString().toUpper(), tag);
        }
    }
    return schema;
}

namespace {

// The row of the first child of `i` with `tag`, or -1.
qsizetype childOf(const std::vector<GedcomRow>& rows, size_t i, QLatin1String tag, int* count = nullptr)
{
    qsizetype found = -1;
    int n = 0;
    for (size_t k = i + 1; k < rows.size() && rows[k].level > rows[i].level; ++k)
        if (rows[k].level == rows[i].level + 1) {
            ++n;
            if (found < 0 && rows[k].tag == tag)
                found = static_cast<qsizetype>(k);
        }
    if (count)
        *count = n;
    return found;
}

// The surname of a 7.0 married name that the writer made of a 5.5.1
// "_MARNM" below the name before it (row `i` a person's NAME of the one
// substructure "TYPE MARRIED", following a NAME at `previous` that has no
// married surname yet, and its words those of that name with the surname
// changed); else empty.
QString marriedSurname(const std::vector<GedcomRow>& rows, size_t i, qsizetype previous)
{
    if (previous < 0 || rows[previous].tag != QLatin1String("NAME"))
        return {};
    int n = 0;
    const qsizetype type = childOf(rows, i, QLatin1String("TYPE"), &n);
    if (type < 0 || n != 1 || rows[type].value != QLatin1String("MARRIED")
        || (static_cast<size_t>(type) + 1 < rows.size() && rows[type + 1].level > rows[i].level)
        || childOf(rows, static_cast<size_t>(previous), QLatin1String("_MARNM")) >= 0)
        return {};
    const QStringView value = rows[i].value;
    const qsizetype open = value.indexOf(QLatin1Char('/'));
    const qsizetype close = open < 0 ? -1 : value.indexOf(QLatin1Char('/'), open + 1);
    if (close < 0)
        return {};
    const QStringView surname = value.mid(open + 1, close - open - 1);
    if (surname.isEmpty() || surname != surname.trimmed() || gedcom7::nameWithSurname(rows[previous].value, surname) != value)
        return {};
    return surname.toString();
}

// Where a married surname goes back below its name: before the name's
// citations and notes, as the 5.5.1 writer puts it.
size_t marriedSurnameAt(const std::vector<GedcomRow>& rows, size_t name)
{
    size_t k = name + 1;
    while (k < rows.size() && rows[k].level > rows[name].level) {
        if (rows[k].level == rows[name].level + 1
            && (rows[k].tag == QLatin1String("SOUR") || rows[k].tag == QLatin1String("NOTE")))
            break;
        ++k;
    }
    return k;
}

} // namespace

void adaptGedcom7Rows(std::vector<GedcomRow>& rows, const Gedcom7Schema& schema, std::deque<QString>& texts)
{
    static const QString note = QStringLiteral("NOTE");
    static const QString kStatus = QStringLiteral("STAT");
    static const QString kRelation = QStringLiteral("RELA");
    static const QString kTags[] = {QStringLiteral("RIN"), QStringLiteral("AFN"), QStringLiteral("RFN"),
                                    QStringLiteral("ALIA"), QStringLiteral("LANG")};
    const auto set = [&texts](GedcomRow& r, QString value) {
        texts.push_back(std::move(value));
        r.value = texts.back();
    };
    std::vector<size_t> gone;
    std::vector<std::pair<size_t, GedcomRow>> added; // rows to insert before a position
    for (GedcomRow& r : rows) {
        if (r.tag == QLatin1String("SNOTE"))
            r.tag = note;
        else if (!schema.isEmpty() && r.tag.startsWith(QLatin1Char('_'))) {
            // The schema outlives the parse: the row may point into it.
            const auto it = schema.constFind(r.tag.toString());
            if (it != schema.constEnd())
                r.tag = *it;
        }
    }
    // The open structures above the row: (level, row).
    std::vector<std::pair<int, size_t>> open;
    qsizetype previousName = -1; // the last NAME of a person that stays one
    for (size_t i = 0; i < rows.size(); ++i) {
        GedcomRow& r = rows[i];
        while (!open.empty() && open.back().first >= r.level)
            open.pop_back();
        const QStringView parent = open.empty() ? QStringView() : rows[open.back().second].tag;
        open.emplace_back(r.level, i);
        if (r.level == 1 && r.tag != QLatin1String("NAME"))
            previousName = -1;
        if (r.tag == QLatin1String("DATE")) {
            const qsizetype phrase = childOf(rows, i, QLatin1String("PHRASE"));
            bool taken = false;
            const QString value = gedcom7::dateFromGedcom7(r.value, phrase >= 0 ? rows[phrase].value : QStringView(), taken);
            if (value != r.value)
                set(r, value);
            if (taken)
                gone.push_back(static_cast<size_t>(phrase));
        } else if (gedcom7::enumerationOf(r.tag, parent) && r.tag != QLatin1String("RESN")) {
            // The phrase is the word a 5.5.1 file writes where the value is
            // OTHER (or the value in the file's own spelling); beside a value
            // of its own ("BOTH", "Adoption phrase") it says more, and stays
            // the file's own line below the value.
            const qsizetype phrase = childOf(rows, i, QLatin1String("PHRASE"));
            if (phrase >= 0
                && (r.value.trimmed() == QLatin1String("OTHER")
                    || rows[phrase].value.trimmed().compare(r.value.trimmed(), Qt::CaseInsensitive) == 0)) {
                r.value = rows[phrase].value;
                gone.push_back(static_cast<size_t>(phrase));
            }
            // An association's ROLE is the tie 5.5.1 writes as RELA.
            if (r.tag == QLatin1String("ROLE") && parent == QLatin1String("ASSO"))
                r.tag = kRelation;
        } else if (r.tag == QLatin1String("EXID")) {
            int n = 0;
            const qsizetype type = childOf(rows, i, QLatin1String("TYPE"), &n);
            const QString tag = type >= 0 && n == 1 ? gedcom7::tagOfExidType(rows[type].value) : QString();
            for (const QString& t : kTags)
                if (t == tag) {
                    r.tag = t;
                    gone.push_back(static_cast<size_t>(type));
                }
        } else if (r.tag == QLatin1String("NAME") && r.level == 1 && parent == QLatin1String("INDI")) {
            // A name known by the words alone, as 5.5.1 writes ALIA.
            int n = 0;
            const qsizetype type = childOf(rows, i, QLatin1String("TYPE"), &n);
            const QString married = marriedSurname(rows, i, previousName);
            if (type >= 0 && n == 1 && rows[type].value == QLatin1String("AKA")
                && childOf(rows, static_cast<size_t>(type), QLatin1String("PHRASE")) < 0) {
                r.tag = kTags[3];
                gone.push_back(static_cast<size_t>(type));
                previousName = -1;
            } else if (!married.isEmpty()) {
                // The married surname of the name before, as 5.5.1 holds it.
                static const QString kMarried = QStringLiteral("_MARNM");
                texts.push_back(married);
                GedcomRow line = r;
                line.level = 2;
                line.tag = kMarried;
                line.value = texts.back();
                line.own = -1;
                added.emplace_back(marriedSurnameAt(rows, static_cast<size_t>(previousName)), line);
                gone.push_back(i);
                gone.push_back(static_cast<size_t>(type));
                previousName = -1;
            } else {
                previousName = static_cast<qsizetype>(i);
            }
        } else if (r.tag == QLatin1String("STAT") && gedcom7::isOrdinanceTag(parent)) {
            const QString word = gedcom7::ordinanceStatus551(r.value);
            if (!word.isEmpty() && word != r.value)
                set(r, word);
        } else if (r.tag == QLatin1String("_STAT") && gedcom7::isOrdinanceTag(parent)) {
            // A status 7.0 has no value for, as the writer keeps it.
            r.tag = kStatus;
        } else if (r.tag == QLatin1String("FILE") && r.value.contains(QLatin1Char('%')) && !gedcom7::isWebAddress(r.value)) {
            set(r, QUrl::fromPercentEncoding(r.value.toUtf8()));
        } else if (r.tag == QLatin1String("FORM") && parent == QLatin1String("FILE")) {
            const QString form = gedcom7::formWordForFile(r.value);
            if (QStringView(form) != r.value)
                set(r, form);
        } else if ((r.tag == QLatin1String("LANG") && (parent == QLatin1String("SUBM") || parent == QLatin1String("HEAD")))) {
            const QString name = gedcom7::languageName(r.value);
            if (!name.isEmpty())
                set(r, name);
        } else if (r.tag == QLatin1String("_LANG") && parent == QLatin1String("SUBM")) {
            r.tag = kTags[4];
        }
    }
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    if (gone.empty() && added.empty())
        return;
    std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GedcomRow> out;
    out.reserve(rows.size() + added.size());
    size_t g = 0;
    size_t a = 0;
    for (size_t k = 0; k <= rows.size(); ++k) {
        while (a < added.size() && added[a].first == k)
            out.push_back(added[a++].second);
        if (k == rows.size())
            break;
        if (g < gone.size() && gone[g] == k) {
            ++g;
            continue;
        }
        out.push_back(rows[k]);
    }
    rows = std::move(out);
}

void adaptGedcom7Defined(QHash<QStringView, QSet<QStringView>>& defined)
{
    const auto shared = defined.constFind(u"SNOTE");
    if (shared == defined.constEnd())
        return;
    const QSet<QStringView> notes = *shared;
    defined.remove(u"SNOTE");
    defined[u"NOTE"].unite(notes);
}

} // namespace kl::gedcom
