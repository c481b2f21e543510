#include "database/schema/GedcomNames.h"

#include "platform/db/Connection.h"

#include <QCryptographicHash>

namespace kl {

QString nameFieldsDigest(const QVariantList& fields)
{
    // Each value with its length: no two lists give one text. The whole
    // text is made in one buffer and hashed at once (a digest is taken for
    // every name and event an import keeps).
    QByteArray all;
    all.reserve(256);
    for (const QVariant& v : fields) {
        if (v.isNull()) {
            all += "0:";
            continue;
        }
        const QByteArray text = v.toString().toUtf8();
        all += QByteArray::number(text.size());
        all += ':';
        all += text;
    }
    return QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Sha1).toHex());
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
