// Lines that other programs write in a form of their own, and which the
// project maps or keeps: a GEDCOM export writes each back in that form while
// the data it stands for is unchanged, and in the standard form once someone
// changed it; imported again and exported again, nothing more changes.
#include "HeldLinesCheck.h"
#include "ImportFixture.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

namespace kl::test {

namespace {

struct FormCase {
    const char* what;
    const char* body;                       // the file's records
    const char* record;                     // a line of the record looked at
    std::vector<const char*> lines;         // lines of that record in the export, in their order
    std::vector<const char*> absent;        // lines the record must not have
    const char* change = nullptr;           // SQL run on the project before the export
    const char* stored = nullptr;           // SQL that counts a row of the import's project (before the change)
};

const FormCase kCases[] = {
    {"a place's coordinates from an earlier line stay with each event",
     "0 @I1@ INDI\n1 NAME Ann /Map/\n1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI N51.38\n4 LONG W2.36\n"
     "0 @I2@ INDI\n1 NAME Bea /Map/\n1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI N10.5\n4 LONG W3.5\n",
     "1 NAME Bea /Map/",
     {"2 PLAC Bath", "3 MAP", "4 LATI N10.5", "4 LONG W3.5"},
     {"4 LATI N51.38"}},
    {"the place's first coordinates stay its own",
     "0 @I1@ INDI\n1 NAME Ann /Map/\n1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI N51.38\n4 LONG W2.36\n"
     "0 @I2@ INDI\n1 NAME Bea /Map/\n1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI N10.5\n4 LONG W3.5\n",
     "1 NAME Ann /Map/",
     {"2 PLAC Bath", "3 MAP", "4 LATI N51.38", "4 LONG W2.36"},
     {"4 LATI N10.5"}},
    {"coordinates given after a place came without them",
     "0 @I1@ INDI\n1 NAME Ann /Late/\n1 BIRT\n2 PLAC Wells\n"
     "0 @I2@ INDI\n1 NAME Bea /Late/\n1 DEAT\n2 PLAC Wells\n3 MAP\n4 LATI N51.2\n4 LONG W2.6\n",
     "1 NAME Bea /Late/",
     {"1 DEAT", "2 PLAC Wells", "3 MAP", "4 LATI N51.2", "4 LONG W2.6"},
     {}},
    // Maps neither a place nor a GEDCOM file can hold (words, numbers that
    // are none), of a place met before: the file written stays valid.
    {"a map of words",
     "0 @I1@ INDI\n1 NAME Ann /Odd/\n1 BIRT\n2 PLAC Bath\n"
     "0 @I2@ INDI\n1 NAME Bea /Odd/\n1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI north\n4 LONG west\n",
     "1 NAME Bea /Odd/",
     {"2 PLAC Bath"},
     {"4 LATI north", "4 LONG west"}},
    {"a map of no numbers",
     "0 @I1@ INDI\n1 NAME Ann /Odd/\n1 BIRT\n2 PLAC Bath\n"
     "0 @I2@ INDI\n1 NAME Bea /Odd/\n1 BIRT\n2 PLAC Bath\n3 MAP\n4 LATI nan\n4 LONG Nnan\n",
     "1 NAME Bea /Odd/",
     {"2 PLAC Bath"},
     {"4 LATI nan", "4 LONG Nnan"}},
    {"a place's form",
     "0 @I1@ INDI\n1 NAME Ann /Form/\n1 BIRT\n2 PLAC Bath, Somerset\n3 FORM City, County\n",
     "1 NAME Ann /Form/",
     {"2 PLAC Bath, Somerset", "3 FORM City, County"},
     {}},
    {"a cause of death on the person's own line",
     "0 @I1@ INDI\n1 NAME Ann /Cause/\n1 DEAT\n2 DATE 1970\n1 _DCAUSE Fever\n",
     "1 NAME Ann /Cause/",
     {"1 DEAT", "2 DATE 1970", "1 _DCAUSE Fever"},
     {"2 CAUS Fever"}},
    {"a cause of death changed in the project",
     "0 @I1@ INDI\n1 NAME Ann /Cause/\n1 DEAT\n2 DATE 1970\n1 _DCAUSE Fever\n",
     "1 NAME Ann /Cause/",
     {"1 DEAT", "2 DATE 1970", "2 CAUS Typhus"},
     {"1 _DCAUSE Fever", "1 _DCAUSE Typhus"},
     "UPDATE PERS_EVEN_VALUE SET VALUE_TEXT = 'Typhus' WHERE VALUE_TEXT = 'Fever'"},
    {"a cause of death the death also gives",
     "0 @I1@ INDI\n1 NAME Ann /Cause/\n1 DEAT\n2 CAUS Fever\n1 _DCAUSE Cough\n",
     "1 NAME Ann /Cause/",
     {"1 DEAT", "2 CAUS Fever; Cough"},
     {"1 _DCAUSE Cough"}},
    {"a residence's address",
     "0 @I1@ INDI\n1 NAME Ann /Home/\n1 RESI\n2 DATE 1901\n2 ADDR 1 High Street\n3 CONT Lower Town\n3 CITY Bath\n3 CTRY England\n"
     "2 NOTE Lodger\n",
     "1 NAME Ann /Home/",
     {"1 RESI", "2 DATE 1901", "2 ADDR 1 High Street", "3 CONT Lower Town", "3 CITY Bath", "3 CTRY England", "2 NOTE Lodger"},
     {"2 PLAC Bath, England", "2 NOTE 1 High Street Lodger"}},
    {"a residence moved to no place",
     "0 @I1@ INDI\n1 NAME Ann /Home/\n1 RESI\n2 ADDR 1 High Street\n3 CITY Bath\n",
     "1 NAME Ann /Home/",
     {"1 RESI", "2 NOTE 1 High Street"},
     {"2 ADDR 1 High Street", "3 CITY Bath"},
     "UPDATE PERS_EVEN SET PLACE_ID = NULL WHERE NOTES = '1 High Street'"},
    {"a residence's own words beside its street",
     "0 @I1@ INDI\n1 NAME Ann /Home/\n1 RESI Lodger\n2 ADDR 1 High Street\n3 CITY Bath\n",
     "1 NAME Ann /Home/",
     {"1 RESI Lodger", "2 ADDR 1 High Street", "3 CITY Bath"},
     {"2 NOTE Lodger"},
     nullptr,
     "SELECT COUNT(*) FROM PERS_EVEN WHERE NOTES = 'Lodger' || char(10) || '1 High Street'"},
    {"a residence's own words and street once it moved",
     "0 @I1@ INDI\n1 NAME Ann /Home/\n1 RESI Lodger\n2 ADDR 1 High Street\n3 CITY Bath\n",
     "1 NAME Ann /Home/",
     {"1 RESI", "2 NOTE Lodger", "3 CONT 1 High Street"},
     {"2 ADDR 1 High Street"},
     "UPDATE PERS_EVEN SET PLACE_ID = NULL WHERE NOTES LIKE 'Lodger%'"},
    {"a residence's third street line",
     "0 @I1@ INDI\n1 NAME Ann /Home/\n1 RESI\n2 ADDR Flat 2\n3 ADR1 Flat 2\n3 ADR2 Rose Court\n3 ADR3 High Street\n3 CITY Bath\n",
     "1 NAME Ann /Home/",
     {"1 RESI", "2 ADDR Flat 2", "3 ADR1 Flat 2", "3 ADR2 Rose Court", "3 ADR3 High Street", "3 CITY Bath"},
     {},
     nullptr,
     "SELECT COUNT(*) FROM PERS_EVEN WHERE NOTES = 'Flat 2, Rose Court, High Street'"},
    {"a residence's place and address",
     "0 @I1@ INDI\n1 NAME Ann /Home/\n1 RESI\n2 DATE 1901\n2 PLAC Bath\n2 ADDR 1 High Street\n3 CITY Bath\n3 POST BA1 1AA\n",
     "1 NAME Ann /Home/",
     {"1 RESI", "2 DATE 1901", "2 PLAC Bath", "2 ADDR 1 High Street", "3 CITY Bath", "3 POST BA1 1AA"},
     {"2 NOTE 1 High Street"}},
    {"an address's parts beside it",
     "0 @I1@ INDI\n1 NAME Ann /Home/\n1 RESI\n2 ADDR 1 High Street\n2 CITY Bath\n2 CTRY England\n",
     "1 NAME Ann /Home/",
     {"1 RESI", "2 ADDR 1 High Street", "2 CITY Bath", "2 CTRY England"},
     {"3 CITY Bath", "3 CTRY England"}},
    // A web or e-mail address is a fact of its own, which the export
    // writes on its own line; written alone inside a residence line it
    // goes back there, and no residence comes of it.
    {"a web address alone in a residence",
     "0 @I1@ INDI\n1 NAME Ann /Web/\n1 RESI\n2 WWW https://example.org/ann\n1 OCCU Baker\n",
     "1 NAME Ann /Web/",
     {"1 RESI", "2 WWW https://example.org/ann", "1 OCCU Baker"},
     {"1 FACT https://example.org/ann"},
     nullptr,
     "SELECT COUNT(*) FROM PERS_FACT WHERE VALUE_TEXT = 'https://example.org/ann' AND NOT EXISTS (SELECT 1 FROM PERS_EVEN)"},
    {"an e-mail address alone in a residence, with its citation",
     "0 @I1@ INDI\n1 NAME Ann /Mail/\n1 RESI\n2 EMAIL ann@@example.org\n2 SOUR @S1@\n3 PAGE p. 4\n"
     "0 @S1@ SOUR\n1 TITL Letters\n",
     "1 NAME Ann /Mail/",
     {"1 RESI", "2 EMAIL ann@@example.org", "3 PAGE p. 4"},
     {"1 FACT ann@@example.org"},
     nullptr,
     "SELECT COUNT(*) FROM PERS_FACT WHERE VALUE_TEXT = 'ann@example.org' AND NOT EXISTS (SELECT 1 FROM PERS_EVEN)"},
    {"an e-mail address changed in the project",
     "0 @I1@ INDI\n1 NAME Ann /Mail/\n1 RESI\n2 EMAIL ann@@example.org\n",
     "1 NAME Ann /Mail/",
     {"1 FACT bea@@example.org"},
     {"1 RESI", "2 EMAIL bea@@example.org"},
     "UPDATE PERS_FACT SET VALUE_TEXT = 'bea@example.org' WHERE VALUE_TEXT = 'ann@example.org'"},
    // Beside what makes the residence an event (an address, a date): the
    // facts and the event leave as one line while neither changed.
    {"an e-mail address beside a residence's address",
     "0 @I1@ INDI\n1 NAME Ann /Mail/\n1 RESI\n2 ADDR 1 High Street\n3 CITY Bath\n2 EMAIL ann@@example.org\n",
     "1 NAME Ann /Mail/",
     {"1 RESI", "2 ADDR 1 High Street", "3 CITY Bath", "2 EMAIL ann@@example.org"},
     {"1 FACT ann@@example.org"}},
    {"a phone beside a residence's address",
     "0 @I1@ INDI\n1 NAME Ann /Phone/\n1 RESI\n2 ADDR 1 High Street\n3 CITY Bath\n2 PHON 01225 000111\n3 _TYPE Mobile\n"
     "2 SOUR @S1@\n3 PAGE p. 4\n1 OCCU Baker\n0 @S1@ SOUR\n1 TITL Census\n",
     "1 NAME Ann /Phone/",
     {"1 RESI", "2 ADDR 1 High Street", "3 CITY Bath", "2 PHON 01225 000111", "3 _TYPE Mobile", "3 PAGE p. 4", "1 OCCU Baker"},
     {},
     nullptr,
     "SELECT COUNT(*) = 1 FROM PERS_FACT F WHERE VALUE_TEXT = '01225 000111' AND NOT EXISTS (SELECT 1 FROM PERS_FACT_SOUR S "
     "WHERE S.PERS_FACT_ID = F.PERS_FACT_ID)"},
    {"a date and an e-mail address in one residence",
     "0 @I1@ INDI\n1 NAME Ann /Mail/\n1 RESI\n2 DATE 1901\n2 EMAIL ann@@example.org\n1 OCCU Baker\n",
     "1 NAME Ann /Mail/",
     {"1 RESI", "2 DATE 1901", "2 EMAIL ann@@example.org", "1 OCCU Baker"},
     {"1 FACT ann@@example.org"}},
    {"a phone beside a residence's address changed",
     "0 @I1@ INDI\n1 NAME Ann /Phone/\n1 RESI\n2 ADDR 1 High Street\n3 CITY Bath\n2 PHON 01225 000111\n",
     "1 NAME Ann /Phone/",
     {"1 RESI", "2 ADDR 1 High Street", "3 CITY Bath", "1 RESI", "2 PHON 01225 999999"},
     {"2 PHON 01225 000111"},
     "UPDATE PERS_FACT SET VALUE_TEXT = '01225 999999' WHERE VALUE_TEXT = '01225 000111'"},
    {"a residence holding an e-mail address changed",
     "0 @I1@ INDI\n1 NAME Ann /Mail/\n1 RESI\n2 DATE 1901\n2 EMAIL ann@@example.org\n",
     "1 NAME Ann /Mail/",
     {"1 RESI", "2 DATE 1901", "2 NOTE Lodger", "1 RESI", "2 EMAIL ann@@example.org"},
     {},
     "UPDATE PERS_EVEN SET NOTES = 'Lodger'"},
    {"a fact of a residence given a note of its own",
     "0 @I1@ INDI\n1 NAME Ann /Mail/\n1 RESI\n2 DATE 1901\n2 EMAIL ann@@example.org\n",
     "1 NAME Ann /Mail/",
     {"1 RESI", "2 DATE 1901", "1 FACT ann@@example.org", "2 NOTE Work address"},
     {"2 EMAIL ann@@example.org"},
     "UPDATE PERS_FACT SET NOTES = 'Work address'"},
    // Several of them in one residence line that says nothing else: the
    // line goes back whole while each fact is as the import made it.
    {"an e-mail and a web address in one residence",
     "0 @I1@ INDI\n1 NAME Ann /Both/\n1 RESI\n2 EMAIL ann@@example.org\n2 WWW https://example.org/ann\n1 OCCU Baker\n",
     "1 NAME Ann /Both/",
     {"1 RESI", "2 EMAIL ann@@example.org", "2 WWW https://example.org/ann", "1 OCCU Baker"},
     {"1 FACT ann@@example.org", "1 FACT https://example.org/ann"},
     nullptr,
     "SELECT COUNT(*) = 2 FROM PERS_FACT WHERE VALUE_TEXT LIKE '%example.org%' AND NOT EXISTS (SELECT 1 FROM PERS_EVEN)"},
    {"phones and an e-mail address in one residence",
     "0 @I1@ INDI\n1 NAME Ann /Phone/\n1 RESI\n2 PHON 01225 000111\n3 _TYPE Mobile\n2 EMAIL ann@@example.org\n"
     "2 PHON 01225 222333\n1 RESI\n2 PHON 01225 444555\n",
     "1 NAME Ann /Phone/",
     {"1 RESI", "2 PHON 01225 000111", "3 _TYPE Mobile", "2 EMAIL ann@@example.org", "2 PHON 01225 222333", "1 RESI",
      "2 PHON 01225 444555"},
     {"1 FACT ann@@example.org"},
     nullptr,
     "SELECT COUNT(*) = 4 FROM PERS_FACT WHERE NOT EXISTS (SELECT 1 FROM PERS_EVEN)"},
    {"one of several addresses of a residence changed",
     "0 @I1@ INDI\n1 NAME Ann /Both/\n1 RESI\n2 EMAIL ann@@example.org\n2 WWW https://example.org/ann\n",
     "1 NAME Ann /Both/",
     {"1 FACT bea@@example.org"},
     {"2 EMAIL ann@@example.org", "2 EMAIL bea@@example.org"},
     "UPDATE PERS_FACT SET VALUE_TEXT = 'bea@example.org' WHERE VALUE_TEXT = 'ann@example.org'"},
    {"one of several addresses of a residence given a note",
     "0 @I1@ INDI\n1 NAME Ann /Both/\n1 RESI\n2 EMAIL ann@@example.org\n2 WWW https://example.org/ann\n",
     "1 NAME Ann /Both/",
     {"1 FACT ann@@example.org", "2 NOTE Work address"},
     {"2 EMAIL ann@@example.org"},
     "UPDATE PERS_FACT SET NOTES = 'Work address' WHERE VALUE_TEXT LIKE 'ann%'"},
    {"one of several addresses of a residence deleted",
     "0 @I1@ INDI\n1 NAME Ann /Both/\n1 RESI\n2 EMAIL ann@@example.org\n2 WWW https://example.org/ann\n",
     "1 NAME Ann /Both/",
     {"1 FACT ann@@example.org"},
     {"2 EMAIL ann@@example.org", "2 WWW https://example.org/ann"},
     "DELETE FROM PERS_FACT WHERE VALUE_TEXT LIKE 'https:%'"},
    // A holder's notes, which the project joins into one: with one in
    // markup they go back as the file wrote them while that text stands.
    {"a person's notes, one in markup",
     "0 @I1@ INDI\n1 NAME Ann /Notes/\n1 NOTE <p>Lived in <b>Bath</b>.</p>\n1 NOTE Plain second note\n",
     "1 NAME Ann /Notes/",
     {"1 NOTE <p>Lived in <b>Bath</b>.</p>", "1 NOTE Plain second note"},
     {"2 CONT  Plain second note"},
     nullptr,
     "SELECT COUNT(*) FROM PERS WHERE NOTES LIKE 'Lived in Bath.%Plain second note' AND NOTES NOT LIKE '%<%'"},
    {"a family's notes in markup, on several lines",
     "0 @I1@ INDI\n1 NAME Tom /Notes/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Notes/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 NOTE <p>Wed in <i>spring</i></p>\n2 CONT and moved\n1 NOTE <br>Second<br>\n",
     "1 HUSB @I1@",
     {"1 NOTE <p>Wed in <i>spring</i></p>", "2 CONT and moved", "1 NOTE <br>Second<br>"},
     {}},
    {"a person's notes rewritten since",
     "0 @I1@ INDI\n1 NAME Ann /Notes/\n1 NOTE <p>Lived in <b>Bath</b>.</p>\n1 NOTE Plain second note\n",
     "1 NAME Ann /Notes/",
     {"1 NOTE Rewritten"},
     {"1 NOTE <p>Lived in <b>Bath</b>.</p>", "1 NOTE Plain second note"},
     "UPDATE PERS SET NOTES = 'Rewritten' WHERE NOTES LIKE 'Lived in Bath.%'"},
    {"a person's two plain notes",
     "0 @I1@ INDI\n1 NAME Ann /Notes/\n1 NOTE First plain note\n1 NOTE Second plain note\n2 CONT on two lines\n",
     "1 NAME Ann /Notes/",
     {"1 NOTE First plain note", "1 NOTE Second plain note", "2 CONT on two lines"},
     {"2 CONT  Second plain note"}},
    // A holder's own notes beside a shared one: each leaves as a note of
    // its own, the shared one where its pointer stood.
    {"a person's own notes around a shared one",
     "0 @I1@ INDI\n1 NAME Ann /Shared/\n1 NOTE Own first note\n1 NOTE @N1@\n1 NOTE Own second note\n"
     "0 @N1@ NOTE Shared note text\n1 CONT on two lines\n",
     "1 NAME Ann /Shared/",
     {"1 NOTE Own first note", "1 NOTE Shared note text", "2 CONT on two lines", "1 NOTE Own second note"},
     {"1 NOTE Own first note Shared note text"},
     nullptr,
     "SELECT COUNT(*) FROM PERS WHERE NOTES LIKE 'Own first note Shared note text_%on two lines Own second note'"},
    {"a family's shared note in markup before its own",
     "0 @I1@ INDI\n1 NAME Tom /Shared/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Shared/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 NOTE @n2@\n1 NOTE <p>Own <b>words</b></p>\n"
     "0 @N2@ NOTE <p>Shared <i>words</i></p>\n",
     "1 HUSB @I1@",
     {"1 NOTE <p>Shared <i>words</i></p>", "1 NOTE <p>Own <b>words</b></p>"},
     {}},
    {"a person's two shared notes",
     "0 @I1@ INDI\n1 NAME Ann /Shared/\n1 NOTE @N1@\n1 NOTE @N2@\n0 @N1@ NOTE First shared\n0 @N2@ NOTE Second shared\n",
     "1 NAME Ann /Shared/",
     {"1 NOTE First shared", "1 NOTE Second shared"},
     {"1 NOTE First shared Second shared"}},
    {"a person's own notes around a shared one rewritten since",
     "0 @I1@ INDI\n1 NAME Ann /Shared/\n1 NOTE Own first note\n1 NOTE @N1@\n0 @N1@ NOTE Shared note text\n",
     "1 NAME Ann /Shared/",
     {"1 NOTE Rewritten"},
     {"1 NOTE Own first note", "1 NOTE Shared note text"},
     "UPDATE PERS SET NOTES = 'Rewritten'"},
    // A shared note of markup alone gives no text, and none of its markup.
    {"a shared note of markup alone",
     "0 @I1@ INDI\n1 NAME Ann /Note/\n1 NOTE @N1@\n0 @N1@ NOTE <p></p>\n",
     "1 NAME Ann /Note/",
     {},
     {"1 NOTE <p></p>"},
     nullptr,
     "SELECT COUNT(*) FROM PERS WHERE COALESCE(NOTES, '') = '' AND NOT EXISTS (SELECT 1 FROM PERS WHERE NOTES LIKE '%<%')"},
    // A shared note of markup alone stays the file's record, and the
    // pointers to it stay pointers, read before it or after.
    {"a person's pointer to a shared note of markup alone",
     "0 @I1@ INDI\n1 NAME Ann /Bare/\n1 NOTE @N1@\n0 @I2@ INDI\n1 NAME Bea /Bare/\n1 BIRT\n2 DATE 1900\n2 NOTE @N1@\n"
     "0 @N1@ NOTE <p></p>\n1 CONT <br/>\n",
     "1 NAME Ann /Bare/",
     {"1 NOTE @N1@"},
     {"1 NOTE <p></p>"},
     nullptr,
     "SELECT NOT EXISTS (SELECT 1 FROM PERS WHERE COALESCE(NOTES, '') <> '') "
     "AND NOT EXISTS (SELECT 1 FROM PERS_EVEN WHERE COALESCE(NOTES, '') <> '')"},
    {"an event's pointer to a shared note of markup alone",
     "0 @I1@ INDI\n1 NAME Ann /Bare/\n1 NOTE @N1@\n0 @I2@ INDI\n1 NAME Bea /Bare/\n1 BIRT\n2 DATE 1900\n2 NOTE @N1@\n"
     "0 @N1@ NOTE <p></p>\n1 CONT <br/>\n",
     "1 NAME Bea /Bare/",
     {"1 BIRT", "2 DATE 1900", "2 NOTE @N1@"},
     {}},
    {"a shared note of markup alone",
     "0 @I1@ INDI\n1 NAME Ann /Bare/\n1 NOTE @N1@\n0 @N1@ NOTE <p></p>\n1 CONT <br/>\n",
     "0 @N1@ NOTE <p></p>",
     {"0 @N1@ NOTE <p></p>", "1 CONT <br/>"},
     {}},
    {"a pointer after the shared note of markup alone, beside an own note",
     "0 @N1@ NOTE <br>\n0 @I1@ INDI\n1 NAME Ann /After/\n1 NOTE Own words\n1 NOTE @N1@\n",
     "1 NAME Ann /After/",
     {"1 NOTE Own words", "1 NOTE @N1@"},
     {},
     nullptr,
     "SELECT COUNT(*) FROM PERS WHERE NOTES = 'Own words'"},
    // Shared notes that might have held markup alone and give words after
    // all: their text, as ever.
    {"a shared note whose markup gives words on its next line",
     "0 @I1@ INDI\n1 NAME Ann /Late/\n1 NOTE @N1@\n1 _XYZ own\n0 @N1@ NOTE <p>\n1 CONC Late <b>words</b></p>\n",
     "1 NAME Ann /Late/",
     {"1 NOTE <p>Late <b>words</b></p>", "1 _XYZ own"},
     {"1 NOTE @N1@"},
     nullptr,
     "SELECT COUNT(*) FROM PERS WHERE NOTES = 'Late words'"},
    {"a shared note whose words start on its next line",
     "0 @I1@ INDI\n1 NAME Ann /Late/\n1 NOTE @N1@\n0 @N1@ NOTE\n1 CONC Plain words\n",
     "1 NAME Ann /Late/",
     {"1 NOTE Plain words"},
     {"1 NOTE @N1@"}},
    // The project keeps one tie of a child for both parents: a father's
    // and a mother's that differ go back as the family wrote them while
    // that tie is the one they give.
    {"a child's differing ties to its father and mother",
     "0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @I3@ INDI\n1 NAME Kit /Tie/\n1 FAMC @F1@\n0 @I4@ INDI\n1 NAME Lee /Tie/\n1 FAMC @F1@\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n2 _FREL Natural\n2 _MREL Adopted\n1 CHIL @I4@\n2 _FREL Step\n"
     "2 _MREL Natural\n",
     "1 HUSB @I1@",
     {"1 CHIL @I3@", "2 _FREL Natural", "2 _MREL Adopted", "1 CHIL @I4@", "2 _FREL Step", "2 _MREL Natural"},
     {},
     nullptr,
     "SELECT COUNT(*) = 2 FROM CHILD WHERE TYPE_ID = 2 OR TYPE_ID = 5"},
    {"a child's own link with differing ties to its father and mother",
     "0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @I3@ INDI\n1 NAME Kit /Tie/\n1 FAMC @F1@\n2 _FREL birth\n2 _MREL Adopted\n"
     "0 @I4@ INDI\n1 NAME Lee /Tie/\n1 FAMC @F1@\n2 _FREL Custom tie to father\n2 _MREL Custom tie to mother\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I4@\n",
     "1 NAME Kit /Tie/",
     {"1 FAMC @F1@", "2 _FREL birth", "2 _MREL Adopted"},
     {"2 _FREL adopted", "2 PEDI adopted"},
     nullptr,
     "SELECT COUNT(*) = 1 FROM CHILD WHERE TYPE_ID = 2"},
    {"a child's own link with custom ties",
     "0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @I4@ INDI\n1 NAME Lee /Tie/\n1 FAMC @F1@\n2 _FREL Custom tie to father\n2 _MREL Custom tie to mother\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I4@\n",
     "1 NAME Lee /Tie/",
     {"1 FAMC @F1@", "2 _FREL Custom tie to father", "2 _MREL Custom tie to mother"},
     {}},
    // A pointer to a note record read later is kept in case that record
    // holds markup alone; when it has words the pointer goes, and the tie
    // kept beside it must still say the tie it gave.
    {"a child's own tie beside a note of its link read later",
     "0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @I3@ INDI\n1 NAME Kit /Tie/\n1 FAMC @F1@\n2 _FREL Adopted\n2 _MREL Adopted\n2 NOTE @N1@\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n2 _FREL Natural\n2 _MREL Natural\n"
     "0 @N1@ NOTE <p>Taken in by <b>his aunt</b></p>\n",
     "1 NAME Kit /Tie/",
     {"1 FAMC @F1@", "2 _FREL Adopted", "2 _MREL Adopted"},
     {"2 PEDI adopted"},
     nullptr,
     "SELECT COUNT(*) = 1 FROM CHILD WHERE TYPE_ID = 2"},
    {"a child's own link's ties once the tie changed",
     "0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @I3@ INDI\n1 NAME Kit /Tie/\n1 FAMC @F1@\n2 _FREL birth\n2 _MREL Adopted\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n",
     "1 NAME Kit /Tie/",
     {"1 FAMC @F1@", "2 PEDI foster"},
     {"2 _FREL birth", "2 _MREL Adopted"},
     "UPDATE CHILD SET TYPE_ID = 3"},
    {"a child's tie changed since",
     "0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n"
     "0 @I3@ INDI\n1 NAME Kit /Tie/\n1 FAMC @F1@\n"
     "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n2 _FREL Natural\n2 _MREL Adopted\n1 _XYZ own\n",
     "1 HUSB @I1@",
     {"1 CHIL @I3@", "1 _XYZ own"},
     {"2 _FREL Natural", "2 _MREL Adopted"},
     "UPDATE CHILD SET TYPE_ID = 3"},
    // A repository's city stands below its address line, empty when it
    // has no address.
    {"a repository with a city alone",
     "0 @R1@ REPO\n1 NAME County Archive\n1 ADDR\n2 CITY Bath\n0 @S1@ SOUR\n1 TITL Letters\n1 REPO @R1@\n",
     "1 NAME County Archive",
     {"1 NAME County Archive", "1 ADDR", "2 CITY Bath"},
     {}},
    {"a repository's fourth phone",
     "0 @R1@ REPO\n1 NAME County Archive\n1 PHON 111\n1 PHON 222\n1 PHON 333\n1 PHON 444\n"
     "0 @S1@ SOUR\n1 TITL Letters\n1 REPO @R1@\n",
     "1 NAME County Archive",
     {"1 NAME County Archive", "1 PHON 111", "1 PHON 222", "1 PHON 333", "1 PHON 444"},
     {}},
    {"a submitter without a language",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n0 @I1@ INDI\n1 NAME Ann /Lang/\n",
     "1 NAME Ann Writer",
     {"1 NAME Ann Writer"},
     {"1 LANG English"}},
    {"a submitter's language",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n1 LANG German\n0 @I1@ INDI\n1 NAME Ann /Lang/\n",
     "1 NAME Ann Writer",
     {"1 NAME Ann Writer", "1 LANG German"},
     {"1 LANG English"}},
    // The submitter's lines the project has no column for stand below its
    // record, its street lines below its address; its change time is the
    // row's.
    {"a submitter's lines without a column",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n1 ADDR 12 Main Street\n2 ADR1 12 Main Street\n2 ADR3 Flat 4\n2 CITY Bath\n"
     "1 ADDR Second address\n1 PHON 111\n1 PHON 222\n1 PHON 333\n1 PHON 444\n1 LANG German\n1 LANG French\n"
     "1 RFN 7\n1 RIN 42\n1 _COLOR blue\n2 _SHADE dark\n1 NOTE @N1@\n1 OBJE @M1@\n"
     "1 CHAN\n2 DATE 5 MAR 2024\n3 TIME 10:11:12\n"
     "0 @N1@ NOTE Writes the family's letters\n0 @M1@ OBJE\n1 FILE writer.jpg\n2 FORM jpg\n"
     "0 @I1@ INDI\n1 NAME Ann /Writer/\n1 SUBM @U1@\n",
     "1 NAME Ann Writer",
     {"0 @SUBM1@ SUBM", "1 NAME Ann Writer", "1 ADDR 12 Main Street", "2 CITY Bath", "2 ADR1 12 Main Street",
      "2 ADR3 Flat 4", "1 PHON 111", "1 PHON 222", "1 PHON 333", "1 LANG German", "1 CHAN", "2 DATE 5 MAR 2024",
      "3 TIME 10:11:12", "1 ADDR Second address", "1 PHON 444", "1 LANG French", "1 RFN 7", "1 RIN 42", "1 _COLOR blue",
      "2 _SHADE dark", "1 NOTE Writes the family's letters"},
     {}},
    {"a submitter with street lines alone",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n1 ADDR\n2 ADR1 12 Main Street\n2 ADR2 Upper Town\n",
     "1 NAME Ann Writer",
     {"1 NAME Ann Writer", "1 ADDR", "2 ADR1 12 Main Street", "2 ADR2 Upper Town"},
     {}},
    {"a pointer to the submitter",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n0 @I1@ INDI\n1 NAME Ann /Writer/\n1 SUBM @U1@\n",
     "1 NAME Ann /Writer/",
     {"1 SUBM @SUBM1@"},
     {}},
    // The project keeps the first submitter; a second leaves as written,
    // and so do the pointers to it.
    {"the first of two submitters",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n0 @U2@ SUBM\n1 NAME Bob Helper\n1 LANG Dutch\n1 _COLOR red\n"
     "0 @I1@ INDI\n1 NAME Ann /Two/\n1 SUBM @U2@\n",
     "1 NAME Ann Writer",
     {"0 @SUBM1@ SUBM", "1 NAME Ann Writer"},
     {"1 NAME Bob Helper", "1 LANG Dutch", "1 _COLOR red"},
     nullptr,
     "SELECT COUNT(*) FROM SUBMITTER WHERE SUBM_NAME = 'Ann Writer' AND COALESCE(LANG, '') = ''"},
    {"the second of two submitters",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n0 @U2@ SUBM\n1 NAME Bob Helper\n1 LANG Dutch\n1 _COLOR red\n"
     "0 @I1@ INDI\n1 NAME Ann /Two/\n1 SUBM @U2@\n",
     "0 @U2@ SUBM",
     {"0 @U2@ SUBM", "1 NAME Bob Helper", "1 LANG Dutch", "1 _COLOR red"},
     {}},
    // A second submitter whose id is the one the export gives its own gets
    // another, and the pointers to it follow.
    {"a second submitter of the export's own id",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n0 @SUBM1@ SUBM\n1 NAME Bob Helper\n1 _COLOR red\n"
     "0 @I1@ INDI\n1 NAME Ann /Clash/\n1 SUBM @SUBM1@\n",
     "1 NAME Bob Helper",
     {"0 @X1@ SUBM", "1 NAME Bob Helper", "1 _COLOR red"},
     {}},
    {"a pointer to a second submitter of the export's own id",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n0 @SUBM1@ SUBM\n1 NAME Bob Helper\n0 @I1@ INDI\n1 NAME Ann /Clash/\n1 SUBM @SUBM1@\n",
     "1 NAME Ann /Clash/",
     {"1 SUBM @X1@"},
     {"1 SUBM @SUBM1@"}},
    {"a pointer to the second submitter",
     "0 @U1@ SUBM\n1 NAME Ann Writer\n0 @U2@ SUBM\n1 NAME Bob Helper\n0 @I1@ INDI\n1 NAME Ann /Two/\n1 SUBM @U2@\n",
     "1 NAME Ann /Two/",
     {"1 SUBM @U2@"},
     {}},
    // The header's data lines (the file's own header lines go on from
    // here) leave in the export's header; what describes the file read
    // does not.
    {"the header's data lines",
     "1 COPR Copyright Ann Writer\n1 DEST ANSTFILE\n1 NOTE Collected from letters\n2 CONT and diaries\n"
     "1 PLAC\n2 FORM City, County, Country\n1 LANG German\n1 _ROOT Ann Head\n2 _NOTE home person\n"
     "1 DATE 1 JAN 2020\n2 TIME 10:00\n1 FILE old.ged\n1 SUBM @U9@\n1 GEDC\n2 VERS 5.5\n"
     "0 @U9@ SUBM\n1 NAME Ann Writer\n0 @I1@ INDI\n1 NAME Ann /Head/\n",
     "0 HEAD",
     {"0 HEAD", "1 SOUR KINLOOM", "1 SUBM @SUBM1@", "2 VERS 5.5.1", "1 COPR Copyright Ann Writer", "1 DEST ANSTFILE",
      "1 NOTE Collected from letters", "2 CONT and diaries", "1 PLAC", "2 FORM City, County, Country", "1 LANG German",
      "1 _ROOT Ann Head", "2 _NOTE home person"},
     {"1 SOUR TEST", "1 DATE 1 JAN 2020", "2 TIME 10:00", "1 FILE old.ged", "1 SUBM @U9@", "2 VERS 5.5"}},
    // A shared note with lines besides its text leaves as its record, with
    // those lines; its holders point to it.
    {"a shared note's lines besides its text",
     "0 @I1@ INDI\n1 NAME Ann /Kept/\n1 NOTE @N1@\n0 @N1@ NOTE Shared words\n1 REFN 12\n2 TYPE card\n1 _FLAG yes\n"
     "1 SOUR @S1@\n2 PAGE 4\n1 CHAN\n2 DATE 1 APR 2020\n0 @S1@ SOUR\n1 TITL Letters\n",
     "0 @N1@ NOTE Shared words",
     {"0 @N1@ NOTE Shared words", "1 REFN 12", "2 TYPE card", "1 _FLAG yes", "1 SOUR @S1@", "2 PAGE 4"},
     {}},
    {"a pointer to a shared note with lines besides its text",
     "0 @I1@ INDI\n1 NAME Ann /Kept/\n1 NOTE @N1@\n0 @N1@ NOTE Shared words\n1 REFN 12\n2 TYPE card\n1 _FLAG yes\n"
     "1 SOUR @S1@\n2 PAGE 4\n1 CHAN\n2 DATE 1 APR 2020\n0 @S1@ SOUR\n1 TITL Letters\n",
     "1 NAME Ann /Kept/",
     {"1 NOTE @N1@"},
     {"1 NOTE Shared words", "1 REFN 12", "1 _FLAG yes", "2 PAGE 4"},
     nullptr,
     "SELECT COUNT(*) = 3 FROM GEDCOM_LINES WHERE REC_KIND = 'NOTE' AND HOLDER <> '' AND (LINES = '1 REFN 12' || char(10) "
     "|| '2 TYPE card' OR LINES = '1 _FLAG yes' OR LINES LIKE '1 SOUR @SOUR:%@' || char(10) || '2 PAGE 4')"},
    // A shared note named as the export names a record of its own: a
    // name of the export's.
    {"a shared note with lines besides its text, named as the export names a person",
     "0 @P1@ INDI\n1 NAME Ann /Clash/\n1 NOTE @I1@\n0 @I1@ NOTE Clashing words\n1 REFN 5\n",
     "1 NAME Ann /Clash/",
     {"0 @I1@ INDI", "1 NOTE @N1@"},
     {"1 NOTE @I1@", "1 NOTE Clashing words"}},
    {"the record of a shared note named as the export names a person",
     "0 @P1@ INDI\n1 NAME Ann /Clash/\n1 NOTE @I1@\n0 @I1@ NOTE Clashing words\n1 REFN 5\n",
     "0 @N1@ NOTE Clashing words",
     {"0 @N1@ NOTE Clashing words", "1 REFN 5"},
     {}},
    // A NOTE record nothing points to gives no one its text: it leaves
    // whole, as the file wrote it.
    {"a shared note no line points to",
     "0 @I1@ INDI\n1 NAME Ann /Alone/\n0 @N9@ NOTE Words no one\n1 CONT points to\n1 REFN 7\n1 SOUR @S1@\n2 PAGE 3\n"
     "0 @S1@ SOUR\n1 TITL Letters\n",
     "0 @N9@ NOTE Words no one",
     {"0 @N9@ NOTE Words no one", "1 CONT points to", "1 REFN 7", "1 SOUR @S1@", "2 PAGE 3"},
     {}},
    {"a shared note no line points to, with no lines of its own",
     "0 @I1@ INDI\n1 NAME Ann /Alone/\n0 @N9@ NOTE Words no one points to\n",
     "0 @N9@ NOTE Words no one points to",
     {"0 @N9@ NOTE Words no one points to"},
     {}},
    {"a person's own id",
     "0 @I1@ INDI\n1 NAME Ann /Uid/\n1 _UID 0123456789ABCDEF0123456789ABCDEF\n",
     "1 NAME Ann /Uid/",
     {"1 _UID 0123456789ABCDEF0123456789ABCDEF"},
     {}},
    {"a family's own id and separation",
     "0 @I1@ INDI\n1 NAME Ann /Sepr/\n1 SEX F\n1 FAMS @F1@\n0 @I2@ INDI\n1 NAME Tom /Sepr/\n1 SEX M\n1 FAMS @F1@\n"
     "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 _UID FEDCBA9876543210FEDCBA9876543210\n1 _SEPR\n2 DATE 1928\n"
     "1 EVEN\n2 TYPE Separation\n2 DATE 1930\n",
     "1 HUSB @I2@",
     {"1 _SEPR", "2 DATE 1928", "1 EVEN", "2 TYPE Separation", "2 DATE 1930", "1 _UID FEDCBA9876543210FEDCBA9876543210"},
     {"2 TYPE _SEPR"}},
};

// The lines of `record` in their order, each found after the one before.
QStringList missingInOrder(const QStringList& record, const std::vector<const char*>& lines)
{
    QStringList missing;
    qsizetype at = 0;
    for (const char* l : lines) {
        const qsizetype found = record.indexOf(QString::fromUtf8(l), at);
        if (found < 0)
            missing << QString::fromUtf8(l);
        else
            at = found + 1;
    }
    return missing;
}

} // namespace

TEST_F(ImportFixture, LinesInAFormOfTheirOwnLeaveInIt)
{
    int n = 0;
    for (const FormCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Forms%1").arg(++n);
        ASSERT_TRUE(import(ged(c.body), nullptr, name).ok);
        if (c.stored) {
            EXPECT_EQ(scalar(QString::fromUtf8(c.stored)).toInt(), 1) << c.stored;
        }
        if (c.change)
            target.exec(QString::fromUtf8(c.change));
        const QStringList lines = exportTarget(name + QStringLiteral(".ged"));
        // No two records of one id.
        const QStringList ids = lines.filter(QRegularExpression(QStringLiteral("^0 @"))).replaceInStrings(
            QRegularExpression(QStringLiteral("^0 (@[^@]+@) .*$")), QStringLiteral("\\1"));
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << ids.join(QLatin1Char(' ')).toStdString();
        const QStringList record = gedcomRecordHolding(lines, QString::fromUtf8(c.record));
        ASSERT_FALSE(record.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(missingInOrder(record, c.lines), QStringList()) << record.join(QLatin1Char('\n')).toStdString();
        for (const char* l : c.absent)
            EXPECT_FALSE(record.contains(QString::fromUtf8(l))) << l << '\n' << record.join(QLatin1Char('\n')).toStdString();
        // A person or family has one id and one map below each place, whoever wrote them.
        if (record.first().endsWith(QLatin1String(" INDI")) || record.first().endsWith(QLatin1String(" FAM"))) {
            EXPECT_EQ(record.filter(QRegularExpression(QStringLiteral("^1 _UID "))).size(), 1)
                << record.join(QLatin1Char('\n')).toStdString();
        }
        for (qsizetype i = 0; i < record.size(); ++i)
            if (record.at(i).startsWith(QLatin1String("2 PLAC "))) {
                int maps = 0;
                for (qsizetype j = i + 1; j < record.size() && record.at(j).at(0) > QLatin1Char('2'); ++j)
                    maps += record.at(j) == QLatin1String("3 MAP") ? 1 : 0;
                EXPECT_LE(maps, 1) << record.join(QLatin1Char('\n')).toStdString();
            }

        // Imported again from the export and exported again: the same file.
        QFile f(dir->file(name + QStringLiteral(".ged")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(import(f.readAll(), nullptr, name + QStringLiteral("Again")).ok);
        EXPECT_EQ(withoutStamps(exportTarget(name + QStringLiteral("Again.ged"))), withoutStamps(lines));
    }
}

namespace {

// A document whose file is not there: the project keeps it without its file,
// and the export, which leaves such a document out, writes its lines as the
// file wrote them where it stood.
struct MissingMediaCase {
    const char* what;
    const char* body;                 // the file's records
    const char* record;               // a line of the record looked at in the 5.5.1 export
    std::vector<const char*> lines;   // lines of that record in the 5.5.1 export, in their order
    std::vector<const char*> lines7;  // lines of the 7.0 export, in their order
    int objects = 1;                  // OBJE lines and records of the 5.5.1 export
    const char* change = nullptr;     // SQL run on the project before the export
    int documents = 1;                // documents of the project (a link below a citation makes none)
    const char* present = nullptr;    // a picture beside the file read
    bool seven = false;               // the file read is of GEDCOM 7.0
};

const MissingMediaCase kMissingMedia[] = {
    {"a link in place below the person",
     "0 @I1@ INDI\n1 NAME Ann /Photo/\n1 OBJE\n2 FILE C:\\Photos\\ann.jpg\n3 FORM jpg\n3 TITL Ann at ten\n2 _DATE 1990\n"
     "1 BIRT\n2 DATE 1880\n",
     "1 NAME Ann /Photo/",
     {"1 BIRT", "2 DATE 1880", "1 OBJE", "2 FILE C:\\Photos\\ann.jpg", "3 FORM jpg", "3 TITL Ann at ten", "2 _DATE 1990"},
     {"1 OBJE @M1@", "0 @M1@ OBJE", "1 FILE C:%5CPhotos%5Cann.jpg", "2 FORM image/jpeg", "2 TITL Ann at ten", "1 _DATE 1990"}},
    {"a link in place of 5.5 below an event",
     "0 @I1@ INDI\n1 NAME Ann /Birth/\n1 BIRT\n2 DATE 1850\n2 OBJE\n3 FORM pdf\n3 FILE C:\\Scans\\birth.pdf\n3 TITL Certificate\n",
     "1 NAME Ann /Birth/",
     {"1 BIRT", "2 DATE 1850", "2 OBJE", "3 FILE C:\\Scans\\birth.pdf", "4 FORM pdf", "3 TITL Certificate"},
     {"2 OBJE @M1@", "0 @M1@ OBJE", "1 FILE C:%5CScans%5Cbirth.pdf", "2 FORM application/pdf", "2 TITL Certificate"}},
    {"a link in place below a citation",
     "0 @I1@ INDI\n1 NAME Ann /Cited/\n1 SOUR @S1@\n2 PAGE 4\n2 OBJE\n3 FILE C:\\Scans\\page4.jpg\n4 FORM jpg\n"
     "0 @S1@ SOUR\n1 TITL Letters\n",
     "1 NAME Ann /Cited/",
     {"1 SOUR @S1@", "2 PAGE 4", "2 OBJE", "3 FILE C:\\Scans\\page4.jpg", "4 FORM jpg"},
     {"2 PAGE 4", "2 OBJE @M1@", "0 @M1@ OBJE", "1 FILE C:%5CScans%5Cpage4.jpg", "2 FORM image/jpeg"},
     1,
     nullptr,
     0},
    {"a link in place below a family",
     "0 @I1@ INDI\n1 NAME Tom /Wed/\n1 SEX M\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 OBJE\n2 FILE wedding.jpg\n3 FORM jpg\n",
     "1 HUSB @I1@",
     {"1 HUSB @I1@", "1 OBJE", "2 FILE wedding.jpg", "3 FORM jpg"},
     {"1 OBJE @M1@", "0 @M1@ OBJE", "1 FILE wedding.jpg", "2 FORM image/jpeg"}},
    {"a pointer to a media record",
     "0 @I1@ INDI\n1 NAME Ann /Pointer/\n1 OBJE @M7@\n0 @M7@ OBJE\n1 FILE C:\\Photos\\ann.jpg\n2 FORM jpg\n2 TITL Ann at ten\n"
     "1 _DATE 1990\n1 SOUR @S1@\n2 PAGE 9\n0 @S1@ SOUR\n1 TITL Album\n",
     "1 FILE C:\\Photos\\ann.jpg",
     {"0 @O1@ OBJE", "1 FILE C:\\Photos\\ann.jpg", "2 FORM jpg", "2 TITL Ann at ten", "1 _DATE 1990", "1 SOUR @S1@", "2 PAGE 9"},
     {"1 OBJE @O1@", "0 @O1@ OBJE", "1 FILE C:%5CPhotos%5Cann.jpg", "2 FORM image/jpeg", "2 TITL Ann at ten", "1 _DATE 1990"},
     2},
    {"a media record of 7.0",
     "0 @I1@ INDI\n1 NAME Ann /Seven/\n1 OBJE @M7@\n0 @M7@ OBJE\n1 FILE file:///C:/Photos/ann.jpg\n"
     "2 FORM image/jpeg\n2 TITL Ann at ten\n1 _DATE 1990\n",
     "1 FILE file:///C:/Photos/ann.jpg",
     {"0 @O1@ OBJE", "1 FILE file:///C:/Photos/ann.jpg", "2 FORM jpg", "2 TITL Ann at ten", "1 _DATE 1990"},
     {"1 OBJE @O1@", "0 @O1@ OBJE", "1 FILE file:///C:/Photos/ann.jpg", "2 FORM image/jpeg", "2 TITL Ann at ten", "1 _DATE 1990"},
     2,
     nullptr,
     1,
     nullptr,
     true},
    // A 7.0 link's own title stays below the link, whether or not the
    // record's file was found.
    {"a 7.0 link's own title",
     "0 @I1@ INDI\n1 NAME Ann /Linked/\n1 OBJE @M7@\n2 TITL Ann at ten\n0 @M7@ OBJE\n1 FILE file:///C:/Photos/ann.jpg\n"
     "2 FORM image/jpeg\n",
     "1 NAME Ann /Linked/",
     {"1 OBJE @O1@", "2 TITL Ann at ten"},
     {"1 OBJE @O1@", "2 TITL Ann at ten", "0 @O1@ OBJE", "1 FILE file:///C:/Photos/ann.jpg"},
     2,
     nullptr,
     1,
     nullptr,
     true},
    {"a 7.0 link's own title, the record's file found",
     "0 @I1@ INDI\n1 NAME Ann /Linked/\n1 OBJE @M7@\n2 TITL Ann at ten\n0 @M7@ OBJE\n1 FILE found.png\n2 FORM image/png\n",
     "1 NAME Ann /Linked/",
     {"1 OBJE @O1@", "2 TITL Ann at ten"},
     {"1 OBJE @O1@", "2 TITL Ann at ten", "0 @O1@ OBJE"},
     2,
     nullptr,
     1,
     "found.png",
     true},
    // A document whose file is there is the project's document alone.
    {"a link in place whose file is there",
     "0 @I1@ INDI\n1 NAME Ann /Found/\n1 OBJE\n2 FILE found.png\n3 FORM png\n3 TITL Ann found\n",
     "1 NAME Ann /Found/",
     {"1 OBJE @O1@"},
     {"1 OBJE @O1@", "0 @O1@ OBJE", "2 FORM image/png", "2 TITL Ann found"},
     2,
     nullptr,
     1,
     "found.png"},
    // Where the document has its file again, it leaves as the project's
    // document, and its lines as the file wrote them do not.
    {"a document that got its file later",
     "0 @I1@ INDI\n1 NAME Ann /Later/\n1 OBJE\n2 FILE C:\\Photos\\ann.jpg\n3 FORM jpg\n3 TITL Ann at ten\n",
     "1 NAME Ann /Later/",
     {"1 OBJE @O1@"},
     {"1 OBJE @O1@", "0 @O1@ OBJE", "1 FILE media/later.txt", "2 FORM text/plain"},
     2,
     "UPDATE DOC SET FILE_NAME = 'later.txt', FILE_PATH = '%1', FILE_EXT = 'txt'"},
};

} // namespace

// The lines of a document whose file was not found leave as the file wrote
// them where it stood (a 7.0 export as a media record it points at), once;
// read again and written again, nothing changes; the export still lists the
// document as left out.
TEST_F(ImportFixture, ADocumentWithoutItsFileLeavesAsWritten)
{
    int n = 0;
    for (const MissingMediaCase& c : kMissingMedia) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Missing%1").arg(++n);
        const QByteArray original =
            c.seven ? QByteArray("0 HEAD\n1 GEDC\n2 VERS 7.0\n") + c.body + "0 TRLR\n" : ged(c.body);
        if (c.present) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            ASSERT_TRUE(picture.save(dir->file(QString::fromUtf8(c.present))));
        }
        const gedcom::ImportResult r = import(original, nullptr, name);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The project keeps the document, without its file.
        EXPECT_EQ(count(QStringLiteral("DOC")), c.documents);
        if (c.change) {
            const QString file = dir->file(name + QStringLiteral("-later.txt"));
            write(name + QStringLiteral("-later.txt"), "a document");
            target.exec(QString::fromUtf8(c.change).arg(file));
        }
        auto exported = [&](const QString& file, bool seven, QStringList* leftOut) {
            const QString written = exportFile(file, true, seven, leftOut);
            if (!seven) {
                EXPECT_EQ(gedcomCheckFile(written), QStringList());
            }
            return gedcomFileLines(written);
        };
        QStringList leftOut;
        const QStringList lines = exported(name + QStringLiteral(".ged"), false, &leftOut);
        const std::string shown = lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(leftOut.size(), c.change || c.present ? 0 : c.documents) << leftOut.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_DOCUMENTS")).toInt(),
                  c.present ? 0 : c.documents);
        const QStringList record = gedcomRecordHolding(lines, QString::fromUtf8(c.record));
        EXPECT_EQ(missingInOrder(record, c.lines), QStringList()) << shown;
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^[0-9]+ (@[^@]+@ )?OBJE"))).size(), c.objects) << shown;
        if (!c.change && !c.present) {
            const QString read = write(name + QStringLiteral("-original.ged"), original);
            EXPECT_EQ(gedTagsFindings(read, dir->file(name + QStringLiteral(".ged"))), QString());
        }
        const QStringList seven = exported(name + QStringLiteral("-7.ged"), true, nullptr);
        const QString fromDocuments = QStringLiteral("1 FILE ") + name + QStringLiteral("-7.ged_files/");
        QStringList expected7;
        for (const char* l : c.lines7)
            expected7 << QString::fromUtf8(l).replace(QStringLiteral("1 FILE media/"), fromDocuments);
        QStringList missing7;
        qsizetype at = 0;
        for (const QString& l : expected7) {
            const qsizetype found = seven.indexOf(l, at);
            if (found < 0)
                missing7 << l;
            else
                at = found + 1;
        }
        EXPECT_EQ(missing7, QStringList()) << seven.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ged7CheckFindings(dir->file(name + QStringLiteral("-7.ged"))), QStringList());

        // Imported again from the export and exported again: the same file.
        QFile f(dir->file(name + QStringLiteral(".ged")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(import(f.readAll(), nullptr, name + QStringLiteral("Again")).ok);
        if (!c.change && !c.present) {
            EXPECT_EQ(withoutStamps(exported(name + QStringLiteral("Again.ged"), false, nullptr)), withoutStamps(lines));
        }
    }
}

// The header's, the submitter's and a shared note's kept lines, a note no one
// points to and a record of a kind with no table, of a file
// imported twice into one project stand there once, and leave once.
TEST_F(ImportFixture, HeaderSubmitterAndNoteLinesStayOnceImportedTwice)
{
    const QByteArray file = ged("1 COPR Copyright Ann Writer\n1 _ROOT Ann Head\n"
                                "0 @U1@ SUBM\n1 NAME Ann Writer\n1 _COLOR blue\n"
                                "0 @I1@ INDI\n1 NAME Ann /Twice/\n1 NOTE @N1@\n0 @N1@ NOTE Shared words\n1 _FLAG yes\n"
                                "0 @N2@ NOTE Words no one points to\n0 @X1@ _PLACE\n1 NAME Somewhere\n");
    const QString kept = QStringLiteral("SELECT REC_KIND || ':' || HOLDER || ':' || LINES FROM GEDCOM_LINES "
                                        "WHERE REC_KIND IN ('HEAD', 'SUBM', 'NOTE') UNION ALL "
                                        "SELECT 'NAME:' || DIGEST || ':' || XREF FROM GEDCOM_NOTE_NAMES ORDER BY 1");
    ASSERT_TRUE(import(file, nullptr, QStringLiteral("Twice")).ok);
    const QStringList first = rows(kept);
    // The note's record keeps its own line (its name) beside its _FLAG.
    EXPECT_EQ(first.size(), 5) << first.join(QLatin1Char('\n')).toStdString();
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        gedcom::ImportOptions o;
        o.newProject = false;
        o.targetProjectId = master.scalar(QStringLiteral("SELECT MAX(PROJ_ID) FROM PROJ")).toInt();
        target.close();
        ASSERT_TRUE(import(file, &o, QStringLiteral("Twice")).ok);
        EXPECT_EQ(rows(kept), first);
    }
    // Each import's person pointed to the note: each is named, once.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GEDCOM_NOTE_LINKS WHERE REC_KIND = 'INDI'")).toInt(),
              3);
    const QStringList lines = exportTarget(QStringLiteral("Twice.ged"));
    for (const char* once : {"1 COPR Copyright Ann Writer", "1 _ROOT Ann Head", "1 _COLOR blue", "1 _FLAG yes", "0 @N1@ NOTE Shared words",
                             "0 @N2@ NOTE Words no one points to", "0 @X1@ _PLACE"})
        EXPECT_EQ(lines.count(QString::fromUtf8(once)), 1) << once << '\n' << lines.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A child's tie as its own FAMC line and its family's CHIL line give it,
// where the two give different ties.
struct TieCase {
    const char* what;
    const char* famc;                   // the lines below the child's FAMC line
    const char* chil;                   // the lines below the family's CHIL line
    int stored;                         // the child's tie after the import (CHILD.TYPE_ID)
    int changed;                        // the tie set before the export, 0 for none
    std::vector<const char*> person;    // lines of the child's record in the export, in order
    std::vector<const char*> family;    // lines of the family's record in the export, in order
    std::vector<const char*> absent;    // lines neither record has
};

const TieCase kTieCases[] = {
    {"an adoption of the child's own beside the family's natural ties", "2 PEDI adopted\n",
     "2 _FREL Natural\n2 _MREL Natural\n", 2, 0,
     {"1 FAMC @F1@", "2 PEDI adopted"},
     {"1 CHIL @I3@", "2 _FREL Natural", "2 _MREL Natural"},
     {}},
    {"a birth of the child's own beside the family's adoption", "2 PEDI birth\n", "2 _FREL Adopted\n2 _MREL Adopted\n", 2,
     0,
     {"1 FAMC @F1@", "2 PEDI birth"},
     {"1 CHIL @I3@", "2 _FREL Adopted", "2 _MREL Adopted"},
     {"2 PEDI adopted"}},
    {"the child's ties to each parent beside the family's other ones", "2 _FREL Adopted\n2 _MREL Adopted\n",
     "2 _FREL Step\n2 _MREL Natural\n", 2, 0,
     {"1 FAMC @F1@", "2 _FREL Adopted", "2 _MREL Adopted"},
     {"1 CHIL @I3@", "2 _FREL Step", "2 _MREL Natural"},
     {"2 PEDI adopted"}},
    {"the child's differing ties to its parents beside the family's natural ones", "2 _FREL Natural\n2 _MREL Foster\n",
     "2 _FREL Natural\n2 _MREL Natural\n", 3, 0,
     {"1 FAMC @F1@", "2 _FREL Natural", "2 _MREL Foster"},
     {"1 CHIL @I3@", "2 _FREL Natural", "2 _MREL Natural"},
     {"2 PEDI foster"}},
    // Once the tie changed, the project's one tie leaves in their place.
    {"an adoption of the child's own changed to fostering", "2 PEDI adopted\n", "2 _FREL Natural\n2 _MREL Natural\n", 2,
     3,
     {"1 FAMC @F1@", "2 PEDI foster"},
     {"1 CHIL @I3@"},
     {"2 PEDI adopted", "2 _FREL Natural", "2 _MREL Natural"}},
    {"the family's adoption changed to a birth", "2 PEDI birth\n", "2 _FREL Adopted\n2 _MREL Adopted\n", 2, 1,
     {"1 FAMC @F1@"},
     {"1 CHIL @I3@"},
     {"2 PEDI birth", "2 PEDI adopted", "2 _FREL Adopted", "2 _MREL Adopted"}},
    {"the child's ties to each parent changed to fostering", "2 _FREL Adopted\n2 _MREL Adopted\n",
     "2 _FREL Step\n2 _MREL Natural\n", 2, 3,
     {"1 FAMC @F1@", "2 PEDI foster"},
     {"1 CHIL @I3@"},
     {"2 _FREL Adopted", "2 _MREL Adopted", "2 _FREL Step", "2 _MREL Natural"}},
};

} // namespace

