#include "sync/HeldTexts.h"

#include "database/schema/ProjectUpgrade.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "sync/SyncWire.h"

#include <QSet>

#include <charconv>
#include <memory>

namespace kl::sync {

namespace {

const QString kTable = QStringLiteral("MOBILE_HELD");

// A field's digests as the DIGESTS column spells them: "digest,cut
// digest,tail,tail digest,lines", the lines "length:digest" apart by "/",
// fields apart by ";" (all hexadecimal or decimal). No text is kept: what a
// phone held is found again from the desktop's value and the phone's.
QString digestsOf(const std::vector<HeldText>& texts)
{
    QByteArray out;
    out.reserve(qsizetype(texts.size()) * 20);
    for (const HeldText& t : texts) {
        if (&t != &texts.front())
            out += ';';
        out += t.digest;
        out += ',';
        out += t.cutDigest;
        if (t.tail > 0 || !t.lines.empty()) {
            out += ',';
            out += QByteArray::number(t.tail);
            out += ',';
            out += t.tailDigest;
        }
        for (const HeldLine& l : t.lines) {
            out += &l == &t.lines.front() ? ',' : '/';
            out += QByteArray::number(l.size);
            out += ':';
            out += l.digest;
        }
    }
    return QString::fromLatin1(out);
}

// The parts of `s` between `sep`s, in order, each handed to `take` (a
// view into `s`: nothing is copied).
template <typename Take>
void eachPart(QStringView s, QChar sep, Take take)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = s.indexOf(sep, from);
        take(s.sliced(from, (at < 0 ? s.size() : at) - from));
        if (at < 0)
            return;
        from = at + 1;
    }
}

// The lines of a DIGESTS field; none when one is not as digestsOf spells it
// (a text then found by its digest alone).
std::vector<HeldLine> linesOf(QStringView spelled)
{
    std::vector<HeldLine> out;
    if (spelled.isEmpty())
        return out;
    bool bad = false;
    eachPart(spelled, QLatin1Char('/'), [&](QStringView l) {
        if (bad)
            return;
        const qsizetype colon = l.indexOf(QLatin1Char(':'));
        bool ok = false;
        const qsizetype size = colon < 0 ? 0 : l.first(colon).toLongLong(&ok);
        if (colon < 0 || !ok || size <= 0 || size > (1 << 24) || colon + 1 >= l.size()) {
            bad = true;
            return;
        }
        out.push_back({size, l.sliced(colon + 1).toLatin1()});
    });
    if (bad)
        out.clear();
    return out;
}

// One field of a DIGESTS value: "digest,cut digest,tail,tail digest,lines";
// parts past the fifth are not read.
HeldText textOf(QStringView field, bool confirmed)
{
    HeldText t;
    t.confirmed = confirmed;
    t.known = false;
    int part = 0;
    eachPart(field, QLatin1Char(','), [&](QStringView v) {
        switch (part++) {
        case 0: t.digest = v.toLatin1(); break;
        case 1: t.cutDigest = v.toLatin1(); break;
        case 2: t.tail = std::max<qsizetype>(0, v.toLongLong()); break;
        case 3: t.tailDigest = v.toLatin1(); break;
        case 4: t.lines = linesOf(v); break;
        default: break;
        }
    });
    return t;
}

std::vector<HeldText> textsOf(QStringView digests, bool confirmed)
{
    std::vector<HeldText> out;
    out.reserve(size_t(digests.count(QLatin1Char(';'))) + 1);
    eachPart(digests, QLatin1Char(';'), [&](QStringView f) { out.push_back(textOf(f, confirmed)); });
    return out;
}

