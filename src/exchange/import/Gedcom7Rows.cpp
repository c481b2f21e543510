#include "exchange/import/Gedcom7Rows.h"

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
    return QStringLiteral("Read as GEDCOM %1").arg(version);
}

bool isGedcom7(QStringView version)
{
    return version == QLatin1String("7.0") || version.startsWith(QLatin1String("7.0."));
}

void adaptGedcom7Rows(std::vector<GedcomRow>& rows)
{
    static const QString note = QStringLiteral("NOTE");
    auto out = rows.begin();
    for (auto it = rows.begin(); it != rows.end();) {
        if (it->value.compare(QLatin1String("@VOID@"), Qt::CaseInsensitive) == 0 && it->level > 0) {
            // The pointer and what stands below it (its PHRASE) link nothing.
            const int level = it->level;
            do
                ++it;
            while (it != rows.end() && it->level > level);
            continue;
        }
        if (it->tag == QLatin1String("SNOTE"))
            it->tag = note;
        *out++ = *it++;
    }
    rows.erase(out, rows.end());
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
