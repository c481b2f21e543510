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
            const QString tag = documentedTagOf(v.mid(blank + 1).trimmed());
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

// The parent's tag of row `i`.
QStringView parentTag(const std::vector<GedcomRow>& rows, size_t i)
{
    for (size_t k = i; k-- > 0;)
        if (rows[k].level < rows[i].level)
            return rows[k].tag;
    return {};
}

} // namespace

void adaptGedcom7Rows(std::vector<GedcomRow>& rows, const Gedcom7Schema& schema, std::deque<QString>& texts)
{
    static const QString note = QStringLiteral("NOTE");
    static const QString kTags[] = {QStringLiteral("RIN"), QStringLiteral("AFN"), QStringLiteral("RFN"),
                                    QStringLiteral("ALIA"), QStringLiteral("LANG")};
    const auto set = [&texts](GedcomRow& r, QString value) {
        texts.push_back(std::move(value));
        r.value = texts.back();
    };
    std::vector<size_t> gone;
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
    for (size_t i = 0; i < rows.size(); ++i) {
        GedcomRow& r = rows[i];
        const QStringView parent = parentTag(rows, i);
        if (r.tag == QLatin1String("DATE")) {
            const qsizetype phrase = childOf(rows, i, QLatin1String("PHRASE"));
            bool taken = false;
            const QString value = gedcom7::dateFromGedcom7(r.value, phrase >= 0 ? rows[phrase].value : QStringView(), taken);
            if (value != r.value)
                set(r, value);
            if (taken)
                gone.push_back(static_cast<size_t>(phrase));
        } else if (gedcom7::enumerationOf(r.tag, parent) && r.tag != QLatin1String("RESN")) {
            const qsizetype phrase = childOf(rows, i, QLatin1String("PHRASE"));
            if (phrase >= 0) {
                r.value = rows[phrase].value;
                gone.push_back(static_cast<size_t>(phrase));
            }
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
            if (type >= 0 && n == 1 && rows[type].value == QLatin1String("AKA")
                && childOf(rows, static_cast<size_t>(type), QLatin1String("PHRASE")) < 0) {
                r.tag = kTags[3];
                gone.push_back(static_cast<size_t>(type));
            }
        } else if (r.tag == QLatin1String("FILE") && r.value.contains(QLatin1Char('%'))) {
            set(r, QUrl::fromPercentEncoding(r.value.toUtf8()));
        } else if (r.tag == QLatin1String("FORM") && parent == QLatin1String("FILE")) {
            QString form = gedcom7::formOfMediaType(r.value);
            if (form.isEmpty() && r.value.startsWith(QLatin1String("application/x-")))
                form = r.value.mid(14).toString();
            if (!form.isEmpty())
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
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*it));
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