// How many rows `clientNo` has: room made once for a whole project's.
qsizetype heldRowCount(db::Connection& c, const QString& clientNo)
{
    return qsizetype(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOBILE_HELD WHERE CLIENT_NO = ?"), {{{}, clientNo}}).toLongLong());
}

// Makes the rows of one client (of the kinds `kinds`) what the records put
// say, leaving a row that stays as it was untouched: taking the same
// project twice changes nothing. Rows of those kinds not put go at finish().
// The client's rows are read once, in one scan, so that a row that stays as
// it was costs no statement at all.
class RowWriter {
public:
    RowWriter(db::Connection& c, const QString& clientNo, bool confirmed, const QSet<int>& kinds)
        : c_(c), clientNo_(clientNo), confirmed_(confirmed),
          put_(c, QStringLiteral("INSERT INTO MOBILE_HELD (CLIENT_NO, REC_KIND, REC_ID, CONFIRMED, DIGESTS, NOTE) "
                                 "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (CLIENT_NO, REC_KIND, REC_ID) DO UPDATE "
                                 "SET CONFIRMED = excluded.CONFIRMED, DIGESTS = excluded.DIGESTS, NOTE = excluded.NOTE "
                                 "WHERE CONFIRMED IS NOT excluded.CONFIRMED OR DIGESTS IS NOT excluded.DIGESTS "
                                 "OR NOTE IS NOT excluded.NOTE"))
    {
        db::Statement st(c, QStringLiteral("SELECT REC_KIND, REC_ID, CONFIRMED, DIGESTS, NOTE IS NULL "
                                           "FROM MOBILE_HELD WHERE CLIENT_NO = ?"));
        st.bind(1, clientNo);
        stored_.reserve(heldRowCount(c, clientNo));
        while (st.step()) {
            if (!kinds.contains(int(st.int64(0))))
                continue;
            // Only a row as this writer would write it can be left alone:
            // anything else (another type, a kept note, the other state) is
            // written again, so its digests need not be read. A receive after
            // a send (or a send after a receive) turns every row over, and
            // keeps no copy of the project's digests on the way.
            Stored row;
            row.same = st.type(2) == kIntegerType && st.int64(2) == (confirmed_ ? 1 : 0) && st.type(3) == kTextType
                    && st.int64(4) != 0;
            if (row.same)
                row.digests = st.text(3);
            stored_.insert({int(st.int64(0)), int(st.int64(1))}, std::move(row));
        }
    }

    void put(const HeldRecord& r, const QString& digests)
    {
        const auto it = stored_.find({int(r.kind), r.id});
        if (it != stored_.end()) {
            const bool same = it->same && it->digests == digests;
            stored_.erase(it);
            if (same)
                return;
        }
        put_.reset();
        put_.bind(1, clientNo_);
        put_.bind(2, int(r.kind));
        put_.bind(3, r.id);
        put_.bind(4, confirmed_ ? 1 : 0);
        put_.bind(5, digests);
        put_.bind(6, QVariant());
        put_.execute();
    }

    void finish()
    {
        db::Statement drop(c_, QStringLiteral("DELETE FROM MOBILE_HELD WHERE CLIENT_NO = ? AND REC_KIND = ? AND REC_ID = ?"));
        for (auto it = stored_.cbegin(); it != stored_.cend(); ++it) {
            drop.reset();
            drop.bind(1, clientNo_);
            drop.bind(2, it.key().first);
            drop.bind(3, it.key().second);
            drop.execute();
        }
        stored_.clear();
    }

private:
    // SQLite's type codes of a column's value.
    static constexpr int kIntegerType = 1;
    static constexpr int kTextType = 3;

    // A row of the client before this writer: its digests when it is held
    // as put() writes it, in the state this writer writes.
    struct Stored {
        bool same = false;
        QString digests;
    };

    db::Connection& c_;
    QString clientNo_;
    bool confirmed_;
    db::Statement put_;
    QHash<std::pair<int, int>, Stored> stored_;
};

// What a send records of one text: its digests, a note's lines, and where
// a phone keeping `keeps` characters cuts it.
HeldText sentText(const QString& value, int keeps, bool note)
{
    HeldText t;
    t.derived = true;
    t.digest = heldDigestOfValue(value);
    // A value the phone keeps whole and that is not a note's text is kept by
    // its digest alone: made without the wire form.
    if ((!note || value.isEmpty()) && (keeps <= 0 || value.size() <= keeps))
        return t;
    const QString wire = outText(value);
    if (keeps > 0 && wire.size() > keeps)
        t.cutDigest = heldDigest(QStringView(wire).first(keeps).trimmed());
    if (note)
        t.lines = heldLinesOf(value, wire.size(), keeps);
    return t;
}

} // namespace

QString lifeEventKey(const std::vector<QVariant>& date, const QVariant& placeId)
{
    // Made at every birth and death a send or receive carries: the numbers
    // go in through a buffer of their own, not a string each.
    QString key;
    key.reserve(64);
    const auto number = [&key](qint64 v) {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        key.append(QLatin1String(buf, end - buf));
    };
    if (date.size() == 11) {
        for (size_t i = 0; i < 10; ++i) {
            number(date[i].toLongLong());
            key += QLatin1Char(',');
        }
        key += outText(date[10].toString()).trimmed();
    } else {
        key += QLatin1Char('-');
    }
    key += QLatin1Char('@');
    if (!placeId.isNull())
        number(placeId.toLongLong());
    return key;
}

