#include "exchange/import/Gedcom7Rows.h"

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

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

void adaptGedcom7Rows(std::vector<GedcomRow>& rows, const Gedcom7Schema& schema)
{
    static const QString note = QStringLiteral("NOTE");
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
