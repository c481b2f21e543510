#include "database/schema/GedcomNames.h"

#include "platform/db/Connection.h"

#include <QCryptographicHash>

namespace kl {

QString nameFieldsDigest(const QVariantList& fields)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QVariant& v : fields) {
        // Each value with its length: no two lists give one text.
        const QByteArray text = v.isNull() ? QByteArray() : v.toString().toUtf8();
        h.addData(QByteArray(QByteArray::number(text.size()) + ':'));
        h.addData(text);
    }
    return QString::fromLatin1(h.result().toHex());
}

void deleteGedcomNames(db::Connection& c, qint64 persId)
{
    if (!c.tableExists(QString::fromLatin1(kGedcomNamesTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_NAMES WHERE PERS_ID = ?"), {{{}, persId}});
}

void deleteGedcomName(db::Connection& c, qint64 persNameId)
{
    if (!c.tableExists(QString::fromLatin1(kGedcomNamesTable)))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_NAMES WHERE PERS_NAME_ID = ?"), {{{}, persNameId}});
}

} // namespace kl
