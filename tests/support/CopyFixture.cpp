/*
 * Builds a small project that touches many tables and kinds of reference, and turns project
 * databases into text or a hash for comparison. The dump replaces each known reference by the
 * contents of the row it points to and drops the row's own key, so two databases that hold the
 * same data under different keys read alike. The hash does the opposite: it takes in keys and
 * references as stored, so it tells whether a database was changed at all. The source project is
 * filled in one transaction, referenced rows mostly before the rows that use them, and the keys
 * are handed back by name.
 */
#include "support/CopyFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "support/ProjectFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>

namespace kl::test {

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create folders, so the folder has to exist before the open; an existing file
    // is overwritten.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Tells which table a column's value is a key of, judged by the column's name alone, in upper
// case. PARENT_ID is not in the map because it points into whichever table holds it; the dumper
// treats it apart. A key column missing here would be dumped as a bare number and differ between
// copies.
const QHash<QString, QString>& referenceColumns()
{
    static const QHash<QString, QString> refs = [] {
        QHash<QString, QString> r;
        auto add = [&r](std::initializer_list<const char*> cols, const char* table) {
            for (const char* c : cols)
                r.insert(QString::fromLatin1(c), QString::fromLatin1(table));
        };
        add({"PERS_ID", "PERS1_ID", "PERS2_ID", "PERS_ID2"}, "PERS");
        add({"FAM_ID"}, "FAM");
        add({"PLACE_ID", "BIRTH_PLACE_ID", "DEAD_PLACE_ID", "PLACE_START_ID", "PLACE_RAZ_ID"}, "PLACE");
        // SOUR_DATE belongs here despite its name: the fixture stores the key of a DATES row in
        // it.
        add({"DATE_ID", "BIRTH_DATE_ID", "DEAD_DATE_ID", "DATE_START_ID", "DATE_RAZ_ID", "SOUR_DATE", "FIRST_DATE_ID",
             "BUILD_DATE_ID"},
            "DATES");
        add({"SOUR_ID"}, "SOUR");
        add({"REPO_ID"}, "REPO");
        add({"DOC_ID"}, "DOC");
        add({"DYNASTY_ID", "DYNA_ID"}, "DYNASTY");
        add({"ALBUM_ID"}, "ALBUM");
        add({"EVEN_TYPE_ID", "EVENT_TYPE_ID"}, "EVEN_TYPE");
        add({"EVEN_CAT_ID"}, "EVEN_CAT");
        add({"EVEN_TYPE_MEM_ID", "ROLE_ID"}, "EVEN_TYPE_MEM");
        add({"EVEN_TYPE_FIELD_ID"}, "EVEN_TYPE_FIELD");
        add({"FACT_TYPE_ID"}, "FACT_TYPE");
        add({"FACT_TYPE_CAT_ID"}, "FACT_TYPE_CAT");
        add({"PLACE_TYPE_ID"}, "PLACE_TYPE");
        add({"PERS_EVEN_ID"}, "PERS_EVEN");
        add({"PERS_FACT_ID"}, "PERS_FACT");
        add({"PERS_NAME_ID"}, "PERS_NAME");
        add({"BATTLE_ID"}, "BATTLE");
        add({"COUNTRY_ID"}, "COUNTRY");
        return r;
    }();
    return refs;
}

// One column value as text, chosen by SQLite's storage class and not by the declared type. NULL
// becomes "~", which label() relies on to recognise an empty reference.
QString valueText(const db::Statement& st, int i)
{
    switch (st.type(i)) {
    case 5: // SQLITE_NULL
        return QStringLiteral("~");
    case 1:
        return QString::number(st.int64(i));
    case 2:
        // Seventeen significant digits are enough to tell any two doubles apart. A whole number
        // loses its fraction, so 500.0 reads "500", the same as the integer.
        return QString::number(st.real(i), 'g', 17);
    case 4:
        // A blob is given by its hash, which keeps a dumped row short and still shows a changed
        // byte.
        return QStringLiteral("blob:")
               + QString::fromLatin1(QCryptographicHash::hash(st.blob(i), QCryptographicHash::Sha1).toHex());
    default:
        return st.text(i);
    }
}

// Reads one database and gives its rows as text free of keys. The caches hold for the dumper's
// lifetime, so the database must not change while it is in use. Names in skip are compared with
// upper-cased column names and have to be in upper case themselves.
class Dumper {
public:
    Dumper(db::Connection& c, const QStringList& skip) : c_(c), skip_(skip) {}

