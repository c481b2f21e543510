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

QString gedcomTextKey(const QString& digest, QStringView kind, qint64 id, QStringView holder)
{
    if (kind.isEmpty())
        return digest;
    QString key = digest + QLatin1Char(' ') + kind + QLatin1Char(' ') + QString::number(id);
    if (!holder.isEmpty())
        key += QLatin1Char(' ') + holder;
    return key;
}

namespace {

// Whether the table says whose notes a row is of: a project no open has
// brought up to date holds rows of no record only.
bool holdsRecords(db::Connection& c)
{
    return c.columnExists(QString::fromLatin1(kGedcomTextsTable), QStringLiteral("REC_KIND"))
           && c.columnExists(QString::fromLatin1(kGedcomTextsTable), QStringLiteral("REC_ID"));
}

// Whether it says which holder inside the record a row is of.
bool holdsHolders(db::Connection& c)
{
    return c.columnExists(QString::fromLatin1(kGedcomTextsTable), QStringLiteral("HOLDER"));
}

QString keyOf(const GedcomTextRow& r)
{
    return gedcomTextKey(r.digest, r.kind, r.id, r.holder);
}

} // namespace

void addGedcomTexts(db::Connection& c, const std::vector<std::pair<QString, QString>>& texts)
{
    std::vector<HeldGedcomText> held;
    held.reserve(texts.size());
    for (const auto& [plain, written] : texts)
        held.push_back({plain, written, {}, 0, {}});
    addHeldGedcomTexts(c, held);
}

void addHeldGedcomTexts(db::Connection& c, const std::vector<HeldGedcomText>& texts)
{
    std::vector<GedcomTextRow> rows;
    rows.reserve(texts.size());
    for (const HeldGedcomText& t : texts)
        rows.push_back({gedcomTextDigest(t.plain), t.written, t.kind, t.kind.isEmpty() ? 0 : t.id,
                        t.kind.isEmpty() ? QString() : t.holder});
    addGedcomTextRows(c, rows);
}

void addGedcomTextRows(db::Connection& c, const std::vector<GedcomTextRow>& rows)
{
    if (rows.empty() || !c.tableExists(QString::fromLatin1(kGedcomTextsTable)))
        return;
    const bool records = holdsRecords(c);
    const bool holders = records && holdsHolders(c);
    // One text per key; an empty one stands for a key met in two forms. A
    // holder's form a store without holders cannot tell apart is left out:
    // as the record's, it would stand for the record's other notes too.
    QHash<QString, GedcomTextRow> byKey;
    for (const GedcomTextRow& r : rows) {
        if (r.digest.isEmpty() || (!r.kind.isEmpty() && (!records || r.id <= 0))
            || (!r.holder.isEmpty() && (r.kind.isEmpty() || !holders)))
            continue;
        const QString key = keyOf(r);
        const auto it = byKey.find(key);
        if (it == byKey.end())
            byKey.insert(key, r);
        else if (it->text != r.text)
            it->text.clear();
    }
    // A row of no record may hold no key at all.
    QString of = records ? QStringLiteral(" AND REC_KIND = ? AND IFNULL(REC_ID, 0) = ?") : QString();
    if (holders)
        of += QStringLiteral(" AND IFNULL(HOLDER, '') = ?");
    db::Statement find(c, QStringLiteral("SELECT TEXT FROM GEDCOM_TEXTS WHERE DIGEST = ?") + of);
    db::Statement drop(c, QStringLiteral("DELETE FROM GEDCOM_TEXTS WHERE DIGEST = ?") + of);
    db::Statement add(c, holders ? QStringLiteral("INSERT INTO GEDCOM_TEXTS (DIGEST, TEXT, REC_KIND, REC_ID, HOLDER) "
                                                  "VALUES (?, ?, ?, ?, ?)")
                         : records ? QStringLiteral("INSERT INTO GEDCOM_TEXTS (DIGEST, TEXT, REC_KIND, REC_ID) VALUES (?, ?, ?, ?)")
                                   : QStringLiteral("INSERT INTO GEDCOM_TEXTS (DIGEST, TEXT) VALUES (?, ?)"));
    const auto bindRecord = [records, holders](db::Statement& st, const GedcomTextRow& r, int from) {
        if (!records)
            return;
        st.bind(from, r.kind);
        st.bind(from + 1, r.id);
        if (holders)
            st.bind(from + 2, r.holder);
    };
    // In the keys' order, not the hash's, which differs from run to run:
    // the same file read twice gives the same rows under the same keys.
    QStringList keys = byKey.keys();
    keys.sort();
    for (const QString& key : keys) {
        const GedcomTextRow& r = byKey[key];
        find.reset();
        find.bind(1, r.digest);
        bindRecord(find, r, 2);
        const bool held = find.step();
        const bool same = held && !find.isNull(0) && find.text(0) == r.text;
        find.reset();
        if (same)
            continue;
        if (held || r.text.isEmpty()) {
            drop.reset();
            drop.bind(1, r.digest);
            bindRecord(drop, r, 2);
            drop.execute();
            continue;
        }
        add.reset();
        add.bind(1, r.digest);
        add.bind(2, r.text);
        bindRecord(add, r, 3);
        add.execute();
    }
}

