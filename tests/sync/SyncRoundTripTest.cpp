// A project sent to the phone and received back into itself changes exactly
// what the phone changed, and taken again changes nothing more: every table,
// every column is compared before and after, on a project whose persons have
// several births and deaths.
#include "EveryRow.h"
#include "PhoneRoundTrip.h"

#include "database/tools/ProjectGenerator.h"
#include "platform/db/Statement.h"
#include "support/CopyFixture.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace kl;
using test::differences;
using test::everyRow;
using test::Rows;

namespace {

struct Project {
    QTemporaryDir dir;
    test::CopySource src;
    db::Connection db;
    int wifeBirth = 0, wifeDeath = 0;         // the events her main dates came from
    int wifeBirthDate = 0, wifeDeathDate = 0; // the rows she shares with them

    int ins(const QString& sql, const db::Params& p)
    {
        db.exec(sql, p);
        return int(db.lastInsertId());
    }
    int date(int year)
    {
        return ins(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                                  "VALUES (0, 1, 1, 3, 4, ?, NULL, NULL, NULL, NULL, ?)"),
                   {{{}, year}, {{}, QString::number(year)}});
    }
    int event(int type, int pers, int dateId, const QVariant& place)
    {
        return ins(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, CREATE_DATE, MODIFY_DATE) "
                                  "VALUES (?, ?, ?, ?, '2024-02-01 10:00:00', '2024-02-02 11:00:00')"),
                   {{{}, type}, {{}, pers}, {{}, dateId}, {{}, place}});
    }

    // The copy fixture, whose husband has a birth on a row of its own, and
    // more: he has three births, the wife two births and two deaths (the
    // first of each shares her main date's row), a child two deaths; the
    // later records carry citations of their own. Every row has its dates.
    Project()
        : src(test::makeCopySource(dir.path() + QStringLiteral("/src")))
    {
        db.open(src.database);
        const int husband = src.id.at("husband"), wife = src.id.at("wife"), child = src.id.at("child");
        const int source = src.id.at("source");
        const auto cite = [&](int ev) {
            ins(QStringLiteral("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, SOUR_ID, PAGE, EVEN_TYPE_ID) VALUES (?, ?, 'later record', 67)"),
                {{{}, ev}, {{}, source}});
        };
        cite(event(67, husband, date(1851), 501));
        event(67, husband, date(1852), QVariant());
        wifeBirthDate = date(1855);
        wifeBirth = event(67, wife, wifeBirthDate, 500);
        cite(event(67, wife, date(1856), 501));
        wifeDeathDate = date(1920);
        wifeDeath = event(69, wife, wifeDeathDate, 501);
        cite(event(69, wife, date(1921), 500));
        db.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ?, BIRTH_PLACE_ID = 500, DEAD_DATE_ID = ?, DEAD_PLACE_ID = 501, "
                               "IS_LIFE = 0 WHERE PERS_ID = ?"),
                {{{}, wifeBirthDate}, {{}, wifeDeathDate}, {{}, wife}});
        const int childDeath = date(1900);
        event(69, child, childDeath, 500);
        event(69, child, date(1901), 501);
        db.exec(QStringLiteral("UPDATE PERS SET DEAD_DATE_ID = ?, DEAD_PLACE_ID = 500, IS_LIFE = 0 WHERE PERS_ID = ?"),
                {{{}, childDeath}, {{}, child}});
        for (const char* t : {"PERS", "FAM"})
            db.exec(QStringLiteral("UPDATE %1 SET CREATE_DATE = '2024-01-01 08:00:00'").arg(QLatin1String(t)));
        for (const char* t : {"PERS", "FAM", "CHILD"})
            db.exec(QStringLiteral("UPDATE %1 SET MODIFY_DATE = '2024-01-02 09:00:00'").arg(QLatin1String(t)));
    }
};

struct Case {
    const char* name;
    std::function<void(QStringList&, const Project&)> editPerson;
    std::function<void(QStringList&, const Project&)> editMessages;
    std::function<QStringList(const Project&)> changed;
};

// A date record of the "GET_DATES" message with its year replaced.
void changeYear(QStringList& messages, int dateId, int year)
{
    for (QString& m : messages) {
        if (!m.startsWith(QLatin1String("GET_DATES|")))
            continue;
        QStringList fields = m.split(QLatin1Char('|'));
        for (QString& f : fields) {
            QStringList v = f.split(QLatin1Char('#'));
            if (v.size() == 13 && v[0] == QString::number(dateId)) {
                v[7] = QString::number(year);
                v[12] = QStringLiteral("\"%1\"").arg(year);
                f = v.join(QLatin1Char('#'));
            }
        }
        m = fields.join(QLatin1Char('|'));
    }
}