    QString keyOf(const QString& table)
    {
        if (keys_.contains(table))
            return keys_.value(table);
        QString key;
        // Takes the first column of the declared primary key. A table without one gives an empty
        // name, which is cached too and matches no column, so rows() then drops nothing as the
        // key.
        db::Statement st(c_, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1"));
        st.bind(1, table);
        if (st.step())
            key = st.text(0).toUpper();
        keys_.insert(table, key);
        return key;
    }

    // What a row holds apart from its key and its references.
    QString label(const QString& table, const QString& key)
    {
        // A NULL reference has no row to describe and stays "~", which keeps it apart from a
        // reference to a row that is gone.
        if (key == QLatin1String("~") || key.isEmpty())
            return QStringLiteral("~");
        // The table is part of the cache key because numbers repeat between tables: PLACE#500 and
        // DOC#500 are different rows.
        const QString id = table + QLatin1Char('#') + key;
        if (labels_.contains(id))
            return labels_.value(id);
        if (!c_.tableExists(table))
            return QStringLiteral("?") + key;
        const QString k = keyOf(table);
        db::Statement st(c_, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(db::quoteIdent(table), db::quoteIdent(k)));
        // The key arrives as the text made by valueText() and is bound as a number again.
        st.bind(1, key.toLongLong());
        QStringList parts;
        if (st.step()) {
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString col = st.columnName(i).toUpper();
                // References and the parent are left out, not followed, so a label goes one step
                // deep and rows that point at each other cannot cause endless recursion. The price
                // is that a label does not show where its row itself points; that is seen when the
                // row's own table is dumped.
                if (col == k || referenceColumns().contains(col) || col == QLatin1String("PARENT_ID") || skip_.contains(col)
                    || col.startsWith(QLatin1String("COL_")))
                    continue;
                // Values go in without column names, in the order the table declares them, so
                // labels compare well between databases whose tables have the same column order.
                parts << valueText(st, i);
            }
        } else {
            // A dangling reference is made visible with its key in place of contents, so it cannot
            // pass for a found row.
            parts << QStringLiteral("missing ") + key;
        }
        const QString out = QLatin1Char('[') + parts.join(QLatin1Char('|')) + QLatin1Char(']');
        labels_.insert(id, out);
        return out;
    }

    // Gives each row of the table as one line of COLUMN=value pairs. For the fixture's town,
    // PARENT_ID=501 turns into PARENT_ID= with the region's values in brackets, whatever key the
    // region has in this database. An absent table gives an empty list, the same as a table
    // without rows.
    QStringList rows(const QString& table)
    {
        QStringList out;
        if (!c_.tableExists(table))
            return out;
        const QString k = keyOf(table);
        db::Statement st(c_, QStringLiteral("SELECT * FROM ") + db::quoteIdent(table));
        while (st.step()) {
            QStringList parts;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QString col = st.columnName(i).toUpper();
                // The row's own key is dropped because a copy may number its rows anew; the
                // columns the caller skips go the same way.
                if (col == k || skip_.contains(col) || col.startsWith(QLatin1String("COL_")))
                    continue;
                const QString v = valueText(st, i);
                // A parent lies in the same table, so the row's table is passed on here and the
                // map is not asked.
                if (col == QLatin1String("PARENT_ID"))
                    parts << col + QLatin1Char('=') + label(table, v);
                else if (referenceColumns().contains(col))
                    parts << col + QLatin1Char('=') + label(referenceColumns().value(col), v);
                else
                    parts << col + QLatin1Char('=') + v;
            }
            out << parts.join(QLatin1Char(' '));
        }
        // Sorting takes the row order, which follows the keys, out of the comparison. Equal rows
        // are kept as often as they occur, so a row copied twice still shows.
        out.sort();
        return out;
    }

private:
    db::Connection& c_;
    QStringList skip_;
    QHash<QString, QString> keys_;
    QHash<QString, QString> labels_;
};

} // namespace

