// Random values and deletes on the desktop and on one or two phones (some
// keeping 255 characters of a text, some whole texts): names (every part a
// phone carries), notes, a birth (date and place), a place's names, a family's
// note, and deletes of persons, a family and the birth, with sends, receives
// and choices in the list of conflicts between them, over the real server and
// wire. After each receive, the three-way rule, stated here on its own
// terms: what only one side changed since the phone got it is taken; what
// both changed keeps the desktop's value, and the list of conflicts holds both;
// a delete on one side of a record the other side changed keeps the record and
// is listed, else the delete is taken; and the same receive again changes
// nothing.
#include "EveryRow.h"
#include "MergeTree.h"

#include "database/relations/DeleteCascade.h"
#include "platform/db/Statement.h"
#include "sync/SyncConflicts.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <ostream>

using namespace kl;

namespace {

using test::PhoneExchanges;
using test::merge::Tree;

// One step: 0 the desktop sets a value, 1 a phone sets one, 2 the desktop
// deletes, 3 a phone deletes, 4 a receive from a phone, 5 a send, 6 a choice
// in the list (`slot` even: the value here, odd: the phone's).
struct Op {
    int what, phone, slot;
};

void showValue(const Op& o, std::ostream& os)
{
    os << "{" << o.what << ", " << o.phone << ", " << o.slot << "}";
}

// The values a phone carries that the steps set.
enum class Kind { PersonText, Birth, PlaceText, FamilyNote };
struct Slot {
    Kind kind;
    const char* who;    // the record (a name of the copy fixture)
    const char* column; // its column
    int phonePos;       // the value's position in the phone's record
    int field;          // the field as the list of conflicts numbers it
};
const Slot kSlots[] = {
    {Kind::PersonText, "husband", "SURN", 5, 0},   {Kind::PersonText, "husband", "GIVN", 3, 1},
    {Kind::PersonText, "husband", "MIDN", 4, 2},   {Kind::PersonText, "husband", "MAR_SURN", 6, 3},
    {Kind::PersonText, "husband", "NOTES", 9, 4},  {Kind::PersonText, "wife", "GIVN", 3, 1},
    {Kind::Birth, "husband", nullptr, 0, 5},       {Kind::PlaceText, "town", "SHORT_NAME", 4, 0},
    {Kind::PlaceText, "town", "LONG_NAME", 5, 1},  {Kind::FamilyNote, "family", "NOTES", 7, 0},
    {Kind::PersonText, "child", "GIVN", 3, 1},     {Kind::PersonText, "child2", "GIVN", 3, 1},
};
constexpr int kSlotCount = int(std::size(kSlots));
constexpr int kBirth = 6;
constexpr int kTownSlots[] = {7, 8};
// The records steps delete, each by the slot that stands for it.
constexpr int kFamilySlot = 9;
constexpr int kRecords[] = {kFamilySlot, 10, 11};

bool deletable(int slot)
{
    return std::find(std::begin(kRecords), std::end(kRecords), slot) != std::end(kRecords);
}

class Scenario {
public:
    explicit Scenario(const std::vector<int>& keeps)
    {
        x_ = std::make_unique<PhoneExchanges>(t_.dm, t_.target, t_.dir.path(), keeps);
        phones_.resize(keeps.size());
    }

    QString run(const std::vector<Op>& ops)
    {
        send();
        for (const Op& o : ops) {
            if (::testing::Test::HasFailure())
                return QStringLiteral("an exchange failed");
            const QString failure = step(o);
            if (!failure.isEmpty())
                return failure;
        }
        return ::testing::Test::HasFailure() ? QStringLiteral("an exchange failed") : QString();
    }

private:
    // What the model knows of one phone.
    struct Phone {
        std::array<QString, kSlotCount> base; // each value as it got it at its last exchange
        std::array<bool, kSlotCount> has{};   // [record slot]: it holds the record
        std::array<bool, kSlotCount> gone{};  // [record slot]: no longer followed for this phone
        bool familyLinked = false;            // a child came back into the family since it got it
    };

