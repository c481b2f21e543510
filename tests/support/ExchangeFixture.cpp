/*
 * Fills a new project with a small family whose rows cover the special cases of a data exchange:
 * restricted and living persons, couple events, cited and uncited sources, and documents with and
 * without files. makeExchangeProject creates the database and its documents folder, then inserts
 * everything in one transaction through small lambdas that return the new key. Later rows refer to
 * those keys, so the order of the sections matters. The keys and values a test needs to compare
 * are kept in the returned ExchangeProject.
 */
#include "support/ExchangeFixture.h"

#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace kl::test {

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // The parent folder is created first, because the photos go into subfolders "a" and "b" that
    // do not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// The image is encoded in memory. Each caller passes another colour, so the files can be told
// apart by their content.
QByteArray jpeg(QColor color)
{
    QImage img(40, 50, QImage::Format_RGB32);
    img.fill(color);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 80);
    return out;
}

} // namespace

ExchangeProject makeExchangeProject(const QString& folder)
{
    ExchangeProject p;
    p.folder = folder;
    p.database = makeProject(folder, QStringLiteral("ru"), QStringLiteral("Fam.kldb"));
    p.documents = QDir(folder).filePath(QStringLiteral("Fam_files"));
    QDir().mkpath(p.documents);
    // The same bytes go into IMAGE_FOTO of person 17, so a test can compare the stored portrait
    // with this copy.
    p.portrait = jpeg(Qt::darkCyan);

    db::Connection c;
    c.open(p.database);
    // Declared after the connection, so it is destroyed before it.
    db::Transaction t(c);
    auto ins = [&c](const QString& sql, const db::Params& params = {}) {
        c.exec(sql, params);
        return static_cast<int>(c.lastInsertId());
    };
    // Takes day, month, year, with -1 for a part that is not given. DATE_STR joins the raw
    // numbers: the birth date below becomes "12.5.1881", and a date with only the year 1905
    // becomes "-1.-1.1905". q1 goes to TYPE_D1, while TYPE_D2 is fixed at 1.
    auto date = [&](int kind, int q1, int d1, int m1, int y1, int d2 = -1, int m2 = -1, int y2 = -1, int style = 0) {
        return ins(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                                  "VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)"),
                   {{{}, style}, {{}, kind}, {{}, q1}, {{}, d1}, {{}, m1}, {{}, y1}, {{}, d2}, {{}, m2}, {{}, y2},
                    {{}, QStringLiteral("%1.%2.%3").arg(d1).arg(m1).arg(y1)}});
    };
    // The calls below pass an empty id and leave the key to the database; only person 17, inserted
    // by his own statement, has a fixed one. The display name puts the surname first, as in
    // "Smirnova Maria". The creation time is constant, so it is the same in every run.
    auto person = [&](const QVariant& id, const QString& sex, const QString& givn, const QString& surn, bool living,
                      const QVariant& resn) {
        return ins(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, GIVN, SURN, DISPLAY_NAME, IS_LIFE, RESN, CREATE_DATE) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, '2024-03-05T09:07:03')"),
                   {{{}, id}, {{}, sex}, {{}, givn}, {{}, surn}, {{}, QString(surn + QLatin1Char(' ') + givn)},
                    {{}, living ? 1 : 0}, {{}, resn}});
    };
    // pers2 is filled for events of a couple and left empty for those of one person. Neither kind
    // stores a family key.
    auto event = [&](int type, int pers, const QVariant& pers2, const QVariant& dateId, const QVariant& place,
                     const QVariant& resn) {
        return ins(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, RESN) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {{{}, type}, {{}, pers}, {{}, pers2}, {{}, dateId}, {{}, place}, {{}, resn}});
    };
    auto factType = [&](const QString& code, const QString& name, const QString& columnType) {
        return ins(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, ACTIVE) VALUES (?, ?, ?, 1)"),
                   {{{}, code}, {{}, name}, {{}, columnType}});
    };
    auto fact = [&](int pers, int type, const QString& value, const QVariant& resn = {}) {
        return ins(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT, RESN) VALUES (?, ?, ?, ?)"),
                   {{{}, pers}, {{}, type}, {{}, value}, {{}, resn}});
    };
    // Records the name and path just as given, without looking at the disk, which lets a row point
    // to a file that does not exist.
    auto doc = [&](const QString& name, const QString& fileName, const QString& filePath, const QString& ext) {
        return ins(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_EXT) VALUES (NULL, ?, ?, ?, ?)"),
                   {{{}, name}, {{}, fileName}, {{}, filePath}, {{}, ext}});
    };
    // Table and column names cannot be bound as parameters, so they are put into the SQL text; the
    // owner, source and page are bound.
    auto cite = [&](const char* table, const char* key, int owner, int source, const QString& page) {
        ins(QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, PAGE, QUAY) VALUES (?, ?, ?, 2)")
                .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
            {{{}, owner}, {{}, source}, {{}, page}});
    };

    // Person 17 and his names.
    ins(QStringLiteral("INSERT INTO PERS (PERS_ID, SEX, GIVN, MIDN, SURN, MAR_SURN, NICK, DISPLAY_NAME, IS_LIFE, RESN, "
                       "IMAGE_FOTO, NOTES, CREATE_DATE, MODIFY_DATE) VALUES (17, 'M', 'Ivan', 'Petrovich', 'Smirnov', "
                       "'Ivanov', 'Vanya', 'Smirnov Ivan Petrovich', 0, NULL, ?, ?, '2024-03-01T10:00:00', "
                       "'2024-03-05T09:07:03')"),
        {{{}, p.portrait}, {{}, QString()}});
    for (int i = 0; i < 60; ++i)
        p.note600 += QStringLiteral("word%1 ab ").arg(i % 10);
    p.note600 = p.note600.left(600);
    c.exec(QStringLiteral("UPDATE PERS SET NOTES = ? WHERE PERS_ID = 17"), {{{}, p.note600}});
    // This name row repeats the surname that the person's own row holds in MAR_SURN.
    ins(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, GIVN, SURN) VALUES (17, 4, 'Ivan', 'Ivanov')"));

    // Places and dates.
    const int moscow = ins(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, GOOGLE_NAME, "
                                          "LATITUDE, LONGITUDE) VALUES (1, 1, 'Moscow', 'Moscow, Russia', '  Moscow  ', "
                                          "55.7558, 37.6173)"));
    // Replaces the padded name from the insert, so the finished row holds "Moscow" without blanks.
    c.exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Moscow' WHERE PLACE_ID = ?"), {{{}, moscow}});
    const int birthDate = date(1, 1, 12, 5, 1881);

    // Events of person 17.
    const int birth = event(67, 17, {}, birthDate, moscow, {});
    // The field belongs to event type 67 as a whole, but only this birth gets a value; the birth
    // of the living person below has the same type and none.
    const int causeField = ins(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, GED_CODE, "
                                              "SORT_NO) VALUES (67, 'TEXT', 'Cause', 'CAUS', 9)"));
    ins(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, ?, 'fever')"),
        {{{}, birth}, {{}, causeField}});
    const int userType = ins(QStringLiteral("INSERT INTO EVEN_TYPE (GED_CODE, EVEN_CAT_ID, EVEN_TYPE_NAME, IS_SHOW, SYSTEM) "
                                            "VALUES ('', 10, 'Ferry crossing', 1, 0)"));
    // March 1900 without a day, and the one date here whose TYPE_D1 is 4 instead of 1.
    event(userType, 17, {}, date(1, 4, -1, 3, 1900), {}, {});
    // These two events have neither date nor place.
    event(102, 17, {}, {}, {}, {});
    event(110, 17, {}, {}, {}, {});
    event(69, 17, {}, date(1, 1, 1, 1, 1950), {}, 1); // confidential death

    // Facts.
    fact(17, factType(QStringLiteral("ABC"), QStringLiteral("Abc fact"), QStringLiteral("TEXT")), QStringLiteral("abc value"));
    fact(17, factType(QStringLiteral("HEIGHT"), QStringLiteral("Height"), QStringLiteral("TEXT")), QStringLiteral("180"));
    fact(17, factType(QStringLiteral("EYES"), QStringLiteral("Eyes"), QStringLiteral("LIST")), QStringLiteral("grey"));
    fact(17, factType(QStringLiteral("PHON_M"), QStringLiteral("Mobile"), QStringLiteral("TEXT")), QStringLiteral("+7 495 1234567"));
    fact(17, 1, QStringLiteral("secret nation"), 1); // confidential NATI

    // Family with a natural and an adopted child.
    p.wife = person({}, QStringLiteral("F"), QStringLiteral("Maria"), QStringLiteral("Smirnova"), true, 0);
    p.childNatural = person({}, QStringLiteral("M"), QStringLiteral("Pyotr"), QStringLiteral("Smirnov"), false, {});
    p.childAdopted = person({}, QStringLiteral("F"), QStringLiteral("Anna"), QStringLiteral("Smirnova"), false, {});
    p.famMain = ins(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, CREATE_DATE) VALUES (17, ?, 1, 0, "
                                   "'2024-03-01T10:00:00')"),
                    {{{}, p.wife}});
    // TYPE_ID alone tells the children apart: 1 for the natural child, 2 for the adopted one.
    ins(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 1)"), {{{}, p.famMain}, {{}, p.childNatural}});
    ins(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 2)"), {{{}, p.famMain}, {{}, p.childAdopted}});
    // The event is stored under person 17 with his wife as the second person, and its date has
    // only a year.
    event(83, 17, p.wife, date(1, 1, -1, -1, 1905), moscow, {});
    event(87, 17, p.wife, date(1, 1, -1, -1, 1904), {}, 1); // confidential engagement

    // A husband of sex "N".
    p.neutral = person({}, QStringLiteral("N"), QStringLiteral("Alex"), QStringLiteral("Neutral"), false, {});
    p.partnerOfNeutral = person({}, QStringLiteral("F"), QStringLiteral("Olga"), QStringLiteral("Neutral"), false, {});
    p.famNeutral = ins(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD) VALUES (?, ?, 1, 0)"),
                       {{{}, p.neutral}, {{}, p.partnerOfNeutral}});

    // Restrictions.
    p.privateOne = person({}, QStringLiteral("M"), QStringLiteral("Hidden"), QStringLiteral("Secret"), false, 1);
    p.resn2 = person({}, QStringLiteral("M"), QStringLiteral("Locked"), QStringLiteral("Resn"), false, 2);
    p.resn3 = person({}, QStringLiteral("F"), QStringLiteral("Privacy"), QStringLiteral("Resn"), false, 3);
    // The family has its own RESN of 1, while its partners have 2 and 3, so a test can tell the
    // family's restriction from theirs.
    p.famPrivate = ins(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, RESN) VALUES (?, ?, 1, 0, 1)"),
                       {{{}, p.resn2}, {{}, p.resn3}});

    // A living person with names, a birth, a note and the only citation of a source.
    p.livingCited = person({}, QStringLiteral("F"), QStringLiteral("Vera"), QStringLiteral("Living"), true, {});
    c.exec(QStringLiteral("UPDATE PERS SET NOTES = 'living note' WHERE PERS_ID = ?"), {{{}, p.livingCited}});
    ins(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, GIVN, SURN) VALUES (?, 1, 'Vera', 'Alias')"), {{{}, p.livingCited}});
    ins(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, GIVN, SURN) VALUES (?, 5, 'Vera', 'Married')"), {{{}, p.livingCited}});
    event(67, p.livingCited, {}, date(1, 1, 3, 4, 1990), moscow, {});

    // Sources.
    auto source = [&](const QString& title) {
        return ins(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, AUTH, MEDIA_TYPE) VALUES (?, 'Author', '')"), {{{}, title}});
    };
    // Inserted in another order than they are cited: the first register is cited first but gets
    // its key after the uncited and the second one. Numbering by key and numbering by citation
    // therefore give different results.
    p.sourceUncited = source(QStringLiteral("Uncited register"));
    p.sourceSecond = source(QStringLiteral("Second register"));
    p.sourceFirst = source(QStringLiteral("First register"));
    p.sourceOnlyLiving = source(QStringLiteral("Living register"));
    const int repo = ins(QStringLiteral("INSERT INTO REPO (REPO_NAME, CITY, COUNTRY, PHONE1) VALUES ('State archive', "
                                        "'Moscow', 'Russia', '(495)123-4567')"));
    // Only the first register is linked to the archive and has a call number.
    c.exec(QStringLiteral("UPDATE SOUR SET REPO_ID = ?, CALL_NUMBER = 'F-1' WHERE SOUR_ID = ?"), {{{}, repo}, {{}, p.sourceFirst}});
    // The person and his birth cite the same source on different pages, so one source has two
    // separate citations.
    cite("PERS_SOUR", "PERS_ID", 17, p.sourceFirst, QStringLiteral("p. 12"));
    cite("PERS_EVEN_SOUR", "PERS_EVEN_ID", birth, p.sourceFirst, QStringLiteral("p. 13"));
    cite("FAM_SOUR", "FAM_ID", p.famMain, p.sourceSecond, QStringLiteral("p. 1"));
    // If living persons are left out, this source loses its only citation.
    cite("PERS_SOUR", "PERS_ID", p.livingCited, p.sourceOnlyLiving, QStringLiteral("p. 7"));

    // Documents.
    const QString shared = p.documents + QStringLiteral("/shared.jpg");
    writeBytes(shared, jpeg(Qt::red));
    // Both photos are called photo.jpg but differ in folder and content, so their names collide
    // once the files are put into one folder.
    const QString photoA = p.documents + QStringLiteral("/a/photo.jpg");
    writeBytes(photoA, jpeg(Qt::green));
    const QString photoB = p.documents + QStringLiteral("/b/photo.jpg");
    writeBytes(photoB, jpeg(Qt::blue));
    const QString x = p.documents + QStringLiteral("/x.jpg");
    writeBytes(x, jpeg(Qt::yellow));
    // The extension is in capitals here although the file name has it in small letters.
    p.docShared = doc(QStringLiteral("Shared"), QStringLiteral("shared.jpg"), shared, QStringLiteral("JPG"));
    p.docPhotoA = doc(QStringLiteral("Photo A"), QStringLiteral("photo.jpg"), photoA, QStringLiteral("jpg"));
    p.docPhotoB = doc(QStringLiteral("Photo B"), QStringLiteral("photo.jpg"), photoB, QStringLiteral("jpg"));
    // No file is written for this row, so its path leads nowhere.
    p.docGone = doc(QStringLiteral("Gone"), QStringLiteral("gone.jpg"), p.documents + QStringLiteral("/gone.jpg"),
                    QStringLiteral("jpg"));
    // FILE_NAME steps up a folder, while FILE_PATH names the real file inside the documents
    // folder, so the two disagree about where it lies.
    p.docDotDot = doc(QStringLiteral("Dot dot"), QStringLiteral("../x.jpg"), x, QStringLiteral("jpg"));
    p.docNoFile = doc(QStringLiteral("No file"), QString(), QString(), QStringLiteral("txt"));
    // Photo B is left out here because it belongs to the wife, who gets it below.
    for (int d : {p.docShared, p.docPhotoA, p.docGone, p.docDotDot, p.docNoFile})
        ins(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (17, ?)"), {{{}, d}});
    // The shared document is now linked twice, to the person and to his birth, through a single
    // DOC row.
    ins(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {{{}, birth}, {{}, p.docShared}});
    ins(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, p.wife}, {{}, p.docPhotoB}});
    t.commit();
    return p;
}

} // namespace kl::test