// DATES is not in the list: its rows have no meaning by themselves and reach a dump through the
// label of the column that points to them.
QStringList copiedTables()
{
    return {QStringLiteral("FACT_TYPE_CAT"), QStringLiteral("FACT_TYPE"),      QStringLiteral("FACT_TYPE_LIST"),
            QStringLiteral("PLACE_TYPE"),    QStringLiteral("PLACE"),          QStringLiteral("PLACE_HIST"),
            QStringLiteral("PLACE_NAME"),    QStringLiteral("EVEN_CAT"),       QStringLiteral("ALBUM"),
            QStringLiteral("EVEN_TYPE"),     QStringLiteral("EVEN_TYPE_HIST"), QStringLiteral("EVEN_TYPE_FIELD"),
            QStringLiteral("EVEN_TYPE_MEM"), QStringLiteral("DYNASTY"),        QStringLiteral("DYNA_HIST"),
            QStringLiteral("REPO"),          QStringLiteral("REPO_HIST"),      QStringLiteral("SOUR"),
            QStringLiteral("SOUR_HIST"),     QStringLiteral("COUNTRY"),        QStringLiteral("BATTLE"),
            QStringLiteral("REWARD"),        QStringLiteral("DESEASE"),        QStringLiteral("CEMETERY"),
            QStringLiteral("SCHOOL"),        QStringLiteral("SPECIALITY"),     QStringLiteral("CHURCH"),
            QStringLiteral("ORG"),           QStringLiteral("MILI_RANK"),      QStringLiteral("CHURCH_RANK"),
            QStringLiteral("DOC"),           QStringLiteral("DOC_HIST"),       QStringLiteral("DOC_SOUR"),
            QStringLiteral("DOC_TXT"),       QStringLiteral("BATTLE_DOC"),     QStringLiteral("PLACE_DOC"),
            QStringLiteral("PLACE_SOUR"),    QStringLiteral("PERS"),           QStringLiteral("PERS_HIST"),
            QStringLiteral("PERS_NAME"),     QStringLiteral("PERS_FACT"),      QStringLiteral("PERS_AVAT"),
            QStringLiteral("PERS_SOUR"),     QStringLiteral("PERS_DOC"),       QStringLiteral("PERS_FACT_SOUR"),
            QStringLiteral("PERS_FACT_DOC"), QStringLiteral("PERS_NAME_SOUR"), QStringLiteral("FAM"),
            QStringLiteral("FAM_HIST"),      QStringLiteral("FAM_SOUR"),       QStringLiteral("FAM_DOC"),
            QStringLiteral("CHILD"),         QStringLiteral("PERS_EVEN"),      QStringLiteral("PERS_EVEN_HIST"),
            QStringLiteral("PERS_EVEN_SOUR"), QStringLiteral("PERS_EVEN_DOC"), QStringLiteral("PERS_EVEN_MEM"),
            QStringLiteral("PERS_EVEN_VALUE"), QStringLiteral("TASK")};
}