std::vector<GedcomTextRow> readGedcomTextRows(db::Connection& c)
{
    std::vector<GedcomTextRow> out;
    if (!c.tableExists(QString::fromLatin1(kGedcomTextsTable)))
        return out;
    const bool records = holdsRecords(c);
    const bool holders = records && holdsHolders(c);
    db::Statement st(c, holders   ? QStringLiteral("SELECT DIGEST, TEXT, REC_KIND, REC_ID, HOLDER FROM GEDCOM_TEXTS")
                        : records ? QStringLiteral("SELECT DIGEST, TEXT, REC_KIND, REC_ID FROM GEDCOM_TEXTS")
                                  : QStringLiteral("SELECT DIGEST, TEXT FROM GEDCOM_TEXTS"));
    QHash<QString, size_t> at;
    QSet<QString> twoForms;
    while (st.step()) {
        // Every value is text whatever a damaged row holds; a row that is no
        // digest of any note is never looked up. A key with two texts (a
        // damaged store) has neither.
        GedcomTextRow r;
        r.digest = st.isNull(0) ? QString() : st.text(0);
        r.text = st.isNull(1) ? QString() : st.text(1);
        if (records && !st.isNull(2))
            r.kind = st.text(2);
        if (!r.kind.isEmpty())
            r.id = st.isNull(3) ? 0 : st.int64(3);
        if (holders && !r.kind.isEmpty() && !st.isNull(4))
            r.holder = st.text(4);
        if (r.digest.isEmpty() || r.text.isEmpty() || (!r.kind.isEmpty() && r.id <= 0))
            continue;
        const QString key = keyOf(r);
        const auto it = at.constFind(key);
        if (it == at.constEnd()) {
            at.insert(key, out.size());
            out.push_back(std::move(r));
        } else if (out[*it].text != r.text) {
            twoForms.insert(key);
        }
    }
    if (!twoForms.isEmpty())
        std::erase_if(out, [&](const GedcomTextRow& r) { return twoForms.contains(keyOf(r)); });
    return out;
}

QHash<QString, QString> readGedcomTexts(db::Connection& c)
{
    QHash<QString, QString> out;
    std::vector<GedcomTextRow> rows = readGedcomTextRows(c);
    for (GedcomTextRow& r : rows)
        if (r.holder.isEmpty())
            out.insert(keyOf(r), std::move(r.text));
    // A record's forms per holder stand for all its notes of the text: one
    // of its notes at another holder was plain (or in yet another form).
    for (GedcomTextRow& r : rows)
        if (!r.holder.isEmpty()) {
            out.insert(gedcomTextKey(r.digest, r.kind, r.id), QString());
            out.insert(keyOf(r), std::move(r.text));
        }
    return out;
}

void deleteGedcomTexts(db::Connection& c, const char* kind, qint64 id)
{
    if (!c.tableExists(QString::fromLatin1(kGedcomTextsTable)) || !holdsRecords(c))
        return;
    c.exec(QStringLiteral("DELETE FROM GEDCOM_TEXTS WHERE REC_KIND = ? AND REC_ID = ?"), {{{}, QString::fromLatin1(kind)}, {{}, id}});
}

} // namespace kl