    QString token(const char* side) { return QStringLiteral("%1%2").arg(QLatin1String(side)).arg(++tokens_); }

    QString step(const Op& o)
    {
        const size_t k = size_t(o.phone) % phones_.size();
        const int slot = o.slot % kSlotCount;
        switch (o.what) {
        case 0:
            if (live_[size_t(slot)])
                setDesktop(slot, slot == kBirth ? QStringLiteral("%1@%2").arg(1000 + ++tokens_).arg(birthPlaceHere())
                                                : token("D"));
            return {};
        case 1:
            if (phones_[k].has[size_t(slot)] || !deletable(slot))
                setPhone(k, slot, slot == kBirth ? QStringLiteral("%1@").arg(1000 + ++tokens_) : token("P"));
            return {};
        case 2:
            deleteHere(slot);
            return {};
        case 3:
            deleteOnPhone(k, slot);
            return {};
        case 4:
            return receive(k);
        case 5:
            send();
            return {};
        default:
            return choose(o.slot);
        }
    }

    // ---- the desktop ----

    QString birthPlaceHere()
    {
        return t_.project.scalar(QStringLiteral("SELECT BIRTH_PLACE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, t_.id("husband")}})
            .toString();
    }

    // A value as the desktop holds it (a birth: "year@place", "-" for no date).
    QString desktop(int slot)
    {
        const Slot& s = kSlots[slot];
        const QVariant id = t_.id(s.who);
        if (s.kind == Kind::Birth) {
            db::Statement st(t_.project, QStringLiteral("SELECT D.Y1, P.BIRTH_DATE_ID, P.BIRTH_PLACE_ID FROM PERS AS P LEFT "
                                                        "JOIN DATES AS D ON D.DATE_ID = P.BIRTH_DATE_ID WHERE P.PERS_ID = ?"));
            st.bind(1, id);
            if (!st.step())
                return QString();
            return (st.isNull(1) ? QStringLiteral("-") : st.text(0)) + QLatin1Char('@') + st.text(2);
        }
        const char* table = s.kind == Kind::PlaceText ? "PLACE" : s.kind == Kind::FamilyNote ? "FAM" : "PERS";
        const char* keyCol = s.kind == Kind::PlaceText ? "PLACE_ID" : s.kind == Kind::FamilyNote ? "FAM_ID" : "PERS_ID";
        return t_.project
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(s.column), QLatin1String(table),
                                                                        QLatin1String(keyCol)),
                    {{{}, id}})
            .toString();
    }

    void setDesktop(int slot, const QString& value)
    {
        const Slot& s = kSlots[slot];
        const QVariant id = t_.id(s.who);
        if (s.kind == Kind::Birth) {
            const QString year = value.section(QLatin1Char('@'), 0, 0);
            const QVariant date =
                t_.project.scalar(QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE PERS_ID = ?"), {{{}, id}});
            if (date.isNull()) {
                t_.project.exec(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                                               "DATE_STR) VALUES (0, 0, 0, 0, 0, ?, 0, 0, 0, 0, ?)"),
                                {{{}, year.toInt()}, {{}, year}});
                t_.project.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ? WHERE PERS_ID = ?"),
                                {{{}, t_.project.lastInsertId()}, {{}, id}});
            } else {
                t_.project.exec(QStringLiteral("UPDATE DATES SET Y1 = ?, DATE_STR = ? WHERE DATE_ID = ?"),
                                {{{}, year.toInt()}, {{}, year}, {{}, date}});
            }
            return;
        }
        const char* table = s.kind == Kind::PlaceText ? "PLACE" : s.kind == Kind::FamilyNote ? "FAM" : "PERS";
        const char* keyCol = s.kind == Kind::PlaceText ? "PLACE_ID" : s.kind == Kind::FamilyNote ? "FAM_ID" : "PERS_ID";
        t_.project.exec(QStringLiteral("UPDATE %2 SET %1 = ? WHERE %3 = ?")
                            .arg(QLatin1String(s.column), QLatin1String(table), QLatin1String(keyCol)),
                        {{{}, value}, {{}, id}});
    }