// The project keeps one tie per child; where the child's own line and its
// family's line give different ties, both go back as the file wrote them
// while the child's tie is the one the import gave, and the project's one
// tie leaves once it changed. Read again and written again, nothing changes.
TEST_F(ImportFixture, AChildsTwoDifferingTieLinesLeaveAsWritten)
{
    int n = 0;
    for (const TieCase& c : kTieCases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Ties%1").arg(++n);
        const QByteArray body = QByteArray("0 @I1@ INDI\n1 NAME Tom /Tie/\n1 SEX M\n1 FAMS @F1@\n"
                                           "0 @I2@ INDI\n1 NAME Ann /Tie/\n1 SEX F\n1 FAMS @F1@\n"
                                           "0 @I3@ INDI\n1 NAME Kit /Tie/\n1 FAMC @F1@\n")
                                + c.famc + "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n" + c.chil;
        ASSERT_TRUE(import(ged(body.constData()), nullptr, name).ok);
        EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(TYPE_ID) FROM CHILD")).toInt(), c.stored);
        if (c.changed)
            target.exec(QStringLiteral("UPDATE CHILD SET TYPE_ID = %1").arg(c.changed));
        const QStringList lines = exportTarget(name + QStringLiteral(".ged"));
        const QStringList person = gedcomRecordHolding(lines, QStringLiteral("1 NAME Kit /Tie/"));
        const QStringList family = gedcomRecordHolding(lines, QStringLiteral("1 HUSB @I1@"));
        const std::string shown = (person + family).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(missingInOrder(person, c.person), QStringList()) << shown;
        EXPECT_EQ(missingInOrder(family, c.family), QStringList()) << shown;
        for (const char* l : c.absent)
            EXPECT_FALSE((person + family).contains(QString::fromUtf8(l))) << l << '\n' << shown;
        // The kept lines stand in place of the project's own.
        EXPECT_LE(person.filter(QRegularExpression(QStringLiteral("^2 PEDI "))).size(), 1) << shown;
        if (!c.changed) {
            const QString original = write(name + QStringLiteral("-original.ged"), ged(body.constData()));
            EXPECT_EQ(gedTagsFindings(original, dir->file(name + QStringLiteral(".ged"))), QString());
        }

        // Imported again from the export and exported again: the same file.
        QFile f(dir->file(name + QStringLiteral(".ged")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(import(f.readAll(), nullptr, name + QStringLiteral("Again")).ok);
        EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(TYPE_ID) FROM CHILD")).toInt(), c.changed ? c.changed : c.stored);
        EXPECT_EQ(withoutStamps(exportTarget(name + QStringLiteral("Again.ged"))), withoutStamps(lines));
    }
}

} // namespace kl::test