HeldTexts HeldTexts::load(db::Connection& project, const QString& clientNo)
{
    HeldTexts out;
    if (!project.tableExists(kTable))
        return out;
    db::Statement st(project, QStringLiteral("SELECT REC_KIND, REC_ID, CONFIRMED, DIGESTS, NOTE FROM MOBILE_HELD "
                                             "WHERE CLIENT_NO = ?"));
    st.bind(1, clientNo);
    out.rows_.reserve(heldRowCount(project, clientNo));
    while (st.step()) {
        const int kind = int(st.int64(0));
        std::vector<HeldText> texts = textsOf(st.text(3), st.int64(2) != 0);
        if (!st.isNull(4))
            for (size_t i = 0; i < texts.size(); ++i)
                if (isHeldNote(HeldKind(kind), int(i))) {
                    texts[i].text = st.text(4);
                    texts[i].known = true;
                }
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

const std::vector<HeldText>* HeldTexts::record(HeldKind kind, int id, bool deleted) const
{
    const auto it = rows_.constFind({int(kind) + (deleted ? kDeletedKind : 0), id});
    return it == rows_.constEnd() ? nullptr : &*it;
}

bool HeldTexts::knows(HeldKind kind) const
{
    for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it)
        if (it.key().first == int(kind))
            return true;
    return false;
}

int HeldTexts::cameBackAs(HeldKind kind, int oldId) const
{
    const auto it = rows_.constFind({int(kind) + kCameBackKind, oldId});
    return it == rows_.constEnd() || it->empty() ? 0 : it->front().digest.toInt();
}

void HeldTexts::adopt(HeldKind kind, int oldId, int newId)
{
    const auto it = rows_.constFind({int(kind) + kDeletedKind, oldId});
    if (it != rows_.constEnd() && !rows_.contains({int(kind), newId}))
        rows_.insert({int(kind), newId}, *it);
}

void rememberCameBack(db::Connection& project, HeldKind kind, int oldId, int newId)
{
    if (!project.tableExists(kTable))
        return;
    project.exec(QStringLiteral("INSERT INTO MOBILE_HELD (CLIENT_NO, REC_KIND, REC_ID, CONFIRMED, DIGESTS) SELECT CLIENT_NO, "
                                "?1 + ?4, ?2, 1, ?3 FROM MOBILE_HELD WHERE REC_KIND = ?1 + ?5 AND REC_ID = ?2 "
                                "ON CONFLICT (CLIENT_NO, REC_KIND, REC_ID) DO UPDATE SET DIGESTS = excluded.DIGESTS "
                                "WHERE DIGESTS IS NOT excluded.DIGESTS"),
                 {{{}, int(kind)}, {{}, oldId}, {{}, QString::number(newId)}, {{}, kCameBackKind}, {{}, kDeletedKind}});
}

bool desktopAsHeld(const QString& desktop, const HeldText& held)
{
    if (held.tail <= 0 && heldDigestOfValue(desktop) == held.digest)
        return true;
    const QString wire = outText(desktop);
    // A phone keeping the start of a text: its part and the rest as they were.
    if (held.tail > 0) {
        if (held.tail > wire.size() || heldDigest(QStringView(wire).last(held.tail)) != held.tailDigest)
            return false;
        return heldDigest(QStringView(wire).first(wire.size() - held.tail).trimmed()) == held.digest;
    }
    return false;
}

bool textChanged(const QString& received, const HeldText& held)
{
    const QByteArray got = heldDigest(QStringView(received).trimmed());
    return got != held.digest && (held.confirmed || held.cutDigest.isEmpty() || got != held.cutDigest);
}

bool changedSinceHeld(db::Connection& project, const HeldTexts& held, HeldKind kind, int id)
{
    const std::vector<HeldText>* got = held.record(kind, id);
    if (!got)
        return true;
    const auto texts = [&](const QString& sql, int count) {
        db::Statement st(project, sql);
        st.bind(1, id);
        if (!st.step())
            return true;
        for (int i = 0; i < count; ++i)
            if (size_t(i) >= got->size() || !desktopAsHeld(st.text(i), (*got)[size_t(i)]))
                return true;
        return false;
    };
    // Links the phone never got: a child link, and a family of a partner.
    const auto unheld = [&](const QString& sql, HeldKind linked) {
        if (!held.knows(linked))
            return false;
        db::Statement st(project, sql);
        st.bind(1, id);
        while (st.step())
            if (!held.record(linked, int(st.int64(0))))
                return true;
        return false;
    };
    if (kind == HeldKind::Family)
        return texts(QStringLiteral("SELECT NOTES FROM FAM WHERE FAM_ID = ?"), kFamilyHeldTexts)
            || unheld(QStringLiteral("SELECT CHILD_ID FROM CHILD WHERE FAM_ID = ?"), HeldKind::Child);
    if (kind == HeldKind::Place)
        return texts(QStringLiteral("SELECT SHORT_NAME, LONG_NAME, NOTES FROM PLACE WHERE PLACE_ID = ?"), kPlaceHeldTexts);
    if (kind != HeldKind::Person)
        return true;
    if (texts(QStringLiteral("SELECT SURN, GIVN, MIDN, MAR_SURN, NOTES FROM PERS WHERE PERS_ID = ?"), kPersonHeldTexts))
        return true;
    // Birth and death as lifeEventKey gives them.
    for (int k = 0; k < 2; ++k) {
        db::Statement st(project, QStringLiteral("SELECT D.DATE_ID, D.STYLE_ID, D.TYPE_ID, D.TYPE_D1, D.D1, D.M1, D.Y1, "
                                                 "D.TYPE_D2, D.D2, D.M2, D.Y2, D.DATE_STR, P.%1 FROM PERS AS P LEFT JOIN "
                                                 "DATES AS D ON D.DATE_ID = P.%2 WHERE P.PERS_ID = ?")
                                      .arg(QLatin1String(k ? "DEAD_PLACE_ID" : "BIRTH_PLACE_ID"),
                                           QLatin1String(k ? "DEAD_DATE_ID" : "BIRTH_DATE_ID")));
        st.bind(1, id);
        if (!st.step())
            return true;
        std::vector<QVariant> date;
        if (!st.isNull(0))
            for (int i = 1; i <= 11; ++i)
                date.push_back(st.value(i));
        const size_t field = size_t(kPersonHeldTexts + k);
        if (field >= got->size() || heldDigest(lifeEventKey(date, st.value(12))) != (*got)[field].digest)
            return true;
    }
    return unheld(QStringLiteral("SELECT CHILD_ID FROM CHILD WHERE PERS_ID = ?"), HeldKind::Child)
        || unheld(QStringLiteral("SELECT FAM_ID FROM FAM WHERE PERS1_ID = ?1 OR PERS2_ID = ?1"), HeldKind::Family);
}

void rememberPhoneValue(db::Connection& project, const QString& clientNo, HeldKind kind, int id, int field,
                        const QString& value)
{
    if (!project.tableExists(kTable))
        return;
    db::Statement st(project, QStringLiteral("SELECT CONFIRMED, DIGESTS FROM MOBILE_HELD WHERE CLIENT_NO = ? AND "
                                             "REC_KIND = ? AND REC_ID = ?"));
    st.bind(1, clientNo);
    st.bind(2, int(kind));
    st.bind(3, id);
    if (!st.step())
        return;
    std::vector<HeldText> texts = textsOf(st.text(1), st.int64(0) != 0);
    st.reset();
    if (field < 0 || size_t(field) >= texts.size())
        return;
    HeldText t;
    t.digest = heldDigestOfValue(value);
    texts[size_t(field)] = t;
    project.exec(QStringLiteral("UPDATE MOBILE_HELD SET DIGESTS = ? WHERE CLIENT_NO = ? AND REC_KIND = ? AND REC_ID = ?"),
                 {{{}, digestsOf(texts)}, {{}, clientNo}, {{}, int(kind)}, {{}, id}});
}

void rememberSent(db::Connection& project, const QStringList& clientNos)
{
    if (clientNos.isEmpty())
        return;
    db::Transaction tr(project);
    addLaterTables(project);
    // The phone then holds every record under the desktop's key.
    // Records deleted here since are gone from what it holds now.
    const QSet<int> all{int(HeldKind::Person),      int(HeldKind::Family),      int(HeldKind::Place),
                        int(HeldKind::PhonePerson), int(HeldKind::PhoneFamily), int(HeldKind::PhoneChild),
                        int(HeldKind::Child),       int(HeldKind::Person) + kDeletedKind,
                        int(HeldKind::Family) + kDeletedKind, int(HeldKind::Place) + kDeletedKind,
                        int(HeldKind::Person) + kCameBackKind, int(HeldKind::Family) + kCameBackKind,
                        int(HeldKind::Place) + kCameBackKind};
    std::vector<std::unique_ptr<RowWriter>> writers;
    for (const QString& no : clientNos)
        writers.push_back(std::make_unique<RowWriter>(project, no, false, all));
    // What a phone keeps of each text (the wire's widths). Each record is
    // written as it is read.
    const auto walk = [&](const QString& sql, HeldKind kind, std::initializer_list<int> keeps) {
        db::Statement st(project, sql);
        while (st.step()) {
            HeldRecord r{kind, int(st.int64(0)), {}};
            int i = 1;
            for (int keep : keeps) {
                r.texts.push_back(sentText(st.text(i), keep, isHeldNote(kind, i - 1)));
                ++i;
            }
            if (kind == HeldKind::Person) {
                // Birth, then death: a date's eleven values (none when its
                // row is missing) and the place.
                for (int at : {i, i + 13}) {
                    std::vector<QVariant> date;
                    if (!st.isNull(at))
                        for (int k = 1; k <= 11; ++k)
                            date.push_back(st.value(at + k));
                    HeldText t;
                    t.digest = heldDigest(lifeEventKey(date, st.value(at + 12)));
                    r.texts.push_back(std::move(t));
                }
            }
            const QString digests = digestsOf(r.texts);
            for (const auto& w : writers)
                w->put(r, digests);
        }
    };
    walk(QStringLiteral("SELECT P.PERS_ID, P.SURN, P.GIVN, P.MIDN, P.MAR_SURN, P.NOTES, "
                        "B.DATE_ID, B.STYLE_ID, B.TYPE_ID, B.TYPE_D1, B.D1, B.M1, B.Y1, B.TYPE_D2, B.D2, B.M2, B.Y2, "
                        "B.DATE_STR, P.BIRTH_PLACE_ID, "
                        "D.DATE_ID, D.STYLE_ID, D.TYPE_ID, D.TYPE_D1, D.D1, D.M1, D.Y1, D.TYPE_D2, D.D2, D.M2, D.Y2, "
                        "D.DATE_STR, P.DEAD_PLACE_ID FROM PERS AS P LEFT JOIN DATES AS B ON B.DATE_ID = P.BIRTH_DATE_ID "
                        "LEFT JOIN DATES AS D ON D.DATE_ID = P.DEAD_DATE_ID"),
         HeldKind::Person, {kClientNameChars, kClientNameChars, kClientNameChars, kClientNameChars, kClientTextChars});
    walk(QStringLiteral("SELECT FAM_ID, NOTES FROM FAM"), HeldKind::Family, {kClientTextChars});
    walk(QStringLiteral("SELECT CHILD_ID FROM CHILD"), HeldKind::Child, {});
    walk(QStringLiteral("SELECT PLACE_ID, SHORT_NAME, LONG_NAME, NOTES FROM PLACE"), HeldKind::Place,
         {kClientShortNameChars, kClientTextChars, kClientTextChars});
    for (const auto& w : writers)
        w->finish();
    tr.commit();
}

std::vector<std::pair<QString, int>> heldPhones(db::Connection& project)
{
    std::vector<std::pair<QString, int>> out;
    if (!project.tableExists(kTable))
        return out;
    db::Statement st(project, QStringLiteral("SELECT CLIENT_NO, SUM(REC_KIND = ?) FROM MOBILE_HELD GROUP BY CLIENT_NO "
                                             "ORDER BY CLIENT_NO"));
    st.bind(1, int(HeldKind::Person));
    while (st.step())
        out.emplace_back(st.text(0), int(st.int64(1)));
    return out;
}

void forgetPhone(db::Connection& project, const QString& clientNo)
{
    if (project.tableExists(kTable))
        project.exec(QStringLiteral("DELETE FROM MOBILE_HELD WHERE CLIENT_NO = ?"), {{{}, clientNo}});
}

void rememberReceived(db::Connection& project, const QString& clientNo, const std::vector<HeldRecord>& records)
{
    addLaterTables(project);
    RowWriter w(project, clientNo, true,
                {int(HeldKind::Person), int(HeldKind::Family), int(HeldKind::PhonePerson), int(HeldKind::PhoneFamily),
                 int(HeldKind::PhoneChild), int(HeldKind::Child)});
    for (const HeldRecord& r : records)
        w.put(r, digestsOf(r.texts));
    w.finish();
}

} // namespace kl::sync
