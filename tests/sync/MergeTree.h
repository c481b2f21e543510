#pragma once

// A small tree (the copy fixture's persons, family and places) registered as
// a project to exchange with phones, and the edits a test makes to what a
// phone holds.

#include "PhoneExchanges.h"
#include "PhoneRoundTrip.h"

#include "support/CopyFixture.h"
#include "support/DmTestProject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kl::test::merge {

// A note of `lines` lines, CR LF ends, "|" and "#" on every line, each line
// marked <tag-n> and found nowhere else.
inline QString linesNote(const QString& tag, int lines)
{
    QString s;
    for (int i = 1; i <= lines; ++i)
        s += QStringLiteral("Entry <%1-%2> | parish book # %2, witness Ivanov\r\n").arg(tag).arg(i);
    return s;
}
inline QString replaced(QString s, const QString& what, const QString& with)
{
    EXPECT_EQ(s.count(what), 1) << what.toStdString();
    return s.replace(what, with);
}

// A project of the copy fixture's persons and family, registered in the
// master database, with its own connection for the test.
struct Tree {
    QTemporaryDir dir;
    QString master = test::makeMaster(dir.path());
    test::DataModuleFixture dm{QString(), master};
    test::CopySource src = test::makeCopySource(dir.path() + QStringLiteral("/src"));
    db::Connection project;
    int target = 0;

    Tree()
    {
        project.open(src.database);
        target = test::PhoneRoundTrip::registerProject(dm, src.database);
    }
    int id(const char* name) const { return src.id.at(name); }
    QString text(const char* column, const char* person)
    {
        return project.scalar(QStringLiteral("SELECT %1 FROM PERS WHERE PERS_ID = ?").arg(QLatin1String(column)),
                              {{{}, id(person)}})
            .toString();
    }
    void setText(const char* column, const char* person, const QString& value)
    {
        project.exec(QStringLiteral("UPDATE PERS SET %1 = ? WHERE PERS_ID = ?").arg(QLatin1String(column)),
                     {{{}, value}, {{}, id(person)}});
    }
    QString familyNote() { return project.scalar(QStringLiteral("SELECT NOTES FROM FAM WHERE FAM_ID = ?"), {{{}, id("family")}}).toString(); }
};

// Changes value `pos` (client order) of the person `persId` as a phone holds it.
inline void onPhone(PhoneExchanges::Phone& phone, int persId, int pos, const std::function<QString(const QString&)>& edit)
{
    PhoneExchanges::editRecords(phone.held[1], [&](QStringList& v) {
        if (v.value(1) == QString::number(persId))
            v[pos] = PhoneExchanges::quoted(edit(PhoneExchanges::unquoted(v[pos])));
    });
}

inline constexpr int kSex = 2;      // in the phone's order
inline constexpr int kGiven = 3;    // FIRST_NAME
inline constexpr int kNotes = 9;    // a person's notes, in the phone's order
inline constexpr int kSurname = 5;  // LAST_NAME

// Drops from the wire message `msg` the records `gone` picks (each record's
// fields split at "#") and lowers the message's record count to match, as a
// phone's delete leaves it.
inline void dropRecords(QString& msg, const std::function<bool(const QStringList&)>& gone)
{
    QStringList fields = msg.split(QLatin1Char('|'));
    int n = 0;
    for (qsizetype i = fields.size() - 1; i >= 3; --i)
        if (!fields[i].isEmpty() && gone(fields[i].split(QLatin1Char('#')))) {
            fields.removeAt(i);
            ++n;
        }
    fields[2] = QString::number(fields[2].toInt() - n);
    msg = fields.join(QLatin1Char('|'));
}

} // namespace kl::test::merge