    void deleteHere(int slot)
    {
        if (slot == kBirth) {
            t_.project.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = NULL, BIRTH_PLACE_ID = NULL WHERE PERS_ID = ?"),
                            {{{}, t_.id("husband")}});
            return;
        }
        if (!deletable(slot) || !live_[size_t(slot)])
            return;
        if (slot == kFamilySlot)
            deleteFamilyCascade(t_.project, t_.id("family"));
        else
            deletePersonCascade(t_.project, t_.id(kSlots[slot].who));
        live_[size_t(slot)] = false;
    }

    // ---- the phones ----

    // The record of `slot` in phone `k`'s message (by the desktop key it got).
    QString& message(size_t k, int slot)
    {
        const Kind kind = kSlots[slot].kind;
        return x_->phones[k].held[kind == Kind::PlaceText ? 5 : kind == Kind::FamilyNote ? 2 : 1];
    }
    QStringList record(size_t k, int slot)
    {
        QStringList out;
        PhoneExchanges::editRecords(message(k, slot), [&](QStringList& v) {
            if (v.value(1) == QString::number(t_.id(kSlots[slot].who)))
                out = v;
        });
        return out;
    }

    QString phone(size_t k, int slot)
    {
        const QStringList v = record(k, slot);
        if (v.isEmpty())
            return QString();
        if (kSlots[slot].kind != Kind::Birth)
            return PhoneExchanges::unquoted(v.value(kSlots[slot].phonePos));
        QString year = QStringLiteral("-");
        PhoneExchanges::editRecords(x_->phones[k].held[4], [&](QStringList& d) {
            if (!v.value(10).isEmpty() && d.value(0) == v.value(10))
                year = d.value(7);
        });
        return year + QLatin1Char('@') + v.value(11);
    }

    void setPhone(size_t k, int slot, const QString& value)
    {
        const Slot& s = kSlots[slot];
        const QString key = QString::number(t_.id(s.who));
        if (s.kind != Kind::Birth) {
            PhoneExchanges::editRecords(message(k, slot), [&](QStringList& v) {
                if (v.value(1) == key)
                    v[s.phonePos] = PhoneExchanges::quoted(value);
            });
            return;
        }
        const QString year = value.section(QLatin1Char('@'), 0, 0);
        QString date = record(k, slot).value(10);
        if (date.isEmpty()) {
            date = QString::number(9000 + tokens_);
            PhoneExchanges::addRecord(x_->phones[k].held[4],
                                      QStringLiteral("%1##0#0#0#0#0#%2#0#0#0#0#\"%2\"").arg(date, year));
            PhoneExchanges::editRecords(message(k, slot), [&](QStringList& v) {
                if (v.value(1) == key)
                    v[10] = date;
            });
        } else {
            PhoneExchanges::editRecords(x_->phones[k].held[4], [&](QStringList& d) {
                if (d.value(0) == date) {
                    d[7] = year;
                    d[12] = PhoneExchanges::quoted(year);
                }
            });
        }
    }

    void deleteOnPhone(size_t k, int slot)
    {
        const QString key = QString::number(t_.id(kSlots[slot].who));
        if (slot == kBirth) {
            PhoneExchanges::editRecords(message(k, slot), [&](QStringList& v) {
                if (v.value(1) == key)
                    v[10] = v[11] = QString();
            });
            return;
        }
        if (!deletable(slot) || !phones_[k].has[size_t(slot)])
            return;
        const auto drop = test::merge::dropRecords;
        drop(message(k, slot), [&](const QStringList& v) { return v.value(1) == key; });
        // Its child links go with it (the test phone's own ids are the keys it got).
        const int end = slot == kFamilySlot ? 2 : 3;
        drop(x_->phones[k].held[3], [&](const QStringList& v) { return v.value(end) == key; });
        phones_[k].has[size_t(slot)] = false;
    }

    void send()
    {
        x_->send();
        for (size_t k = 0; k < phones_.size(); ++k) {
            for (int s = 0; s < kSlotCount; ++s) {
                phones_[k].base[size_t(s)] = phone(k, s);
                phones_[k].has[size_t(s)] = live_[size_t(s)];
                phones_[k].gone[size_t(s)] = !live_[size_t(s)];
            }
            phones_[k].familyLinked = false;
        }
    }

    // ---- the list of conflicts ----

    struct Row {
        int id, recId, caseId;
        QString here, phone;
    };
    // The rows of phone `k` about a record and field (every field: -2).
    std::vector<Row> rows(size_t k, int kind, int field, int recId = 0)
    {
        std::vector<Row> out;
        db::Statement st(t_.project, QStringLiteral("SELECT CONFLICT_ID, REC_ID, CONFLICT_CASE, DESKTOP_VALUE, PHONE_VALUE, FIELD "
                                                    "FROM MOBILE_CONFLICT WHERE CLIENT_NO = ? AND REC_KIND = ? ORDER BY 1"));
        st.bind(1, x_->phones[k].no);
        st.bind(2, kind);
        while (st.step())
            if ((field == -2 || st.int64(5) == field) && (recId == 0 || st.int64(1) == recId))
                out.push_back({int(st.int64(0)), int(st.int64(1)), int(st.int64(2)), st.text(3), st.text(4)});
        return out;
    }
    static int recordKind(int slot)
    {
        const Kind k = kSlots[slot].kind;
        return k == Kind::PlaceText ? 3 : k == Kind::FamilyNote ? 2 : 1;
    }

    // The first listed conflict gets a choice; what was chosen is then the
    // value (a record the side that deleted it wins is gone).
    QString choose(int side)
    {
        db::Statement st(t_.project, QStringLiteral("SELECT CONFLICT_ID, REC_KIND, REC_ID, FIELD, CONFLICT_CASE, DESKTOP_VALUE, "
                                                    "PHONE_VALUE FROM MOBILE_CONFLICT ORDER BY 1 LIMIT 1"));
        if (!st.step())
            return {};
        const int id = int(st.int64(0)), kind = int(st.int64(1)), recId = int(st.int64(2)), field = int(st.int64(3));
        const int caseId = int(st.int64(4));
        const QString here = st.text(5), ph = st.text(6);
        st.reset();
        const bool phoneKept = side % 2 != 0;
        sync::resolveConflict(t_.project, id, phoneKept);
        if (field >= 0) {
            for (int s = 0; s < kSlotCount; ++s)
                if (live_[size_t(s)] && recordKind(s) == kind && kSlots[s].field == field && t_.id(kSlots[s].who) == recId
                    && kSlots[s].kind != Kind::Birth) {
                    const QString now = desktop(s);
                    if (phoneKept ? now != ph : !(now == here || now.startsWith(here)))
                        return QStringLiteral("kept the %1 value \"%2\" of slot %3, now \"%4\"")
                            .arg(phoneKept ? QStringLiteral("phone's") : QStringLiteral("desktop's"), phoneKept ? ph : here)
                            .arg(s)
                            .arg(now);
                }
            return {};
        }
        const bool deleted = phoneKept == (caseId == 1);
        const char* table = kind == 2 ? "FAM" : "PERS";
        const char* keyCol = kind == 2 ? "FAM_ID" : "PERS_ID";
        const bool there = !t_.project.scalar(QStringLiteral("SELECT %2 FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(keyCol)),
                                              {{{}, recId}}).isNull();
        if (there == deleted)
            return QStringLiteral("a choice to %1 record %2 of kind %3 not taken")
                .arg(deleted ? QStringLiteral("delete") : QStringLiteral("keep"))
                .arg(recId)
                .arg(kind);
        // The model follows the records the list keeps or deletes.
        for (int s : kRecords)
            if (live_[size_t(s)] && recordKind(s) == kind && t_.id(kSlots[s].who) == recId) {
                live_[size_t(s)] = there;
                for (Phone& p : phones_)
                    if (there && !p.has[size_t(s)])
                        p.gone[size_t(s)] = true; // kept over this phone's delete: it no longer holds it
            }
        return {};
    }

    // ---- the rule ----

    QString receive(size_t k)
    {
        Phone& p = phones_[k];
        std::array<QString, kSlotCount> before, sent;
        std::array<bool, kSlotCount> wasLive = live_;
        for (int s = 0; s < kSlotCount; ++s) {
            before[size_t(s)] = live_[size_t(s)] ? desktop(s) : QString();
            sent[size_t(s)] = phone(k, s);
        }
        x_->receive(k);
        if (::testing::Test::HasFailure())
            return QStringLiteral("an exchange failed");
        const QString where = QStringLiteral(" (phone %1)").arg(k);
        // Values.
        for (int s = 0; s < kSlotCount; ++s) {
            const size_t i = size_t(s);
            if (!wasLive[i] || (deletable(s) && !p.has[i]) || p.gone[i])
                continue;
            const QString& base = p.base[i];
            const QString& ph = sent[i];
            const QString& here = before[i];
            const QString now = desktop(s);
            const bool phoneChanged = ph != base, hereChanged = here != base;
            const std::vector<Row> listed = rows(k, recordKind(s), kSlots[s].field, t_.id(kSlots[s].who));
            const QString what = QStringLiteral("slot %1: held \"%2\", here \"%3\", phone \"%4\", now \"%5\"")
                                     .arg(s)
                                     .arg(base, here, ph, now)
                                 + where;
            // A birth place the phone dropped that the desktop renamed since:
            // a delete over an edit.
            bool placeDropped = false;
            if (s == kBirth && phoneChanged && !hereChanged && ph.section(QLatin1Char('@'), 1).isEmpty()
                && !base.section(QLatin1Char('@'), 1).isEmpty())
                for (int town : kTownSlots)
                    placeDropped = placeDropped || before[size_t(town)] != p.base[size_t(town)];
            const bool both = phoneChanged && (hereChanged || placeDropped) && ph != here;
            if (!phoneChanged || (hereChanged && ph == here)) {
                if (now != here)
                    return QStringLiteral("a value only the desktop set, changed: ") + what;
            } else if (!both) {
                if (now != ph)
                    return QStringLiteral("a value only the phone set, not taken: ") + what;
            } else {
                const bool note = kSlots[s].kind == Kind::FamilyNote || QLatin1String(kSlots[s].column ? kSlots[s].column : "") == QLatin1String("NOTES");
                if (note ? !now.startsWith(here) : now != here)
                    return QStringLiteral("both set, the desktop's not kept: ") + what;
                const bool rowHolds = std::any_of(listed.begin(), listed.end(), [&](const Row& r) {
                    if (s == kBirth) {
                        const QString py = ph.section(QLatin1Char('@'), 0, 0), hy = here.section(QLatin1Char('@'), 0, 0);
                        return (py == QLatin1String("-") || r.phone.contains(py)) && (hy == QLatin1String("-") || r.here.contains(hy));
                    }
                    return r.phone == ph && r.here == here;
                });
                if (!rowHolds)
                    return QStringLiteral("both set, the list does not hold both values: ") + what;
            }
            p.base[i] = ph;
        }
        // Deletes.
        for (int s : kRecords) {
            const size_t i = size_t(s);
            if (p.gone[i])
                continue;
            const QString what = QStringLiteral("record of slot %1: held \"%2\", here \"%3\", phone \"%4\"")
                                     .arg(s)
                                     .arg(p.base[i], before[i], sent[i])
                                 + where;
            const int kind = recordKind(s);
            if (wasLive[i] && !p.has[i]) {
                // Deleted on the phone.
                // A child link it never got is a change of the family too.
                const bool changedHere = before[i] != p.base[i] || (s == kFamilySlot && p.familyLinked);
                const bool there = recordThere(s);
                const bool listed = !rows(k, kind, -1, t_.id(kSlots[s].who)).empty();
                if (changedHere != there || changedHere != listed)
                    return QStringLiteral("a phone's delete of a record changed here %1 %2, %3: ")
                               .arg(changedHere ? QStringLiteral("(kept)") : QStringLiteral("(taken)"))
                               .arg(there ? QStringLiteral("there") : QStringLiteral("gone"))
                               .arg(listed ? QStringLiteral("listed") : QStringLiteral("not listed"))
                        + what;
                if (!there)
                    live_[i] = false;
                p.gone[i] = true;
            } else if (!wasLive[i] && p.has[i]) {
                // Deleted here.
                const bool changedThere = sent[i] != p.base[i];
                const int copies = valueCopies(s, sent[i]);
                const std::vector<Row> listed = rows(k, kind, -1);
                const bool back = copies > 0 && std::any_of(listed.begin(), listed.end(), [&](const Row& r) {
                                      return r.caseId == 2 && r.phone.contains(sent[i]);
                                  });
                if (changedThere ? !back : copies > 0)
                    return QStringLiteral("a delete here of a record the phone %1: %2 copies: ")
                               .arg(changedThere ? QStringLiteral("changed, not back and listed") : QStringLiteral("kept, back"))
                               .arg(copies)
                        + what;
                if (changedThere) {
                    p.gone[i] = true;
                    for (Phone& other : phones_)
                        if (&other != &p && s != kFamilySlot)
                            other.familyLinked = true;
                }
            }
        }
        // The same receive again changes nothing.
        const QMap<QString, test::Rows> once = test::everyRow(t_.project);
        x_->receive(k);
        const QStringList changed = test::differences(once, test::everyRow(t_.project));
        if (!changed.isEmpty())
            return QStringLiteral("a second receive changed ") + changed.join(QLatin1Char(' ')) + where;
        return {};
    }

    bool recordThere(int slot)
    {
        const char* table = slot == kFamilySlot ? "FAM" : "PERS";
        const char* keyCol = slot == kFamilySlot ? "FAM_ID" : "PERS_ID";
        return !t_.project.scalar(QStringLiteral("SELECT %2 FROM %1 WHERE %2 = ?").arg(QLatin1String(table), QLatin1String(keyCol)),
                                  {{{}, t_.id(kSlots[slot].who)}})
                    .isNull();
    }

    // How many records hold `value` in the column of a record slot.
    int valueCopies(int slot, const QString& value)
    {
        const bool family = slot == kFamilySlot;
        return t_.project
            .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                        .arg(family ? QStringLiteral("FAM") : QStringLiteral("PERS"), QLatin1String(kSlots[slot].column)),
                    {{{}, value}})
            .toInt();
    }

    Tree t_;
    std::unique_ptr<PhoneExchanges> x_;
    std::vector<Phone> phones_;
    std::array<bool, kSlotCount> live_ = [] {
        std::array<bool, kSlotCount> a{};
        a.fill(true);
        return a;
    }();
    int tokens_ = 0;
};

