#include "database/schema/GedcomEvents.h"

#include "database/schema/GedcomNames.h"
#include "platform/db/Connection.h"

namespace kl {

void deleteGedcomEvent(db::Connection& c, qint64 persEvenId)
{
    if (!c.tableExists(QString::fromLatin1(kGedcomEventsTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_EVENTS WHERE PERS_EVEN_ID = ?"), {{{}, persEvenId}});
}

QString gedcomFactFields(const QVariantList& typesAndValues, const QList<qint64>& others)
{
    QString out = nameFieldsDigest(typesAndValues);
    for (const qint64 key : others)
        out += QLatin1Char(' ') + QString::number(key);
    return out;
}

std::optional<GedcomFactFields> readGedcomFactFields(const QString& fields)
{
    const QStringList words = fields.split(QLatin1Char(' '));
    GedcomFactFields out;
    out.digest = words.first();
    if (out.digest.isEmpty())
        return std::nullopt;
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        const qint64 key = words.at(i).toLongLong(&ok);
        if (!ok || key <= 0)
            return std::nullopt;
        out.others.append(key);
    }
    return out;
}

void deleteGedcomFact(db::Connection& c, qint64 persFactId)
{
    deleteGedcomFacts(c, QStringLiteral("SELECT ?"), {{{}, persFactId}});
}

void deleteGedcomFacts(db::Connection& c, const QString& factKeys, const db::Params& params)
{
    if (!c.tableExists(QString::fromLatin1(kGedcomFactsTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_FACTS WHERE PERS_FACT_ID IN (%1)").arg(factKeys), params);
}

} // namespace kl
