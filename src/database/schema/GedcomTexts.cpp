#include "database/schema/GedcomTexts.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringList>

namespace kl {

QString gedcomTextDigest(const QString& plain)
{
    // A line break is one whichever way it is stored: a note's lines go out
    // as CONT lines, and come back joined by "\n".
    QString t = plain;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void addGedcomTexts(db::Connection& c, const std::vector<std::pair<QString, QString>>& texts)
{
    QHash<QString, QString> byDigest;
    QSet<QString> twoForms;
    for (const auto& [plain, written] : texts) {
        const QString digest = gedcomTextDigest(plain);
        const auto it = byDigest.constFind(digest);
        if (it == byDigest.constEnd())
            byDigest.insert(digest, written);
        else if (*it != written)
            twoForms.insert(digest);
    }
    for (const QString& digest : twoForms)
        byDigest[digest].clear();
    addGedcomTextRows(c, byDigest);
}

void addGedcomTextRows(db::Connection& c, const QHash<QString, QString>& byDigest)
{
    if (byDigest.isEmpty() || !c.tableExists(QString::fromLatin1(kGedcomTextsTable)))
        return;
    db::Statement find(c, QStringLiteral("SELECT TEXT FROM GEDCOM_TEXTS WHERE DIGEST = ?"));
    db::Statement drop(c, QStringLiteral("DELETE FROM GEDCOM_TEXTS WHERE DIGEST = ?"));
    db::Statement add(c, QStringLiteral("INSERT INTO GEDCOM_TEXTS (DIGEST, TEXT) VALUES (?, ?)"));
    // In the digests' order, not the hash's, which differs from run to run:
    // the same file read twice gives the same rows under the same keys.
    QStringList digests = byDigest.keys();
    digests.sort();
    for (const QString& digest : digests) {
        const QString text = byDigest.value(digest);
        // An empty text stands for a digest met in two forms.
        find.reset();
        find.bind(1, digest);
        const bool held = find.step();
        const bool same = held && !find.isNull(0) && find.text(0) == text;
        find.reset();
        if (same)
            continue;
        if (held || text.isEmpty()) {
            drop.reset();
            drop.bind(1, digest);
            drop.execute();
            continue;
        }
        add.reset();
        add.bind(1, digest);
        add.bind(2, text);
        add.execute();
    }
}

QHash<QString, QString> readGedcomTexts(db::Connection& c)
{
    QHash<QString, QString> out;
    if (!c.tableExists(QString::fromLatin1(kGedcomTextsTable)))
        return out;
    db::Statement st(c, QStringLiteral("SELECT DIGEST, TEXT FROM GEDCOM_TEXTS"));
    QSet<QString> twoForms;
    while (st.step()) {
        // Every value is text whatever a damaged row holds; a row that is no
        // digest of any note is never looked up. A digest with two texts
        // (a damaged store) has neither.
        const QString digest = st.isNull(0) ? QString() : st.text(0);
        const QString text = st.isNull(1) ? QString() : st.text(1);
        if (digest.isEmpty() || text.isEmpty())
            continue;
        const auto it = out.constFind(digest);
        if (it == out.constEnd())
            out.insert(digest, text);
        else if (*it != text)
            twoForms.insert(digest);
    }
    for (const QString& digest : twoForms)
        out.remove(digest);
    return out;
}

} // namespace kl