QString runScenario(const std::vector<int>& keeps, const std::vector<Op>& ops)
{
    Scenario s(keeps);
    return s.run(ops);
}

rc::Gen<Op> genOp()
{
    return rc::gen::map(rc::gen::tuple(rc::gen::inRange(0, 7), rc::gen::inRange(0, 2), rc::gen::inRange(0, kSlotCount)),
                        [](const std::tuple<int, int, int>& t) { return Op{std::get<0>(t), std::get<1>(t), std::get<2>(t)}; });
}

} // namespace

RC_GTEST_PROP(SyncMergeProperty, EveryValueSetIsKeptOrListedWithBoth, ())
{
    const auto keeps = *rc::gen::container<std::vector<int>>(size_t(*rc::gen::inRange(1, 3)), rc::gen::element(0, 255));
    const auto ops = *rc::gen::resize(24, rc::gen::container<std::vector<Op>>(genOp()));
    const QString failure = runScenario(keeps, ops);
    RC_LOG() << failure.toStdString();
    RC_ASSERT(failure.isEmpty());
}

// Sequences the property once found at fault, kept as they shrank.
TEST(SyncMergeProperty, RecordSequencesFoundOnceStayFixed)
{
    struct Case {
        const char* name;
        std::vector<int> keeps;
        std::vector<Op> ops;
    };
    const std::vector<Case> cases = {
        {"a phone renames the place of a birth, then deletes the birth",
         {0},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
          {1, 0, 7}, {3, 0, 11}, {4, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runScenario(c.keeps, c.ops).toStdString(), "");
    }
}