// Changes the values of the "GET_PLACE" record whose own id is `placeId`.
void editPlace(QStringList& messages, int placeId, const std::function<void(QStringList&)>& edit)
{
    for (QString& m : messages) {
        if (!m.startsWith(QLatin1String("GET_PLACE|")))
            continue;
        QStringList fields = m.split(QLatin1Char('|'));
        for (QString& f : fields) {
            QStringList v = f.split(QLatin1Char('#'));
            if (v.size() == 9 && v[0] == QString::number(placeId)) {
                edit(v);
                f = v.join(QLatin1Char('#'));
            }
        }
        m = fields.join(QLatin1Char('|'));
    }
}

// Adds to "GET_PLACE" a second record of the place `placeId`, unchanged,
// under the phone's own id `copyId` (a phone may keep a place once per
// person that names it).
void addPlaceCopy(QStringList& messages, int placeId, int copyId)
{
    for (QString& m : messages) {
        if (!m.startsWith(QLatin1String("GET_PLACE|")))
            continue;
        QStringList fields = m.split(QLatin1Char('|'));
        for (const QString& f : QStringList(fields)) {
            QStringList v = f.split(QLatin1Char('#'));
            if (v.size() == 9 && v[0] == QString::number(placeId)) {
                v[0] = QString::number(copyId);
                fields.insert(3, v.join(QLatin1Char('#')));
                break;
            }
        }
        fields[2] = QString::number(fields[2].toInt() + 1);
        m = fields.join(QLatin1Char('|'));
    }
}

void renameTown(QStringList& v)
{
    v[4] = QStringLiteral("\"New Town\"");
    v[5] = QStringLiteral("\"New Town, Region\"");
}

} // namespace

