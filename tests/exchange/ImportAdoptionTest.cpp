// Children adopted as other programs write it: besides PEDI, an adoption
// event naming the family, or "_FREL"/"_MREL Adopted" on the child's link.
#include "ImportFixture.h"

#include "exchange/export/ExportGedcom.h"

namespace kl::test {

namespace {

class ImportAdoption : public ImportFixture {};

TEST_F(ImportAdoption, AdoptedChildrenArriveAdoptedAndLeaveSo)
{
    struct Child {
        const char* name;
        const char* lines;
        int type; // CHILD.TYPE_ID in family F1
    };
    const Child children[] = {
        {"Natural", "1 FAMC @F1@\n2 PEDI birth\n", 1},
        {"ByEventWife", "1 ADOP\n2 DATE 1901\n2 FAMC @F1@\n3 ADOP WIFE\n1 FAMC @F1@\n2 PEDI birth\n", 2},
        {"ByEventBoth", "1 FAMC @F1@\n1 ADOP\n2 FAMC @F1@\n3 ADOP both\n", 2},
        {"ByEventHusbNoLink", "1 ADOP\n2 FAMC @F1@\n3 ADOP HUSB\n", 2},
        {"ByFrel", "1 FAMC @F1@\n2 PEDI birth\n2 _FREL Adopted\n2 _MREL Birth\n", 2},
        {"ByMrel", "1 FAMC @F1@\n2 _FREL Natural\n2 _MREL ADOPTED\n", 2},
        {"ByPedi", "1 FAMC @F1@\n2 PEDI adopted\n", 2},
        {"Foster", "1 FAMC @F1@\n2 PEDI foster\n", 3},
        // Adopted into another family: the tie to this one stays natural,
        // the one to the other is adopted.
        {"OtherFamily", "1 FAMC @F1@\n2 PEDI birth\n1 ADOP\n2 FAMC @F2@\n3 ADOP BOTH\n", 1},
        {"NaturalRel", "1 FAMC @F1@\n2 _FREL Natural\n2 _MREL Natural\n", 1},
    };
    QByteArray body = "0 @H@ INDI\n1 NAME Father /Stone/\n1 SEX M\n1 FAMS @F1@\n"
                      "0 @W@ INDI\n1 NAME Mother /Stone/\n1 SEX F\n1 FAMS @F1@\n"
                      "0 @O@ INDI\n1 NAME Other /Hill/\n1 SEX M\n1 FAMS @F2@\n";
    QByteArray fam = "0 @F1@ FAM\n1 HUSB @H@\n1 WIFE @W@\n";
    for (const Child& c : children) {
        const QByteArray xref = QByteArray("@C") + c.name + '@';
        body += "0 " + xref + " INDI\n1 NAME " + c.name + " /Stone/\n" + c.lines;
        fam += "1 CHIL " + xref + '\n';
    }
    body += fam + "0 @F2@ FAM\n1 HUSB @O@\n1 CHIL @COtherFamily@\n";
    const gedcom::ImportResult r = import(ged(body.constData()));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The relationship lines are read, not listed as left out.
    EXPECT_FALSE(r.lines.join(QLatin1Char('\n')).contains(QStringLiteral("_FREL"))) << r.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(r.lines.join(QLatin1Char('\n')).contains(QStringLiteral("_MREL"))) << r.lines.join(QLatin1Char('\n')).toStdString();

    const QString sql = QStringLiteral("SELECT P.GIVN || '|' || C.TYPE_ID FROM CHILD C JOIN PERS P ON P.PERS_ID = C.PERS_ID "
                                       "JOIN FAM F ON F.FAM_ID = C.FAM_ID JOIN PERS H ON H.PERS_ID = F.PERS1_ID "
                                       "WHERE H.GIVN = 'Father' ORDER BY P.GIVN");
    QStringList expected;
    for (const Child& c : children)
        expected << QStringLiteral("%1|%2").arg(QLatin1String(c.name)).arg(c.type);
    expected.sort();
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    EXPECT_EQ(sorted(rows(sql)), expected);
    EXPECT_EQ(rows(QStringLiteral("SELECT P.GIVN || '|' || C.TYPE_ID FROM CHILD C JOIN PERS P ON P.PERS_ID = C.PERS_ID "
                                  "JOIN FAM F ON F.FAM_ID = C.FAM_ID JOIN PERS H ON H.PERS_ID = F.PERS1_ID WHERE H.GIVN = 'Other'")),
              QStringList{QStringLiteral("OtherFamily|2")});
    // The adoptive parents are the adoption's participants.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM PERS_EVEN_MEM M JOIN PERS_EVEN E ON E.PERS_EVEN_ID = M.PERS_EVEN_ID "
                                  "JOIN PERS P ON P.PERS_ID = E.PERS_ID WHERE P.GIVN = 'ByEventWife' AND M.PERS_ID IN "
                                  "(SELECT PERS_ID FROM PERS WHERE GIVN IN ('Father', 'Mother'))")),
              QStringList{QStringLiteral("2")});

    // Exported and read again: every adopted link is adopted still.
    exchange::ExportOptions o;
    o.target = dir->file(QStringLiteral("again.ged"));
    o.version = QStringLiteral("1.16.0.0");
    o.now = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(exchange::ExportGedcom(target, o));
    QFile f(o.target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray again = f.readAll();
    // A father's and a mother's ties that differ leave as the file wrote
    // them (the PEDI beside them too); the others say the tie in PEDI.
    EXPECT_EQ(again.count("2 PEDI adopted"), 5);
    EXPECT_EQ(again.count("2 PEDI foster"), 1);
    for (const char* lines : {"1 FAMC @F1@\n2 PEDI birth\n2 _FREL Adopted\n2 _MREL Birth\n",
                              "1 FAMC @F1@\n2 _FREL Natural\n2 _MREL ADOPTED\n"})
        EXPECT_TRUE(QByteArray(again).replace('\r', "").contains(lines)) << lines << again.toStdString();
    ASSERT_TRUE(import(again, nullptr, QStringLiteral("Again")).ok);
    EXPECT_EQ(sorted(rows(sql)), expected);
}

} // namespace

} // namespace kl::test