// Gives the rows of each table asked for, under the table's name; an absent table is there with an
// empty list. The database is opened read only, and one dumper serves all the tables so that
// labels worked out for one are reused in the next. To compare two projects, pass the same tables
// and skipped columns for both.
QMap<QString, QStringList> dumpProject(const QString& database, const QStringList& tables, const QStringList& skipColumns)
{
    db::Connection c;
    c.open(database, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
    Dumper d(c, skipColumns);
    QMap<QString, QStringList> out;
    for (const QString& t : tables)
        out.insert(t, d.rows(t));
    return out;
}

// A fingerprint of the stored contents, keys included, for telling whether a database stayed as it
// was. Unlike dumpProject() it follows no references, so the same data under other keys gives
// another hash.
QByteArray hashDatabase(const QString& database)
{
    db::Connection c;
    c.open(database, db::Connection::Mode::ReadOnly, db::Connection::Journal::Keep);
    QCryptographicHash h(QCryptographicHash::Sha256);
    QStringList tables = c.tables();
    // The hash depends on the order in which data is added, so the tables are put in a fixed order
    // first; the query orders the rows by their first column for the same reason.
    tables.sort();
    for (const QString& t : tables) {
        h.addData(t.toUtf8());
        db::Statement st(c, QStringLiteral("SELECT * FROM ") + db::quoteIdent(t) + QStringLiteral(" ORDER BY 1"));
        while (st.step())
            for (int i = 0; i < st.columnCount(); ++i)
                h.addData(QByteArray(valueText(st, i).toUtf8() + '\x1f'));
    }
    return h.result().toHex();
}

// Creates the project, its documents and their files in the folder, and returns the paths with the
// keys of the named rows. Tests look rows up by those names, so an entry in the map must keep its
// name when the data changes. Literal keys such as 67, 83 and role 1 are not inserted here and
// have to be in the project that makeProject() gives.
CopySource makeCopySource(const QString& folder, const QString& name)
{
    CopySource s;
    s.folder = folder;
    s.database = makeProject(folder, QStringLiteral("ru"), name + QStringLiteral(".kldb"));
    s.documents = QDir(folder).filePath(name + QStringLiteral("_files"));
    QDir().mkpath(s.documents);
    // A second folder beside the project's own document folder holds a file of the same name with
    // other bytes, so a copy that goes by file name alone would mix the two up.
    const QString other = QDir(folder).filePath(QStringLiteral("other"));
    // The text is 17 bytes long, the number given as FILE_SIZE for the first document below;
    // change them together.
    writeFile(QDir(s.documents).filePath(QStringLiteral("photo.jpg")), QByteArray("first photo bytes"));
    writeFile(QDir(other).filePath(QStringLiteral("photo.jpg")), QByteArray("second photo, other bytes"));
    writeFile(QDir(s.documents).filePath(QStringLiteral("back.jpg")), QByteArray("back side"));

    db::Connection c;
    c.open(s.database);
    db::Transaction t(c);
    // Runs one insert and returns the new row's key, which has to be read before the next insert
    // replaces it.
    auto ins = [&c](const QString& sql, const db::Params& params = {}) {
        c.exec(sql, params);
        return static_cast<int>(c.lastInsertId());
    };
    // Turns plain values into unnamed parameters, listed in the order of the question marks in the
    // statement.
    auto p = [](std::initializer_list<QVariant> values) {
        db::Params out;
        for (const QVariant& v : values)
            out.emplace_back(QString(), v);
        return out;
    };
    // Adds a new DATES row at each call, even for a date used before, and returns its key. The
    // first date is 12 May of the year given, also where the text names just the year; the second
    // date's parts are -1.
    auto date = [&](int y, const QString& text) {
        return ins(QStringLiteral("INSERT INTO DATES (STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, DATE_STR) "
                                  "VALUES (0, 1, 1, 12, 5, ?, 1, -1, -1, -1, ?)"),
                   p({y, text}));
    };
    // A reference, not a copy: each key stored through it lands in the result.
    auto& id = s.id;

    // Places: the region gets a key above its child's.
    id["town"] = ins(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, LATITUDE, "
                                    "LONGITUDE, NOTES, CREATE_DATE) VALUES (500, 501, 6, 'Town', 'Town', 55.755826, 37.6173, "
                                    "'town notes', '2024-02-03 04:05:06')"));
    // The town above already names 501 as its parent, so until this insert its parent is missing.
    // Whoever reads PLACE in key order meets the child (500) before its parent (501).
    id["region"] = ins(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) "
                                      "VALUES (501, 1, 3, 'Region', 'Region')"));
    // The latitude is a written zero and the longitude is left out, so a zero coordinate can be
    // told from one that was not given. The key is left to the database, unlike the two above.
    id["empty"] = ins(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME, LATITUDE) "
                                     "VALUES (1, 6, 'Empty', 'Empty', 0)"));
    ins(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (500, 0, '2024-02-03 04:05:06')"));
    ins(QStringLiteral("INSERT INTO PLACE_NAME (PLACE_ID, DATE_START, SHORT_NAME, LONG_NAME) VALUES (500, '1800-01-01', "
                       "'Old Town', 'Old Town')"));

    // Reference data.
    id["repo"] = ins(QStringLiteral("INSERT INTO REPO (REPO_NAME, EMAIL, WEB1, CREATE_DATE) VALUES ('Archive', "
                                    "'a@example.org', 'https://example.org', '2024-01-02 03:04:05')"));
    ins(QStringLiteral("INSERT INTO REPO_HIST (REPO_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-01-02 03:04:05')"), p({id["repo"]}));
    // Comes after the repository because it stores that row's key. The two-byte image gives the
    // dump a blob to compare.
    id["source"] = ins(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, REPO_ID, LINK, IMAGE_FOTO) VALUES ('Register', ?, "
                                      "'https://example.org/r', X'0102')"),
                       p({id["repo"]}));
    ins(QStringLiteral("INSERT INTO SOUR_HIST (SOUR_ID, ACTION_ID, ACTION_DATE) VALUES (?, 1, '2024-01-03 00:00:00')"), p({id["source"]}));
    // One line has an image and the other has none, so both a blob and an absent one occur in the
    // same column.
    id["lineA"] = ins(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME, GERB_IMAGE) VALUES ('Line A', X'AABB')"));
    id["lineB"] = ins(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Line B')"));
    ins(QStringLiteral("INSERT INTO DYNA_HIST (DYNA_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-01-01 00:00:00')"), p({id["lineA"]}));
    id["album"] = ins(QStringLiteral("INSERT INTO ALBUM (PARENT_ID, ALBUM_NAME) VALUES (1, 'Photos')"));
    id["country"] = ins(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_NAME) VALUES ('Ruritania')"));
    // A top-level battle has the parent 0, where places and albums here hang under row 1. With no
    // battle of key 0 the dump shows it as "[missing 0]".
    id["war"] = ins(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (0, 'Great War')"));
    id["battle"] = ins(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME, IMAGE_FOTO) VALUES (?, 'Field Battle', X'01')"),
                       p({id["war"]}));
    // Points at the town, and its own key is used again as the value of the voyage's dictionary
    // field.
    id["cemetery"] = ins(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, PLACE_ID) VALUES ('Old Cemetery', 500)"));
    id["reward"] = ins(QStringLiteral("INSERT INTO REWARD (REWARD_NAME, COUNTRY_ID) VALUES ('Star', ?)"), p({id["country"]}));

    // Fact types: "occu" matches the template's OCCU; a place and a date fact type.
    id["occu"] = ins(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, ACTIVE) VALUES "
                                    "('occu', 'occupation', 'LIST', 1)"));
    ins(QStringLiteral("INSERT INTO FACT_TYPE_LIST (FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 'smith')"), p({id["occu"]}));
    id["factCat"] = ins(QStringLiteral("INSERT INTO FACT_TYPE_CAT (FACT_TYPE_CAT_NAME, SORT_NO) VALUES ('Own facts', 7)"));
    // Needs the category made just before. The column type PLACE goes with a fact further down
    // whose VALUE_NUMBER holds the key of a place.
    id["placeFact"] = ins(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, ACTIVE, "
                                         "FACT_TYPE_CAT_ID, SORT_NO, SHOW_IN_TBL) VALUES ('XPLC', 'Home place', 'PLACE', 1, ?, 3, 1)"),
                          p({id["factCat"]}));
    id["dateFact"] = ins(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, ACTIVE, "
                                        "FACT_TYPE_CAT_ID) VALUES ('XDAT', 'Own date', 'DATE', 1, ?)"),
                         p({id["factCat"]}));
    id["listFact"] = ins(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_TYPE, ACTIVE, "
                                        "FACT_TYPE_CAT_ID) VALUES ('XLST', 'Own list', 'LIST', 1, ?)"),
                         p({id["factCat"]}));
    // No fact of a person uses this list type, so the type and its value are found through their
    // own tables alone.
    ins(QStringLiteral("INSERT INTO FACT_TYPE_LIST (FACT_TYPE_ID, VALUE_TEXT) VALUES (?, 'one')"), p({id["listFact"]}));

    // Event types: a user field and a user role on the birth type (67); a user type with three kinds of field.
    id["field67"] = ins(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES "
                                       "(67, 'TEXT', 'Midwife', 9)"));
    // Added to event type 67, which the fixture does not create, unlike the voyage below: an event
    // type can thus have user rows without being a user type itself.
    id["role67"] = ins(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, "
                                      "IS_SYSTEM, IS_MAIN, STATUS) VALUES (67, 'Godfather', 'Godmother', 1, 0, 0, 0)"));
    // Its role and its three fields store this key, so the type is inserted before them.
    id["voyage"] = ins(QStringLiteral("INSERT INTO EVEN_TYPE (GED_CODE, EVEN_CAT_ID, EVEN_TYPE_NAME, SYSTEM, IS_SHOW, "
                                      "ET_COUNT, MODIFY_DATE) VALUES ('VOYA', 2, 'Voyage', 0, 1, 2, '2024-05-06 07:08:09')"));
    ins(QStringLiteral("INSERT INTO EVEN_TYPE_HIST (EVEN_TYPE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-05-06 07:08:09')"),
        p({id["voyage"]}));
    id["voyageRole"] = ins(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, "
                                          "IS_SYSTEM, IS_MAIN, STATUS) VALUES (?, 'Traveller', 'Traveller', 2, 1, 1, 1)"),
                           p({id["voyage"]}));
    id["placeField"] = ins(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES "
                                          "(?, 'PLACE', 'Port', 1)"),
                           p({id["voyage"]}));
    id["dateField"] = ins(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO) VALUES "
                                         "(?, 'DATE', 'Return', 2)"),
                          p({id["voyage"]}));
    // DICT_ID goes with the field, while the event's value is the key of a row in the dictionary,
    // here the cemetery. Such a value cannot be resolved from its column name.
    id["dictField"] = ins(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, SORT_NO, DICT_ID) "
                                         "VALUES (?, 'DICT', 'Resting place', 3, 4)"),
                          p({id["voyage"]}));

    // Documents: two files named photo.jpg, one missing file.
    id["doc1"] = ins(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_PATH_BACK, FILE_EXT, "
                                    "FILE_SIZE, DATE_ID, PLACE_ID, IMAGE_FOTO) VALUES (?, 'Photo one', 'photo.jpg', ?, ?, "
                                    "'jpg', 17, ?, 500, X'FFD8')"),
                     p({id["album"], QDir(s.documents).filePath(QStringLiteral("photo.jpg")),
                        QDir(s.documents).filePath(QStringLiteral("back.jpg")), date(1900, QStringLiteral("1900"))}));
    // Has the same file name as the first document but a path in the other folder, and no album of
    // its own making: it hangs under album 1.
    id["doc2"] = ins(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_EXT) VALUES (1, 'Photo two', "
                                    "'photo.jpg', ?, 'jpg')"),
                     p({QDir(other).filePath(QStringLiteral("photo.jpg"))}));
    // No file is written for this path, so the row stands for a document whose file is gone.
    id["docGone"] = ins(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_PATH, FILE_EXT) VALUES (1, 'Gone', "
                                       "'gone.jpg', ?, 'jpg')"),
                        p({QDir(s.documents).filePath(QStringLiteral("gone.jpg"))}));
    ins(QStringLiteral("INSERT INTO DOC_HIST (DOC_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-01-01 00:00:00')"), p({id["doc1"]}));
    ins(QStringLiteral("INSERT INTO DOC_SOUR (DOC_ID, SOUR_ID, PAGE, SOUR_DATE, QUAY) VALUES (?, ?, 'p. 1', ?, 2)"),
        p({id["doc1"], id["source"], date(1901, QStringLiteral("1901"))}));
    ins(QStringLiteral("INSERT INTO DOC_TXT (DOC_ID, TXT, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) VALUES (?, 'marked', 1, 1, 2, 3, 4)"),
        p({id["doc1"]}));
    ins(QStringLiteral("INSERT INTO BATTLE_DOC (BATTLE_ID, DOC_ID) VALUES (?, ?)"), p({id["battle"], id["doc1"]}));
    ins(QStringLiteral("INSERT INTO PLACE_DOC (PLACE_ID, DOC_ID) VALUES (500, ?)"), p({id["doc1"]}));
    ins(QStringLiteral("INSERT INTO PLACE_SOUR (PLACE_ID, SOUR_ID, PAGE, SOUR_DATE) VALUES (500, ?, 'p. 7', ?)"),
        p({id["source"], date(1902, QStringLiteral("1902"))}));

    // Persons.
    auto person = [&](const QString& givn, const QString& sex, const QVariant& line) {
        // The line may be an empty QVariant, which leaves the person without one. The display name
        // is put together here as surname and given name, so it has to follow if the fixed surname
        // changes.
        return ins(QStringLiteral("INSERT INTO PERS (SEX, DYNASTY_ID, GIVN, SURN, DISPLAY_NAME, IS_LIFE, CREATE_DATE) VALUES "
                                  "(?, ?, ?, 'Smith', ?, 0, '2024-03-05 09:07:03')"),
                   p({sex, line, givn, QString(QStringLiteral("Smith ") + givn)}));
    };
    // Husband and wife get different lines and both children the husband's, so a filter by line A
    // takes in three of the four family members.
    id["husband"] = person(QStringLiteral("John"), QStringLiteral("M"), id["lineA"]);
    id["wife"] = person(QStringLiteral("Mary"), QStringLiteral("F"), id["lineB"]);
    id["child"] = person(QStringLiteral("Paul"), QStringLiteral("M"), id["lineA"]);
    id["child2"] = person(QStringLiteral("Anna"), QStringLiteral("F"), id["lineA"]);
    // Has neither a line nor a family; the one tie to the others is the part as a godfather in the
    // husband's birth event.
    id["nobody"] = person(QStringLiteral("Loner"), QStringLiteral("M"), QVariant());
    // An update makes no new row, so it goes through exec() and not through ins(). The date is
    // inserted while the arguments are built, so its key is there when the update runs.
    c.exec(QStringLiteral("UPDATE PERS SET BIRTH_DATE_ID = ?, BIRTH_PLACE_ID = 500, LIFE_TIME = 71, LIFE_TIME_TYPE = 1, "
                          "IMAGE_FOTO = X'0A0B', NOTES = 'notes of John' WHERE PERS_ID = ?"),
           p({date(1850, QStringLiteral("12.05.1850")), id["husband"]}));
    ins(QStringLiteral("INSERT INTO PERS_HIST (PERS_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-03-05 09:07:03')"), p({id["husband"]}));
    id["name"] = ins(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, FULL_NAME, SURN) VALUES (?, 2, 'John Black', 'Black')"),
                     p({id["husband"]}));
    ins(QStringLiteral("INSERT INTO PERS_NAME_SOUR (PERS_NAME_ID, SOUR_ID, PAGE) VALUES (?, ?, 'name page')"), p({id["name"], id["source"]}));
    // The same place key stands twice, in PLACE_ID and in VALUE_NUMBER. The dump resolves the
    // first by its name but prints the second as a bare 500, so a copy that renumbers places
    // differs there unless VALUE_NUMBER is skipped.
    id["factPlace"] = ins(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER, PLACE_ID) "
                                         "VALUES (?, ?, 'Town', 500, 500)"),
                          p({id["husband"], id["placeFact"]}));
    // The two columns point at different dates, 1870 in VALUE_NUMBER and 1871 in DATE_ID, so a
    // copy that fills one from the other is noticed. The braces evaluate from left to right, so
    // the 1870 row gets its key first.
    id["factDate"] = ins(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER, DATE_ID) "
                                        "VALUES (?, ?, '1870', ?, ?)"),
                         p({id["husband"], id["dateFact"], date(1870, QStringLiteral("1870")), date(1871, QStringLiteral("1871"))}));
    // The text is also the entry in the list of the "occu" type, so the fact and the list agree.
    id["factOccu"] = ins(QStringLiteral("INSERT INTO PERS_FACT (PERS_ID, FACT_TYPE_ID, VALUE_TEXT) VALUES (?, ?, 'smith')"),
                         p({id["husband"], id["occu"]}));
    ins(QStringLiteral("INSERT INTO PERS_FACT_SOUR (PERS_FACT_ID, SOUR_ID, PAGE) VALUES (?, ?, 'fact page')"),
        p({id["factOccu"], id["source"]}));
    ins(QStringLiteral("INSERT INTO PERS_FACT_DOC (PERS_FACT_ID, DOC_ID) VALUES (?, ?)"), p({id["factOccu"], id["doc1"]}));
    ins(QStringLiteral("INSERT INTO PERS_AVAT (PERS_ID, IMAGE_FOTO, ACTIVE) VALUES (?, X'0C', 1)"), p({id["husband"]}));
    // Besides the person, source and date this row names an event type and a role under the
    // columns EVENT_TYPE_ID and ROLE_ID, which the reference map sends to EVEN_TYPE and
    // EVEN_TYPE_MEM.
    ins(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE, SOUR_DATE, QUAY, EVENT_TYPE_ID, ROLE_ID) VALUES "
                       "(?, ?, 'pers page', ?, 3, 67, 1)"),
        p({id["husband"], id["source"], date(1903, QStringLiteral("1903"))}));
    // The marked area differs from the one in DOC_TXT (5 to 8 here, 1 to 4 there), so the two
    // cannot be taken for each other.
    ins(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID, SEL_DOC, S_LEFT, S_TOP, S_RIGHT, S_BOTTOM) VALUES (?, ?, 1, 5, 6, 7, 8)"),
        p({id["husband"], id["doc2"]}));

    // The family.
    id["family"] = ins(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, DATE_START_ID, PLACE_START_ID, "
                                      "DATE_RAZ_ID, PLACE_RAZ_ID, NOTES) VALUES (?, ?, 1, 1, ?, 500, ?, 501, 'family notes')"),
                       p({id["husband"], id["wife"], date(1875, QStringLiteral("1875")), date(1880, QStringLiteral("1880"))}));
    ins(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-01-01 00:00:00')"), p({id["family"]}));
    ins(QStringLiteral("INSERT INTO FAM_SOUR (FAM_ID, SOUR_ID, PAGE) VALUES (?, ?, 'fam page')"), p({id["family"], id["source"]}));
    ins(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), p({id["family"], id["doc1"]}));
    ins(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID, NOTES) VALUES (?, ?, 1, 'first')"), p({id["family"], id["child"]}));
    // The second child differs from the first in its link type and has no notes, so a copy that
    // gives all children one type shows up.
    ins(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID) VALUES (?, ?, 2)"), p({id["family"], id["child2"]}));

    // Events: the husband's birth with a participant in the user role and a
    // value of the user field; his marriage with the wife; a voyage.
    id["birth"] = ins(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, SORT_NO) VALUES (67, ?, ?, 500, 1)"),
                      p({id["husband"], date(1850, QStringLiteral("12.05.1850"))}));
    ins(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, 1, ?)"), p({id["birth"], id["husband"]}));
    // The participant in the user role is not a family member, so the event leads to a person that
    // the family links do not reach.
    ins(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
        p({id["birth"], id["role67"], id["nobody"]}));
    ins(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, ?, 'Mrs Brown')"),
        p({id["birth"], id["field67"]}));
    ins(QStringLiteral("INSERT INTO PERS_EVEN_HIST (PERS_EVEN_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, '2024-01-01 00:00:00')"),
        p({id["birth"]}));
    // The event type is stored again on the source link, a second reference that has to agree with
    // the event's own type.
    ins(QStringLiteral("INSERT INTO PERS_EVEN_SOUR (PERS_EVEN_ID, SOUR_ID, PAGE, EVEN_TYPE_ID) VALUES (?, ?, 'even page', 67)"),
        p({id["birth"], id["source"]}));
    ins(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), p({id["birth"], id["doc1"]}));
    // Ties both spouses to one event through PERS_ID and PERS_ID2. Its date is another DATES row
    // than the family's start date, yet both read 1875 and give the same label in a dump.
    id["marriage"] = ins(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID) VALUES (83, ?, ?, ?)"),
                         p({id["husband"], id["wife"], date(1875, QStringLiteral("1875"))}));
    id["voyageEvent"] = ins(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (?, ?)"), p({id["voyage"], id["husband"]}));
    ins(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
        p({id["voyageEvent"], id["voyageRole"], id["husband"]}));
    // The town's key is written as a real number. The dump prints 500 whether the column keeps it
    // as a real or as an integer.
    ins(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, 500.0)"),
        p({id["voyageEvent"], id["placeField"]}));
    // Here VALUE_NUMBER holds a date key, in the next row a cemetery key and in the one before a
    // place key. What the number points to is told by the type of the field, not by the column.
    ins(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
        p({id["voyageEvent"], id["dateField"], date(1860, QStringLiteral("1860"))}));
    ins(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_NUMBER) VALUES (?, ?, ?)"),
        p({id["voyageEvent"], id["dictField"], id["cemetery"]}));

    // A task of the husband.
    ins(QStringLiteral("INSERT INTO TASK (SUBJECT, PRIORITY, STATUS, PERS_ID, TASK_FOR, START_DATE, CREATE_DATE) VALUES "
                       "('Find records', 2, 1, ?, 'me', '2024-07-01 00:00:00', '2024-06-01 10:00:00')"),
        p({id["husband"]}));
    // Committed last, when each row and the keys it refers to are in place; the map is complete by
    // then as well.
    t.commit();
    return s;
}

} // namespace kl::test
