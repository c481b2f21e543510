// Every tag of the tag table goes through an import and an export and is
// found again: below the same record, with its date and, for an attribute,
// its value.
#include "ImportFixture.h"

#include "exchange/GedcomTags.h"

namespace kl::test {

namespace {

class GedcomTags : public ImportFixture {};

// How a row's line is written back where it is not under its own tag with
// its value: the tag, whether the value stays on the line, and the TYPE
// line that follows.
struct Written {
    const char* tag;
    bool value;
    const char* type;
};

Written writtenAs(const gedcom::GedcomTag& row, bool family)
{
    const QString tag = QString::fromLatin1(row.tag.data(), static_cast<qsizetype>(row.tag.size()));
    struct Other {
        const char* tag;
        Written written;
    };
    static const Other kOthers[] = {
        {"BIRTH", {"BIRT", false, nullptr}},
        // A line of its own kind says what happened on its EVEN line.
        {"EVEN", {"EVEN", true, "Inquest"}}, // below a family too
        {"FACT", {"FACT", true, "Inquest"}},
        // Facts of codes that are no 5.5.1 tag leave as facts typed by name.
        {"WWW", {"FACT", true, "Web site"}},
        {"EMAIL", {"FACT", true, "E-mail"}},
        {"FSID", {"FACT", true, "FamilySearch ID"}},
    };
    for (const Other& o : kOthers)
        if (tag == QLatin1String(o.tag))
            return o.written;
    // A civil marriage is no family tag of 5.5.1: it leaves as an event of
    // its type's name, which the import finds the type by.
    if (family && tag == QLatin1String("_CIVIL"))
        return {"EVEN", false, "Civil marriage"};
    return {row.tag.data(), row.keep == gedcom::TagKeep::Fact, nullptr};
}

// The lines of a person's or family's file for `row`, its year given; an
// attribute's value is the year too, which a number column keeps as well.
QByteArray lineFor(const gedcom::GedcomTag& row, int year)
{
    QByteArray out = "1 " + QByteArray(row.tag.data(), static_cast<qsizetype>(row.tag.size()));
    if (row.keep == gedcom::TagKeep::Fact || row.tag == "EVEN" || row.tag == "FACT")
        out += ' ' + QByteArray::number(year);
    out += "\n";
    if (row.tag == "EVEN" || row.tag == "FACT")
        out += "2 TYPE Inquest\n";
    return out + "2 DATE " + QByteArray::number(year) + "\n2 PLAC Salem\n";
}

} // namespace

TEST_F(GedcomTags, EveryTagOfTheTableComesBack)
{
    // Below the person, below the couple's family, below the family of a
    // lone husband (whose events name no second partner).
    enum Where { Person, Family, Lone };
    struct Case {
        const gedcom::GedcomTag* row;
        Where where;
        int year;
    };
    std::vector<Case> cases;
    QByteArray person = "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 FAMS @F1@\n";
    QByteArray family = "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n";
    QByteArray lone = "0 @F2@ FAM\n1 HUSB @I3@\n";
    int year = 1800;
    for (const gedcom::GedcomTag& row : gedcom::gedcomTags()) {
        auto add = [&](Where where, QByteArray& record) {
            cases.push_back({&row, where, ++year});
            record += lineFor(row, year);
        };
        if (row.places & gedcom::kBelowPerson)
            add(Person, person);
        if (row.places & gedcom::kBelowFamily)
            add(Family, family);
        // A lone partner's event of a family code is the family's alone.
        if (row.keep == gedcom::TagKeep::FamilyEvent)
            add(Lone, lone);
        // A row of no place is brought by another line of its own.
    }
    const QByteArray others = "0 @I2@ INDI\n1 NAME Tom /Lee/\n1 SEX M\n1 FAMS @F1@\n"
                              "0 @I3@ INDI\n1 NAME Bob /Ray/\n1 SEX M\n1 FAMS @F2@\n";
    const QByteArray body = person + others + family + lone;
    ASSERT_TRUE(import(ged(body.constData())).ok);
    const QStringList lines = exportTarget(QStringLiteral("tags.ged"));
    const QStringList ann = gedcomRecordHolding(lines, QStringLiteral("1 NAME Ann /Lee/"));
    const QStringList fam = gedcomRecordHolding(lines, QStringLiteral("1 WIFE ") + ann.first().section(QLatin1Char(' '), 1, 1));
    const QStringList bob = gedcomRecordHolding(lines, QStringLiteral("1 NAME Bob /Ray/"));
    const QStringList loneFam = gedcomRecordHolding(lines, QStringLiteral("1 HUSB ") + bob.first().section(QLatin1Char(' '), 1, 1));
    for (const Case& c : cases) {
        const QString tag = QString::fromLatin1(c.row->tag.data(), static_cast<qsizetype>(c.row->tag.size()));
        const Written w = writtenAs(*c.row, c.where != Person);
        const QStringList& record = c.where == Person ? ann : c.where == Family ? fam : loneFam;
        // The line of the tag whose block holds the case's date.
        const QString date = QStringLiteral("2 DATE %1").arg(c.year);
        const qsizetype at = record.indexOf(date);
        ASSERT_GT(at, 0) << tag.toStdString() << " below record kind " << c.where << '\n'
                         << record.join(QLatin1Char('\n')).toStdString();
        qsizetype head = at;
        while (head > 0 && !record.at(head).startsWith(QLatin1String("1 ")))
            --head;
        const QString line = record.at(head);
        EXPECT_EQ(line.section(QLatin1Char(' '), 1, 1), QString::fromLatin1(w.tag)) << tag.toStdString() << ": " << line.toStdString();
        if (w.value) {
            EXPECT_EQ(line.section(QLatin1Char(' '), 2), QString::number(c.year)) << tag.toStdString();
        }
        if (w.type) {
            EXPECT_TRUE(record.mid(head, at - head).contains(QStringLiteral("2 TYPE ") + QString::fromLatin1(w.type)))
                << tag.toStdString() << '\n' << record.mid(head, at - head + 1).join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(GedcomTags, FactValuesOfEveryColumnTypeComeBack)
{
    // A fact type of the project of each column type, named by a FACT line's
    // TYPE: its value is stored where the table puts it and read back there.
    struct Case {
        const char* columnType;
        const char* value;
        const char* written; // the FACT line's value
    };
    const Case cases[] = {
        {"TEXT", "blue", "blue"},
        {"LIST", "second", "second"},
        {"URL", "http://example.org/a", "http://example.org/a"},
        {"INTEGER", "42", "42"},
        {"NUMBER", "2.5", "2.5"},
        {"MEMO", "A long story", "A long story"},
        {"BOOL", "true", "true"},
        {"BOOL", "N", "false"},
        {"DATE", "12 MAR 1850", "12 MAR 1850"},
        {"PLACE", "Salem", "Salem"},
    };
    ASSERT_TRUE(import(ged("0 @I1@ INDI\n1 NAME Ann /Lee/\n"), nullptr, QStringLiteral("Facts")).ok);
    QByteArray body = "0 @I2@ INDI\n1 NAME Eva /Lee/\n";
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("Kind%1").arg(++n);
        target.exec(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, SHOW_IN_TBL, COLUMN_TYPE, COLUMN_SIZE, "
                                   "ACTIVE, SHOW_IN_STAT, FACT_TYPE_CAT_ID, SORT_NO) VALUES (?, ?, 0, ?, 100, 1, 0, 1, 30)"),
                    {{{}, QStringLiteral("K%1").arg(n)}, {{}, name}, {{}, QString::fromLatin1(c.columnType)}});
        body += "1 FACT " + QByteArray(c.value) + "\n2 TYPE " + name.toLatin1() + "\n";
    }
    target.close();
    gedcom::ImportOptions into;
    into.newProject = false;
    into.targetProjectId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
    ASSERT_TRUE(import(ged(body.constData()), &into, QStringLiteral("FactsAgain")).ok);
    const QStringList eva = gedcomRecordHolding(exportTarget(QStringLiteral("facts.ged")), QStringLiteral("1 NAME Eva /Lee/"));
    n = 0;
    for (const Case& c : cases) {
        const QStringList block{QStringLiteral("1 FACT ") + QString::fromLatin1(c.written),
                                QStringLiteral("2 TYPE Kind%1").arg(++n)};
        EXPECT_TRUE(holdsBlock(eva, block)) << c.columnType << ' ' << c.value << '\n' << eva.join(QLatin1Char('\n')).toStdString();
    }
}

// The look-ups by tag and code find a row only by its exact text: another
// case, a longer or shorter text, a text with a character beyond ASCII or a
// NUL in it is no tag of the table.
TEST(GedcomTagLookups, OnlyTheExactTextFindsARow)
{
    const struct {
        QString tag;
        bool person, family, standard;
        const char* attribute;
    } cases[] = {
        {QStringLiteral("BIRT"), true, false, true, ""},
        {QStringLiteral("MARR"), false, true, false, ""},
        {QStringLiteral("CENS"), true, true, true, ""},
        {QStringLiteral("_HEIG"), true, false, false, "HEIGHT"},
        {QStringLiteral("_FSFTID"), true, false, false, "_FSFTID"},
        {QStringLiteral("OCCU"), true, false, true, "OCCU"},
        {QStringLiteral("birt"), false, false, false, ""},
        {QStringLiteral("BIR"), false, false, false, ""},
        {QStringLiteral("BIRTT"), false, false, false, ""},
        {QStringLiteral(""), false, false, false, ""},
        {QStringLiteral("BİRT"), false, false, false, ""},
        {QString::fromUtf16(u"BIRT\0", 5), false, false, false, ""},
        {QStringLiteral("_FSFTID_AND_A_GOOD_DEAL_MORE"), false, false, false, ""},
    };
    for (const auto& c : cases) {
        const std::string shown = c.tag.toStdString();
        const gedcom::GedcomTag* person = gedcom::personLineTag(c.tag);
        EXPECT_EQ(person != nullptr, c.person) << shown;
        if (person) {
            EXPECT_EQ(QLatin1String(person->tag.data(), static_cast<qsizetype>(person->tag.size())), c.tag) << shown;
        }
        EXPECT_EQ(gedcom::familyLineTag(c.tag) != nullptr, c.family) << shown;
        EXPECT_EQ(gedcom::isStandardPersonTag(c.tag), c.standard) << shown;
        EXPECT_EQ(gedcom::attributeFactCode(c.tag), QLatin1String(c.attribute)) << shown;
    }
    // By code: the tag a fact of the code leaves under, the family codes.
    EXPECT_STREQ(gedcom::factTagFor(u"HEIGHT"), "_HEIG");
    EXPECT_STREQ(gedcom::factTagFor(u"height"), "");
    EXPECT_STREQ(gedcom::factTagFor(u"OCCU"), "");
    EXPECT_TRUE(gedcom::isFamilyEventCode(u"DIV"));
    EXPECT_FALSE(gedcom::isFamilyEventCode(u"BIRT"));
    EXPECT_FALSE(gedcom::isFamilyEventCode(u"div"));
}

} // namespace kl::test
