#include "sync/HeldTexts.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "sync/SyncWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace kl::sync {

namespace {

const QString kTable = QStringLiteral("MOBILE_HELD");

void makeTable(db::Connection& project)
{
    project.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS MOBILE_HELD (CLIENT_NO TEXT NOT NULL, REC_KIND INTEGER NOT NULL, "
                                "REC_ID INTEGER NOT NULL, TEXTS TEXT, DESKTOP TEXT, CONFIRMED INTEGER, "
                                "PRIMARY KEY (CLIENT_NO, REC_KIND, REC_ID))"));
}

QString joined(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Every text the column holds, or an empty list when it is not an array.
QStringList split(const QString& json)
{
    QStringList out;
    const QJsonDocument d = QJsonDocument::fromJson(json.toUtf8());
    for (const QJsonValue& v : d.array())
        out << v.toString();
    return out;
}

// Makes the rows of `clientNo` what `records` say, leaving a row that stays
// as it was untouched: taking the same project twice changes nothing.
void replaceRows(db::Connection& c, const QString& clientNo, const std::vector<HeldRecord>& records, bool confirmed,
                 const QSet<int>& kinds)
{
    QSet<std::pair<int, int>> gone;
    {
        db::Statement st(c, QStringLiteral("SELECT REC_KIND, REC_ID FROM MOBILE_HELD WHERE CLIENT_NO = ?"));
        st.bind(1, clientNo);
        while (st.step())
            if (kinds.contains(int(st.int64(0))))
                gone.insert({int(st.int64(0)), int(st.int64(1))});
    }
    db::Statement put(c, QStringLiteral("INSERT INTO MOBILE_HELD (CLIENT_NO, REC_KIND, REC_ID, TEXTS, DESKTOP, CONFIRMED) "
                                        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (CLIENT_NO, REC_KIND, REC_ID) DO UPDATE "
                                        "SET TEXTS = excluded.TEXTS, DESKTOP = excluded.DESKTOP, CONFIRMED = excluded.CONFIRMED "
                                        "WHERE TEXTS IS NOT excluded.TEXTS OR DESKTOP IS NOT excluded.DESKTOP "
                                        "OR CONFIRMED IS NOT excluded.CONFIRMED"));
    for (const HeldRecord& r : records) {
        gone.remove({int(r.kind), r.id});
        QStringList digests;
        for (const QString& d : r.desktop)
            digests << QString::fromLatin1(heldDigest(d));
        put.reset();
        put.bind(1, clientNo);
        put.bind(2, int(r.kind));
        put.bind(3, r.id);
        put.bind(4, joined(r.texts));
        put.bind(5, joined(digests));
        put.bind(6, confirmed ? 1 : 0);
        put.execute();
    }
    db::Statement drop(c, QStringLiteral("DELETE FROM MOBILE_HELD WHERE CLIENT_NO = ? AND REC_KIND = ? AND REC_ID = ?"));
    for (const auto& [kind, id] : std::as_const(gone)) {
        drop.reset();
        drop.bind(1, clientNo);
        drop.bind(2, kind);
        drop.bind(3, id);
        drop.execute();
    }
}

} // namespace

HeldTexts HeldTexts::load(db::Connection& project, const QString& clientNo)
{
    HeldTexts out;
    if (!project.tableExists(kTable))
        return out;
    db::Statement st(project, QStringLiteral("SELECT REC_KIND, REC_ID, TEXTS, CONFIRMED, DESKTOP FROM MOBILE_HELD "
                                             "WHERE CLIENT_NO = ?"));
    st.bind(1, clientNo);
    while (st.step()) {
        const int kind = int(st.int64(0));
        const bool confirmed = st.int64(3) != 0;
        const QStringList digests = split(st.text(4));
        std::vector<HeldText> texts;
        for (const QString& t : split(st.text(2)))
            texts.push_back({t, confirmed, digests.value(qsizetype(texts.size())).toLatin1()});
        out.rows_.insert({kind, int(st.int64(1))}, std::move(texts));
    }
    return out;
}

const HeldText* HeldTexts::find(HeldKind kind, int id, int field) const
{
    const auto it = rows_.constFind({int(kind), id});
    if (it == rows_.constEnd() || field < 0 || field >= int(it->size()))
        return nullptr;
    return &(*it)[size_t(field)];
}

void rememberSent(db::Connection& project, const QStringList& clientNos)
{
    if (clientNos.isEmpty())
        return;
    std::vector<HeldRecord> records;
    const auto walk = [&](const QString& sql, HeldKind kind, int count) {
        db::Statement st(project, sql);
        while (st.step()) {
            HeldRecord r{kind, int(st.int64(0)), {}, {}};
            for (int i = 1; i <= count; ++i)
                r.texts << outText(st.text(i));
            r.desktop = r.texts;
            records.push_back(std::move(r));
        }
    };
    walk(QStringLiteral("SELECT PERS_ID, SURN, GIVN, MIDN, MAR_SURN, NOTES FROM PERS"), HeldKind::Person, kPersonHeldTexts);
    walk(QStringLiteral("SELECT FAM_ID, NOTES FROM FAM"), HeldKind::Family, kFamilyHeldTexts);
    walk(QStringLiteral("SELECT PLACE_ID, SHORT_NAME, LONG_NAME, NOTES FROM PLACE"), HeldKind::Place, kPlaceHeldTexts);
    db::Transaction tr(project);
    makeTable(project);
    const QSet<int> all{int(HeldKind::Person), int(HeldKind::Family), int(HeldKind::Place)};
    for (const QString& no : clientNos)
        replaceRows(project, no, records, false, all);
    tr.commit();
}

void rememberReceived(db::Connection& project, const QString& clientNo, const std::vector<HeldRecord>& records)
{
    makeTable(project);
    replaceRows(project, clientNo, records, true, {int(HeldKind::Person), int(HeldKind::Family)});
}

} // namespace kl::sync
