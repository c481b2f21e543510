#include "database/schema/ProjectUpgrade.h"

#include "database/schema/GedcomLines.h"

#include "common/dates/DateArithmetic.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/schema/JetTypes.h"
#include "database/schema/ProjectUpgradeSteps.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Statement.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace kl {

using db::Connection;
using db::Params;

namespace upgrade {

int projectLanguage(Connection& project)
{
    const QVariant v = project.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LANG'"));
    bool ok = false;
    const int lang = v.toString().trimmed().toInt(&ok);
    return (!ok || lang == 0) ? 1 : lang;
}

void createTable(Connection& db, const QString& table, const std::vector<std::pair<QString, QString>>& columns)
{
    QStringList defs;
    for (const auto& [name, type] : columns)
        defs << jetColumn(name, type);
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QStringLiteral(", "))));
}

void addColumn(Connection& db, const QString& table, const QString& column, const QString& jetType)
{
    db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, jetColumn(column, jetType)));
}

} // namespace upgrade

using namespace upgrade;

namespace {

QString uiText(LocRes key)
{
    return GetUIString(key);
}

// Numbers the rows of `table` 0, 1, 2 ... in key order.
void numberRows(Connection& db, const QString& table, const QString& key)
{
    std::vector<qint64> ids;
    {
        db::Statement st(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(key, table));
        while (st.step())
            ids.push_back(st.int64(0));
    }
    db::Statement upd(db, QStringLiteral("UPDATE %1 SET SORT_NO = ? WHERE %2 = ?").arg(table, key));
    for (size_t i = 0; i < ids.size(); ++i) {
        upd.reset();
        upd.bind(1, static_cast<int>(i));
        upd.bind(2, ids[i]);
        upd.execute();
    }
}

void insertField(Connection& db, int type, const QString& fieldType, const QString& name, const QVariant& gedCode,
                 int sortNo, const QVariant& dictId)
{
    db.exec(QStringLiteral("INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, GED_CODE, SORT_NO, DICT_ID) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {{{}, type}, {{}, fieldType}, {{}, name}, {{}, gedCode}, {{}, sortNo}, {{}, dictId}});
}

void updateField(Connection& db, int fieldId, const QString& fieldType, const QString& gedCode, int sortNo, int dictId)
{
    db.exec(QStringLiteral("UPDATE EVEN_TYPE_FIELD SET DICT_ID = ?, FIELD_TYPE = ?, GED_CODE = ?, SORT_NO = ? "
                           "WHERE EVEN_TYPE_FIELD_ID = ?"),
            {{{}, dictId}, {{}, fieldType}, {{}, gedCode}, {{}, sortNo}, {{}, fieldId}});
}

// The value of LIFE_TIME: whole years, months as hundredths, days as ten-thousandths.
QString lifeTimeText(int number, quint16 unit)
{
    switch (unit) {
    case 2: return (number > 9 ? QStringLiteral("0.") : QStringLiteral("0.0")) + QString::number(number);
    case 3: return (number > 9 ? QStringLiteral("0.00") : QStringLiteral("0.000")) + QString::number(number);
    default: return QString::number(number);
    }
}

void fillLifeTimes(Connection& db)
{
    struct Row {
        qint64 id;
        int parts[6];
    };
    std::vector<Row> rows;
    {
        db::Statement st(db, QStringLiteral(
            "SELECT P.PERS_ID, B.D1, B.M1, B.Y1, D.D1, D.M1, D.Y1 FROM (PERS P "
            "LEFT JOIN DATES B ON B.DATE_ID = P.BIRTH_DATE_ID) LEFT JOIN DATES D ON D.DATE_ID = P.DEAD_DATE_ID "
            "WHERE P.IS_LIFE = 0 AND P.BIRTH_DATE_ID > 0 AND P.DEAD_DATE_ID > 0"));
        while (st.step()) {
            Row r{st.int64(0), {}};
            for (int i = 0; i < 6; ++i)
                r.parts[i] = st.isNull(i + 1) ? 0 : static_cast<int>(st.int64(i + 1));
            rows.push_back(r);
        }
    }
    db::Statement upd(db, QStringLiteral("UPDATE PERS SET LIFE_TIME = ? WHERE PERS_ID = ?"));
    for (const Row& r : rows) {
        // Unknown day or month (-1) and impossible ones count as 0; the year goes as stored.
        auto day = [](int d) { return static_cast<quint16>(d >= 0 && d <= 31 ? d : 0); };
        auto month = [](int m) { return static_cast<quint16>(m >= 0 && m <= 12 ? m : 0); };
        quint16 unit = 0;
        const int n = CheckLifeSpan(static_cast<quint16>(r.parts[2]), month(r.parts[1]), day(r.parts[0]),
                                    static_cast<quint16>(r.parts[5]), month(r.parts[4]), day(r.parts[3]), unit);
        upd.reset();
        upd.bind(1, lifeTimeText(n, unit));
        upd.bind(2, r.id);
        upd.execute();
    }
}

void step181031(Connection&)
{
    // Widening DOC_NAME and making citation pages memo: SQLite text has no width.
}

void step181032(Connection& db)
{
    addColumn(db, QStringLiteral("DRAG_SESSION"), QStringLiteral("CANVAS_W"), QStringLiteral("INTEGER"));
    addColumn(db, QStringLiteral("DRAG_SESSION"), QStringLiteral("CANVAS_H"), QStringLiteral("INTEGER"));
}

void step181033(Connection& db)
{
    createTable(db, QStringLiteral("TREE_INFO"),
                {{QStringLiteral("TREE_INFO_ID"), QStringLiteral("AUTOINCREMENT PRIMARY KEY")},
                 {QStringLiteral("M_PERS_ID"), QStringLiteral("INTEGER")},
                 {QStringLiteral("PERS_ID"), QStringLiteral("INTEGER")},
                 {QStringLiteral("SHOW_PARENT"), QStringLiteral("LOGICAL DEFAULT 0")}});
    std::vector<std::pair<QString, QString>> back = {{QStringLiteral("TREE_BACK_ID"), QStringLiteral("AUTOINCREMENT PRIMARY KEY")}};
    for (const char* c : {"PERS_ID", "TREE_TYPE_ID", "TEMPL_ID", "SCALE_G", "WIDTH_G", "HEIGHT_G", "X_G", "Y_G",
                          "SCALE_B", "WIDTH_B", "HEIGHT_B", "X_B", "Y_B"})
        back.emplace_back(QString::fromLatin1(c), QStringLiteral("INTEGER"));
    createTable(db, QStringLiteral("TREE_BACK_INFO"), back);
    addColumn(db, QStringLiteral("PERS"), QStringLiteral("LIFE_TIME"), QStringLiteral("DECIMAL(7,4)"));
    addColumn(db, QStringLiteral("PERS"), QStringLiteral("LIFE_TIME_TYPE"), QStringLiteral("INTEGER"));
    for (const char* t : {"PLACE", "FAM", "PERS_EVEN", "SOUR", "REPO"})
        addColumn(db, QString::fromLatin1(t), QStringLiteral("IMAGE_FOTO"), QStringLiteral("LONGBINARY"));
    fillLifeTimes(db);
}

void step181034(Connection& db)
{
    const QVariant lang = db.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'LANG'"));
    if (lang.isValid() && !lang.isNull() && lang.toString() == QLatin1String("1")) {
        const char* renames[][2] = {
            {"administrative_area_level_1", "Регион"},
            {"administrative_area_level_2", "Район в регионе"},
            {"administrative_area_level_3", "Район города"},
            {"locality", "Город/Населенный пункт"},
            {"sublocality", "Административный округ"},
            {"premise", "Дом"},
            {"subpremise", "Квартира"},
            {"street_number", "Дом"},
            {"sublocality_level_1", "Административный округ"},
        };
        for (const auto& r : renames)
            db.exec(QStringLiteral("UPDATE PLACE_TYPE SET TYPE_NAME = ? WHERE TYPE_NAME_EN = ?"),
                    {{{}, QString::fromUtf8(r[1])}, {{}, QString::fromUtf8(r[0])}});
    }
    addColumn(db, QStringLiteral("PERS_EVEN"), QStringLiteral("SORT_NO"), QStringLiteral("INTEGER"));
}

void step181035(Connection& db)
{
    addColumn(db, QStringLiteral("FAV_PERS"), QStringLiteral("SORT_NO"), QStringLiteral("SINGLE"));
    addColumn(db, QStringLiteral("FAV_FAM"), QStringLiteral("SORT_NO"), QStringLiteral("SINGLE"));
    numberRows(db, QStringLiteral("FAV_PERS"), QStringLiteral("FAV_ID"));
    numberRows(db, QStringLiteral("FAV_FAM"), QStringLiteral("FAV_ID"));
}

void step181036(Connection& db)
{
    addColumn(db, QStringLiteral("ALBUM"), QStringLiteral("SORT_NO"), QStringLiteral("SINGLE"));
    numberRows(db, QStringLiteral("ALBUM"), QStringLiteral("ALBUM_ID"));
    const char* repo[][2] = {{"PHONE1_NOTE", "TEXT(128)"}, {"PHONE2_NOTE", "TEXT(128)"}, {"PHONE3_NOTE", "TEXT(128)"},
                             {"EMAIL", "TEXT(75)"},        {"WEB1", "MEMO"},            {"WEB1_NOTE", "TEXT(128)"},
                             {"WEB2", "MEMO"},             {"WEB2_NOTE", "TEXT(128)"}};
    for (const auto& c : repo)
        addColumn(db, QStringLiteral("REPO"), QString::fromLatin1(c[0]), QString::fromLatin1(c[1]));
}

void step181037(Connection& db)
{
    createTable(db, QStringLiteral("EVEN_SORT"),
                {{QStringLiteral("EVEN_SORT_ID"), QStringLiteral("AUTOINCREMENT PRIMARY KEY")},
                 {QStringLiteral("PERS_ID"), QStringLiteral("INTEGER")},
                 {QStringLiteral("EVEN_ID"), QStringLiteral("INTEGER")},
                 {QStringLiteral("PREV_EVEN_ID"), QStringLiteral("INTEGER")}});
    addColumn(db, QStringLiteral("TEMPL"), QStringLiteral("ACTION_FN"), QStringLiteral("INTEGER"));
    db.exec(QStringLiteral("UPDATE TEMPL SET ACTION_FN = 2 WHERE SEX_N = 0"));
    db.exec(QStringLiteral("UPDATE TEMPL SET ACTION_FN = -1 WHERE SEX_N <> 0"));
}

using Columns = std::vector<std::pair<QString, QString>>;

Columns cols(std::initializer_list<std::pair<const char*, const char*>> list)
{
    Columns out;
    for (const auto& [n, t] : list)
        out.emplace_back(QString::fromLatin1(n), QString::fromLatin1(t));
    return out;
}

void createBooks181038(Connection& db)
{
    const char* key = "AUTOINCREMENT PRIMARY KEY";
    createTable(db, QStringLiteral("TABS"), cols({{"TAB_ID", key}, {"TAB_NAME", "TEXT(255)"}, {"TAB_HINT", "TEXT(255)"},
                                                  {"SORT_NO", "INTEGER"}, {"IMAGE_INDEX", "INTEGER"}}));
    createTable(db, QStringLiteral("TAB_EVEN_TYPE"), cols({{"TAB_EVEN_TYPE_ID", key}, {"TAB_ID", "INTEGER"},
                                                           {"EVEN_TYPE_ID", "INTEGER"}, {"SORT_NO", "INTEGER"}}));
    createTable(db, QStringLiteral("DICTS"), cols({{"DICT_ID", "INTEGER PRIMARY KEY"}, {"DICT_NAME", "TEXT(255)"},
                                                   {"DICT_TABLE", "TEXT(255)"}, {"NOTES", "MEMO"}}));
    createTable(db, QStringLiteral("REWARD"),
                cols({{"REWARD_ID", key}, {"KIND_ID", "INTEGER"}, {"COUNTRY_ID", "INTEGER"}, {"TYPE_ID", "INTEGER"},
                      {"REWARD_NAME", "TEXT(255)"}, {"FOUNDED_DATE", "DATETIME"}, {"FOUNDED_BY", "TEXT(255)"},
                      {"START_DATE", "DATETIME"}, {"END_DATE", "DATETIME"}, {"WHO_AWARD", "TEXT(255)"},
                      {"REASON", "MEMO"}, {"QTY", "INTEGER"}, {"STATUS", "INTEGER"}, {"FOTO_REWARD", "LONGBINARY"},
                      {"FOTO_PLANK", "LONGBINARY"}, {"MOTTO", "TEXT(255)"}, {"NUMBER_DEGREES", "INTEGER"},
                      {"NOTES", "MEMO"}}));
    createTable(db, QStringLiteral("DESEASE"), cols({{"DESEASE_ID", key}, {"DESEASE_NAME", "TEXT(255)"},
                                                     {"KIND_ID", "INTEGER"}, {"NOTES", "MEMO"}}));
    createTable(db, QStringLiteral("BATTLE"),
                cols({{"BATTLE_ID", key}, {"PARENT_ID", "INTEGER"}, {"BATTLE_NAME", "TEXT(255)"},
                      {"START_DATE", "DATETIME"}, {"END_DATE", "DATETIME"}, {"TYPE_ID", "INTEGER"}, {"URL", "MEMO"},
                      {"NOTES", "MEMO"}, {"IMAGE_FOTO", "LONGBINARY"}}));
    createTable(db, QStringLiteral("BATTLE_DOC"), cols({{"BATTLE_DOC_ID", key}, {"BATTLE_ID", "INTEGER"}, {"DOC_ID", "INTEGER"}}));
    createTable(db, QStringLiteral("CEMETERY"),
                cols({{"CEMETERY_ID", key}, {"KIND_ID", "INTEGER"}, {"TYPE_ID", "INTEGER"},
                      {"CEMETERY_NAME", "TEXT(255)"}, {"CITY_NAME", "TEXT(255)"}, {"PLACE_ID", "INTEGER"},
                      {"OPEN_YEAR", "INTEGER"}, {"SQUARE", "DECIMAL(7,4)"}, {"IS_COLUMB", "LOGICAL DEFAULT 0"},
                      {"NOTES", "MEMO"}, {"IMAGE_FOTO", "LONGBINARY"}}));
    createTable(db, QStringLiteral("SCHOOL"),
                cols({{"SCHOOL_ID", key}, {"TYPE_ID", "INTEGER"}, {"SCHOOL_NAME", "TEXT(255)"},
                      {"SCHOOL_NAME_EN", "TEXT(255)"}, {"PLACE_ID", "INTEGER"}, {"START_YEAR", "INTEGER"},
                      {"WEB", "TEXT(255)"}, {"NOTES", "MEMO"}, {"EMBLEM", "LONGBINARY"}, {"IMAGE_FOTO", "LONGBINARY"}}));
    createTable(db, QStringLiteral("SPECIALITY"), cols({{"SPECIALITY_ID", key}, {"SPECIALITY_NAME", "TEXT(255)"}, {"NOTES", "MEMO"}}));
    createTable(db, QStringLiteral("COUNTRY"), cols({{"COUNTRY_ID", key}, {"COUNTRY_NAME", "TEXT(255)"}, {"NOTES", "MEMO"},
                                                     {"IMAGE_FOTO", "LONGBINARY"}}));
    createTable(db, QStringLiteral("CHURCH"),
                cols({{"CHURCH_ID", key}, {"CHURCH_NAME", "TEXT(255)"}, {"CONFESSION", "TEXT(255)"},
                      {"EPARCH", "TEXT(255)"}, {"BLAGOCH", "TEXT(255)"}, {"ARCH_STYLE", "TEXT(255)"},
                      {"FIRST_DATE_ID", "INTEGER"}, {"BUILD_DATE_ID", "INTEGER"}, {"STATUS", "TEXT(255)"},
                      {"STATE", "INTEGER"}, {"WEB", "TEXT(255)"}, {"CITY_NAME", "TEXT(255)"}, {"PLACE_ID", "INTEGER"},
                      {"NOTES", "MEMO"}, {"IMAGE_FOTO", "LONGBINARY"}}));
    createTable(db, QStringLiteral("ORG"),
                cols({{"ORG_ID", key}, {"ORG_NAME", "TEXT(255)"}, {"LONG_NAME", "TEXT(255)"}, {"TYPE_ID", "INTEGER"},
                      {"COUNTRY_ID", "INTEGER"}, {"YEAR_START", "INTEGER"}, {"NOTES", "MEMO"},
                      {"IMAGE_FOTO", "LONGBINARY"}}));
    createTable(db, QStringLiteral("DICT_VAL"),
                cols({{"DICT_VAL_ID", key}, {"DICT_TYPE", "INTEGER"}, {"DICT_ID", "INTEGER"},
                      {"DICT_VALUE", "TEXT(255)"}, {"IMAGE_INDEX", "INTEGER"}, {"SORT_NO", "INTEGER"}}));
    createTable(db, QStringLiteral("PLACE_DOC"), cols({{"PLACE_DOC_ID", key}, {"PLACE_ID", "INTEGER"}, {"DOC_ID", "INTEGER"}}));
}

void step181038(Connection& db, const TemplateSource& source)
{
    const int lang = projectLanguage(db);
    addColumn(db, QStringLiteral("EVEN_TYPE_FIELD"), QStringLiteral("DICT_ID"), QStringLiteral("INTEGER"));
    db.exec(QStringLiteral("UPDATE EVEN_TYPE_FIELD SET SORT_NO = 5 WHERE EVEN_TYPE_FIELD_ID = 91"));

    const QString dict = QStringLiteral("DICT");
    insertField(db, 46, dict, uiText(sEducInstitut), QStringLiteral("SCHOOL"), 3, 5);
    updateField(db, 90, dict, QStringLiteral("SPECIALITY"), 4, 6);
    insertField(db, 46, QStringLiteral("BOOL"), uiText(sGraduated), QStringLiteral("ISDONE"), 6, QVariant());
    updateField(db, 154, dict, QStringLiteral("SCHOOL"), 2, 5);
    updateField(db, 155, dict, QStringLiteral("SPECIALITY"), 3, 6);
    db.exec(QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_FIELD_ID = 209"));
    db.exec(QStringLiteral("UPDATE EVEN_TYPE_FIELD SET GED_CODE = 'TITLE' WHERE EVEN_TYPE_FIELD_ID = 186"));
    insertField(db, 94, QStringLiteral("TEXT"), uiText(sOrganization), QStringLiteral("ORG"), 2, QVariant());
    db.exec(QStringLiteral("DELETE FROM EVEN_TYPE_FIELD WHERE EVEN_TYPE_FIELD_ID = 211"));
    insertField(db, 59, dict, uiText(sNameIllness), QStringLiteral("DESEASE"), 3, 2);
    updateField(db, 147, dict, QStringLiteral("ORG"), 2, 9);
    if (lang == 1)
        db.exec(QStringLiteral("UPDATE EVEN_TYPE SET EVEN_TYPE_NAME = ? WHERE EVEN_TYPE_ID = 39"),
                {{{}, QStringLiteral("Награждение")}});
    updateField(db, 83, dict, QStringLiteral("REWARD39"), 3, 1);
    updateField(db, 34, dict, QStringLiteral("REWARD13"), 3, 1);
    db.exec(QStringLiteral("UPDATE EVEN_TYPE_FIELD SET DICT_ID = 4, FIELD_TYPE = 'DICT' WHERE GED_CODE = 'CEMET'"));
    updateField(db, 31, dict, QStringLiteral("DESEASE"), 3, 2);

    AddSystemEventType(db, 1, QStringLiteral("BATTLE"), 10, 1000, uiText(sMilitary));
    AddSystemEventType(db, 2, QStringLiteral("FUNSERV"), 4, 1, uiText(sFuneralService));
    AddSystemEventType(db, 3, QStringLiteral("MISSING"), 10, 1, uiText(sMissing));
    AddSystemEventType(db, 4, QStringLiteral("WOUND"), 10, 1000, uiText(sWound));
    AddSystemEventType(db, 5, QStringLiteral("FEAT"), 10, 1000, uiText(sMilitaryFeat));
    AddSystemEventType(db, 6, QStringLiteral("TRAINING"), 10, 1000, uiText(sTraining));
    AddSystemEventType(db, 7, QString(), 9, 1000, uiText(sAcademicLeave));
    AddSystemEventType(db, 8, QString(), 9, 1000, uiText(sCert));

    updateField(db, 215, dict, QStringLiteral("CHURCH100"), 4, 8);
    insertField(db, 32, dict, uiText(sChurch), QStringLiteral("CHURCH32"), 3, 8);
    insertField(db, 50, dict, uiText(sChurch), QStringLiteral("CHURCH50"), 3, 8);
    insertField(db, 35, dict, uiText(sChurch), QStringLiteral("CHURCH35"), 3, 8);

    createBooks181038(db);
    copyTemplateBooks181038(db, source, lang);
    convertFieldValues(db, 181038);
}

void step181039(Connection& db, const TemplateSource& source)
{
    const int lang = projectLanguage(db);
    addColumn(db, QStringLiteral("PERS_DOC"), QStringLiteral("DOC_KIND_ID"), QStringLiteral("INTEGER"));
    addColumn(db, QStringLiteral("TABS"), QStringLiteral("COLUMN_SET"), QStringLiteral("INTEGER"));
    db.exec(QStringLiteral("UPDATE TABS SET COLUMN_SET = TAB_ID"));
    const char* key = "AUTOINCREMENT PRIMARY KEY";
    createTable(db, QStringLiteral("MILI_RANK"),
                cols({{"MILI_RANK_ID", key}, {"CATEGORY_ID", "INTEGER"}, {"COUNTRY_ID", "INTEGER"},
                      {"TYPE_ID", "INTEGER"}, {"MILI_RANK_NAME", "TEXT(255)"}, {"NOTES", "MEMO"},
                      {"STRAP_FOTO", "LONGBINARY"}}));
    createTable(db, QStringLiteral("CHURCH_RANK"),
                cols({{"CHURCH_RANK_ID", key}, {"TYPE_ID", "INTEGER"}, {"LEVEL_ID", "INTEGER"},
                      {"RANK_NAME", "TEXT(255)"}, {"APPEAL_OFF", "TEXT(255)"}, {"APPEAL_PERS", "TEXT(255)"},
                      {"NOTES", "MEMO"}}));
    createTable(db, QStringLiteral("DOC_KIND"),
                cols({{"DOC_KIND_ID", key}, {"DOC_KIND_NAME", "TEXT(255)"}, {"DOC_KIND_HINT", "TEXT(255)"},
                      {"IMAGE_INDEX", "INTEGER"}, {"SORT_NO", "INTEGER"}}));

    AddSystemEventType(db, 9, QStringLiteral("CAPTIVE"), 10, 1000, QStringLiteral("Плен"));
    const QVariant captive = db.scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE GED_CODE = 'CAPTIVE'"));
    if (captive.isValid() && !captive.isNull())
        db.exec(QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (5, ?, 11)"),
                {{{}, captive}});

    const QString dict = QStringLiteral("DICT");
    insertField(db, 19, dict, uiText(sMilitaryRank), QStringLiteral("MRANK19"), 3, 10);
    updateField(db, 111, dict, QStringLiteral("MRANK54"), 3, 10);
    updateField(db, 136, dict, QStringLiteral("MRANK68"), 4, 10);
    updateField(db, 118, dict, QStringLiteral("\u0421RANK57"), 3, 11);

    copyTemplateBooks181039(db, source, lang);
    convertFieldValues(db, 181039);
}

// Whether an index the script creates is not in the database.
bool missingIndexes(Connection& db, const QString& script)
{
    QSet<QString> present;
    db::Statement st(db, QStringLiteral("SELECT UPPER(name) FROM sqlite_master WHERE type = 'index'"));
    while (st.step())
        present.insert(st.text(0));
    static const QRegularExpression name(QStringLiteral("CREATE\\s+INDEX\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = name.globalMatch(script); it.hasNext();)
        if (!present.contains(it.next().captured(1).toUpper()))
            return true;
    return false;
}

} // namespace

QString readIndexScript()
{
    QFile f(QStringLiteral(":/db/indexes.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The index script is missing from the program"));
    return QString::fromUtf8(f.readAll());
}

QString readSchemaScript()
{
    QFile f(QStringLiteral(":/db/project_schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The project schema is missing from the program"));
    return QString::fromUtf8(f.readAll());
}

int readSchemaVersion(Connection& db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT PARAM_VALUE FROM CONFIG WHERE PARAM_NAME = 'VERSION'"));
    if (!v.isValid() || v.isNull())
        return kBaseVersion;
    bool ok = false;
    const int version = v.toString().trimmed().toInt(&ok);
    return ok ? version : kBaseVersion;
}

void writeSchemaVersion(Connection& db, int version)
{
    const QString text = QString::number(version);
    if (db.exec(QStringLiteral("UPDATE CONFIG SET PARAM_VALUE = ? WHERE PARAM_NAME = 'VERSION'"), {{{}, text}}) == 0)
        db.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('VERSION', ?)"), {{{}, text}});
}

int AddSystemEventType(Connection& db, int kind, const QString& code, int category, int count, const QString& name)
{
    db.exec(QStringLiteral("INSERT INTO EVEN_TYPE (GED_CODE, EVEN_CAT_ID, EVEN_TYPE_NAME, SYSTEM, IS_SHOW, ET_COUNT, "
                           "MODIFY_DATE) VALUES (?, ?, ?, 1, 0, ?, now())"),
            {{{}, code.isNull() ? QString(QLatin1String("")) : code}, {{}, category}, {{}, name}, {{}, count}});
    const qint64 type = db.lastInsertId();
    db.exec(QStringLiteral("INSERT INTO EVEN_TYPE_HIST (EVEN_TYPE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"),
            {{{}, type}});
    const QString roles = QStringLiteral(
        "INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, IS_MAIN, STATUS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QString participant = QStringLiteral("Участник");
    const QString witness = QStringLiteral("Свидетель");
    db.exec(roles, {{{}, type}, {{}, participant}, {{}, participant}, {{}, 1}, {{}, 1}, {{}, 1}, {{}, 1}});
    db.exec(roles, {{{}, type}, {{}, witness}, {{}, witness}, {{}, 1000}, {{}, 1}, {{}, 0}, {{}, 0}});

    struct Field {
        const char* type;
        QString name;
        QVariant ged;
        int sortNo;
        QVariant dict;
    };
    const QString battle = QStringLiteral("Сражение");
    std::vector<Field> fields;
    switch (kind) {
    case 1: fields = {{"DICT", battle, QStringLiteral("BATTLE"), 3, 3}}; break;
    case 2: fields = {{"DICT", uiText(sChurch), QStringLiteral("CHURCH_OT"), 3, 8}}; break;
    case 3:
        fields = {{"TEXT", QStringLiteral("Справка, извещение"), QVariant(), 4, QVariant()},
                  {"DICT", battle, QVariant(), 3, 3}};
        break;
    case 4: fields = {{"DICT", battle, QVariant(), 3, 3}}; break;
    case 5:
        fields = {{"DICT", battle, QVariant(), 3, 3},
                  {"MEMO", QStringLiteral("Описание подвига"), QVariant(), 4, QVariant()}};
        break;
    case 6: fields = {{"TEXT", QStringLiteral("Воинская часть"), QVariant(), 3, QVariant()}}; break;
    case 7:
        fields = {{"TEXT", QStringLiteral("Причина"), QVariant(), 3, QVariant()},
                  {"TEXT", QStringLiteral("Срок"), QVariant(), 4, QVariant()}};
        break;
    case 8:
        fields = {{"TEXT", QStringLiteral("Документ"), QVariant(), 3, QVariant()},
                  {"DICT", QStringLiteral("Организация"), QStringLiteral("CERTSCHOOL"), 4, 5}};
        break;
    case 9: fields = {{"DICT", battle, QVariant(), 3, 3}}; break;
    default: break;
    }
    for (const Field& f : fields)
        insertField(db, static_cast<int>(type), QString::fromLatin1(f.type), f.name, f.ged, f.sortNo, f.dict);
    return static_cast<int>(type);
}

void addLaterColumns(Connection& db)
{
    // The GEDCOM lines the import keeps for the export: projects of the
    // current version made before this table was added lack it.
    if (!db.tableExists(QStringLiteral("GEDCOM_LINES"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("CREATE TABLE GEDCOM_LINES (GEDCOM_LINES_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "REC_KIND TEXT NOT NULL, REC_ID INTEGER NOT NULL, HOLDER TEXT NOT NULL DEFAULT '', "
                               "ORD INTEGER NOT NULL, LINES TEXT NOT NULL)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_GEDCOM_LINES_REC_ID ON GEDCOM_LINES (REC_ID, REC_KIND)"));
        tr.commit();
    }
    // What is kept beside the lines in tables of their own (a child's tie
    // lines, records kept whole, documents without their file, a NOTE
    // record's name and pointers): an earlier layout marked them inside
    // GEDCOM_LINES, and they move out on the first open.
    splitGedcomLines(db);
    // The names the import keeps as the file wrote them: the same.
    if (!db.tableExists(QStringLiteral("GEDCOM_NAMES"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("CREATE TABLE GEDCOM_NAMES (GEDCOM_NAMES_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "PERS_ID INTEGER NOT NULL, PERS_NAME_ID INTEGER, FIELDS TEXT NOT NULL, LINES TEXT NOT NULL)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_GEDCOM_NAMES_PERS_ID ON GEDCOM_NAMES (PERS_ID)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_GEDCOM_NAMES_PERS_NAME_ID ON GEDCOM_NAMES (PERS_NAME_ID)"));
        tr.commit();
    }
    // The events' own words as the file wrote them: the same.
    if (!db.tableExists(QStringLiteral("GEDCOM_EVENTS"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("CREATE TABLE GEDCOM_EVENTS (GEDCOM_EVENTS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "PERS_EVEN_ID INTEGER NOT NULL, FIELDS TEXT NOT NULL, LINES TEXT NOT NULL)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_GEDCOM_EVENTS_PERS_EVEN_ID ON GEDCOM_EVENTS (PERS_EVEN_ID)"));
        tr.commit();
    }
    // The facts a file wrote inside another line: the same.
    if (!db.tableExists(QStringLiteral("GEDCOM_FACTS"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("CREATE TABLE GEDCOM_FACTS (GEDCOM_FACTS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "PERS_FACT_ID INTEGER NOT NULL, FIELDS TEXT NOT NULL, LINES TEXT NOT NULL)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_GEDCOM_FACTS_PERS_FACT_ID ON GEDCOM_FACTS (PERS_FACT_ID)"));
        tr.commit();
    }
    // The notes' own markup as the file wrote them: the same.
    if (!db.tableExists(QStringLiteral("GEDCOM_TEXTS"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("CREATE TABLE GEDCOM_TEXTS (GEDCOM_TEXTS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "DIGEST TEXT NOT NULL, TEXT TEXT NOT NULL)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_GEDCOM_TEXTS_DIGEST ON GEDCOM_TEXTS (DIGEST)"));
        tr.commit();
    }
    // Whose notes a form is of: rows made before held no record, and stay
    // the form of their text wherever it stands.
    if (!db.columnExists(QStringLiteral("GEDCOM_TEXTS"), QStringLiteral("REC_KIND"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("ALTER TABLE GEDCOM_TEXTS ADD COLUMN REC_KIND TEXT NOT NULL DEFAULT ''"));
        db.exec(QStringLiteral("ALTER TABLE GEDCOM_TEXTS ADD COLUMN REC_ID INTEGER"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_GEDCOM_TEXTS_REC_ID ON GEDCOM_TEXTS (REC_ID, REC_KIND)"));
        tr.commit();
    }
    // Which holder inside the record a form is of: rows made before stand
    // for all the record's notes of their text, as they did.
    if (!db.columnExists(QStringLiteral("GEDCOM_TEXTS"), QStringLiteral("HOLDER"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("ALTER TABLE GEDCOM_TEXTS ADD COLUMN HOLDER TEXT NOT NULL DEFAULT ''"));
        tr.commit();
    }
    // Which citations of a person are of its main name: projects of the
    // current version made before this column was added lack it.
    if (!db.tableExists(QStringLiteral("PERS_SOUR")) || db.columnExists(QStringLiteral("PERS_SOUR"), QStringLiteral("NAME_CITED")))
        return;
    db::Transaction tr(db);
    addColumn(db, QStringLiteral("PERS_SOUR"), QStringLiteral("NAME_CITED"), QStringLiteral("INTEGER"));
    tr.commit();
}

// What phones hold of the project's texts, and the conflicts of their
// exchanges: earlier builds made the table at
// the first send to a phone, outside the schema and in another layout, which
// is made again (the next receive from a phone then reads its texts against
// the desktop's).
void addLaterTables(Connection& db)
{
    // The conflicts of phone exchanges waiting for the user's choice.
    if (!db.tableExists(QStringLiteral("MOBILE_CONFLICT"))) {
        db::Transaction tr(db);
        db.exec(QStringLiteral("CREATE TABLE MOBILE_CONFLICT (\n  CONFLICT_ID INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                               "  CLIENT_NO TEXT NOT NULL,\n  REC_KIND INTEGER NOT NULL,\n  REC_ID INTEGER NOT NULL,\n"
                               "  FIELD INTEGER NOT NULL,\n  CONFLICT_CASE INTEGER NOT NULL,\n  DESKTOP_VALUE TEXT,\n"
                               "  PHONE_VALUE TEXT,\n  PHONE_DATA TEXT,\n  LEFT_DIGEST TEXT,\n  CREATE_DATE TEXT,\n"
                               "  UNIQUE (CLIENT_NO, REC_KIND, REC_ID, FIELD)\n)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_MOBILE_CONFLICT_REC ON MOBILE_CONFLICT (REC_ID, REC_KIND)"));
        tr.commit();
    }
    const QString table = QStringLiteral("MOBILE_HELD");
    if (db.tableExists(table) && db.columnExists(table, QStringLiteral("DIGESTS")))
        return;
    db::Transaction tr(db);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS MOBILE_HELD"));
    db.exec(QStringLiteral("CREATE TABLE MOBILE_HELD (\n  CLIENT_NO TEXT NOT NULL,\n  REC_KIND INTEGER NOT NULL,\n"
                           "  REC_ID INTEGER NOT NULL,\n  CONFIRMED INTEGER,\n  DIGESTS TEXT,\n  NOTE TEXT,\n"
                           "  PRIMARY KEY (CLIENT_NO, REC_KIND, REC_ID)\n)"));
    tr.commit();
}

void upgradeProject(Connection& db, const ProjectUpgradeOptions& options)
{
    const TemplateSource source{options.master, options.templateDir};
    struct Step {
        int version;
        std::function<void(Connection&)> run;
    };
    const std::vector<Step> steps = {
        {181031, step181031},
        {181032, step181032},
        {181033, step181033},
        {181034, step181034},
        {181035, step181035},
        {181036, step181036},
        {181037, step181037},
        {181038, [&](Connection& c) { step181038(c, source); }},
        {181039, [&](Connection& c) { step181039(c, source); }},
        {181040, step181040},
        {181041, step181041},
    };
    const int version = readSchemaVersion(db);
    bool ran = false;
    for (const Step& step : steps) {
        if (version >= step.version)
            continue;
        db::Transaction tr(db);
        try {
            step.run(db);
            writeSchemaVersion(db, step.version);
            tr.commit();
        } catch (const std::exception& e) {
            tr.rollback();
            const QString why = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).message()
                                                                : QString::fromUtf8(e.what());
            throw Error(QStringLiteral("Project upgrade step %1 failed: %2").arg(step.version).arg(why));
        }
        ran = true;
    }
    addLaterColumns(db);
    addLaterTables(db);
    // A project of the current version still lacks the indexes a later build
    // of the program added: they are created when any is missing, so large
    // projects made earlier get the lookups the program now relies on.
    const QString script = readIndexScript();
    if (ran || missingIndexes(db, script)) {
        db::Transaction tr(db);
        db.exec(script);
        tr.commit();
    }
}

void UpdateDBStructure(Connection& project)
{
    ProjectUpgradeOptions options;
    options.master = dmMain && dmMain->ADOConnectionM.isOpen() ? &dmMain->ADOConnectionM : nullptr;
    options.templateDir = programDir();
    upgradeProject(project, options);
}

} // namespace kl