TEST(SyncRoundTrip, ChangesExactlyWhatThePhoneChanged)
{
    const auto personIs = [](const QStringList& r, int id) { return r.value(1) == QString::number(id); };
    const QString seq = QStringLiteral("~sqlite_sequence:");
    const QStringList placeChanged{QStringLiteral("+PLACE_HIST"), QStringLiteral("~PLACE:500"), seq + QStringLiteral("PLACE_HIST")};
    const std::vector<Case> cases = {
        {"nothing changed on the phone", {}, {}, [](const Project&) { return QStringList(); }},
        {"a given name changed", [&](QStringList& r, const Project& p) {
             if (personIs(r, p.src.id.at("husband")))
                 r[3] = QStringLiteral("Johann");
         },
         {},
         [&](const Project& p) {
             return QStringList{QStringLiteral("+PERS_HIST"), QStringLiteral("~PERS:%1").arg(p.src.id.at("husband")),
                                seq + QStringLiteral("PERS_HIST")};
         }},
        // Her first birth follows (it shares the row); her second keeps its own.
        {"a birth year changed", {},
         [](QStringList& m, const Project& p) { changeYear(m, p.wifeBirthDate, 1854); },
         [&](const Project& p) {
             return QStringList{QStringLiteral("+PERS_EVEN_HIST"), QStringLiteral("+PERS_HIST"),
                                QStringLiteral("~DATES:%1").arg(p.wifeBirthDate), QStringLiteral("~PERS:%1").arg(p.src.id.at("wife")),
                                QStringLiteral("~PERS_EVEN:%1").arg(p.wifeBirth), seq + QStringLiteral("PERS_EVEN_HIST"),
                                seq + QStringLiteral("PERS_HIST")};
         }},
        // Her first death loses its date, whose row nothing else names.
        {"a death date removed", [&](QStringList& r, const Project& p) {
             if (personIs(r, p.src.id.at("wife")))
                 r[12] = QString();
         },
         {},
         [&](const Project& p) {
             return QStringList{QStringLiteral("+PERS_EVEN_HIST"), QStringLiteral("+PERS_HIST"),
                                QStringLiteral("-DATES:%1").arg(p.wifeDeathDate), QStringLiteral("~PERS:%1").arg(p.src.id.at("wife")),
                                QStringLiteral("~PERS_EVEN:%1").arg(p.wifeDeath), seq + QStringLiteral("PERS_EVEN_HIST"),
                                seq + QStringLiteral("PERS_HIST")};
         }},
        {"a place renamed and its notes changed", {},
         [](QStringList& m, const Project&) {
             editPlace(m, 500, [](QStringList& v) {
                 renameTown(v);
                 v[8] = QStringLiteral("\"town notes, the old church\"");
             });
         },
         [&](const Project&) { return placeChanged; }},
        {"a place moved", {},
         [](QStringList& m, const Project&) {
             editPlace(m, 500, [](QStringList& v) {
                 v[6] = QStringLiteral("37.5");
                 v[7] = QStringLiteral("55.5");
             });
         },
         [&](const Project&) { return placeChanged; }},
        // The wife's birth names the renamed record, the child's death an
        // unchanged copy of it read later; and the other way round.
        {"a place renamed, an unchanged copy of it read after", [&](QStringList& r, const Project& p) {
             if (personIs(r, p.src.id.at("child")))
                 r[13] = QStringLiteral("9500");
         },
         [](QStringList& m, const Project&) {
             addPlaceCopy(m, 500, 9500);
             editPlace(m, 500, renameTown);
         },
         [&](const Project&) { return placeChanged; }},
        {"a place renamed, an unchanged copy of it read before", [&](QStringList& r, const Project& p) {
             if (personIs(r, p.src.id.at("wife")))
                 r[11] = QStringLiteral("9500");
         },
         [](QStringList& m, const Project&) {
             addPlaceCopy(m, 500, 9500);
             editPlace(m, 500, renameTown);
         },
         [&](const Project&) { return placeChanged; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        const QString master = test::makeMaster(p.dir.path());
        test::DataModuleFixture dm{QString(), master};
        test::PhoneRoundTrip trip;
        trip.projectsFolder = p.dir.path();
        trip.target = test::PhoneRoundTrip::registerProject(dm, p.src.database);
        if (c.editPerson)
            trip.editPerson = [&](QStringList& r) { c.editPerson(r, p); };
        if (c.editMessages)
            trip.editMessages = [&](QStringList& m) { c.editMessages(m, p); };
        // What the phone holds is the exchange's own record, not the tree's.
        const QStringList held{QStringLiteral("MOBILE_HELD")};
        const QMap<QString, Rows> before = everyRow(p.db, held);
        ASSERT_GT(before.value(QStringLiteral("PERS_EVEN")).size(), 10);
        // The same project taken from the phone again changes nothing more.
        trip.receives = 2;
        QMap<QString, Rows> first;
        trip.afterReceive = [&](int n) {
            if (n == 1) {
                first = everyRow(p.db);
                EXPECT_EQ(differences(before, everyRow(p.db, held)), c.changed(p));
            } else {
                EXPECT_EQ(differences(first, everyRow(p.db)), QStringList());
            }
        };
        trip.run(dm);
    }
}

// A phone that took away the births of many persons: each birth's date row
// goes with it, unless something else of the project still names it (a
// document, a fact, an event's date field); no other date row changes.
TEST(SyncRoundTrip, BirthsTakenAwayTakeOnlyTheDatesNothingElseNames)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("generated.kldb"));
    gen::ProjectGenOptions g;
    g.persons = 1500;
    gen::generateProject(test::templatePath(), project, g);
    db::Connection db;
    db.open(project);
    QList<int> births;
    {
        db::Statement st(db, QStringLiteral("SELECT BIRTH_DATE_ID FROM PERS WHERE BIRTH_DATE_ID IS NOT NULL ORDER BY 1"));
        while (st.step())
            births << int(st.int64(0));
    }
    // More births than one batch of the unused-date test holds, twice over.
    ASSERT_GT(births.size(), 1000);
    const int byDocument = births[3], byFact = births[550], byField = births.back();
    db.exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, DATE_ID) VALUES ('Letter', ?)"), {{{}, byDocument}});
    db.exec(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, DATE_ID) VALUES (1, ?)"), {{{}, byFact}});
    db.exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME) VALUES (67, 'DATE', 'Entered')"));
    db.exec(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (1, ?, ?)"),
            {{{}, db.lastInsertId()}, {{}, byField}});
    const QSet<int> stillNamed{byDocument, byFact, byField};
    const test::Rows datesBefore = everyRow(db).value(QStringLiteral("DATES"));

    const QString master = test::makeMaster(dir.path());
    test::DataModuleFixture dm{QString(), master};
    test::PhoneRoundTrip trip;
    trip.projectsFolder = dir.path();
    trip.target = test::PhoneRoundTrip::registerProject(dm, project);
    trip.editPerson = [](QStringList& r) { r[10].clear(); };
    trip.afterReceive = [&](int) {
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS WHERE BIRTH_DATE_ID IS NOT NULL")).toInt(), 0);
        const test::Rows datesAfter = everyRow(db).value(QStringLiteral("DATES"));
        const QSet<int> birthSet(births.cbegin(), births.cend());
        int gone = 0;
        for (auto r = datesBefore.cbegin(); r != datesBefore.cend(); ++r) {
            const int id = r.key().toInt();
            const bool kept = !birthSet.contains(id) || stillNamed.contains(id);
            EXPECT_EQ(datesAfter.contains(r.key()), kept) << "date " << id;
            if (kept) {
                EXPECT_EQ(datesAfter.value(r.key()), r.value()) << "date " << id;
            } else {
                ++gone;
            }
        }
        EXPECT_EQ(gone, births.size() - stillNamed.size());
        EXPECT_EQ(datesAfter.size(), datesBefore.size() - gone);
    };
    trip.run(dm);
}
