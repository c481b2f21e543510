/*
 * Builds project databases in the state that earlier schema versions left them, as input for
 * upgrade tests. For an old schema it creates the current one, takes away what later steps added
 * and then inserts settings and vocabulary rows. For the two recent versions it copies the current
 * template and runs a fixture script that puts older rows back. Both ways return the path of a
 * file whose connection is already closed, and an unreadable script throws Error.
 */
#include "OldProject.h"

#include "platform/core/Error.h"
#include "support/ProjectFixture.h"
#include "platform/db/Connection.h"
#include "support/ProjectFixture.h"

#include <QDir>
#include <QFile>

namespace kl::test {

namespace {

// One thing that an upgrade step brought, undone by dropping it. A schema change missing from the
// table would stay in the old project, and the upgrade would then meet it already there.
struct Added {
    // The version that the step leads to. A project of that version already has the addition, so
    // only entries with a higher step are removed.
    int step;
    const char* table;
    const char* column; // nullptr: the whole table
};

// What each upgrade step adds, so that an old project is the current schema without it.
const Added kAdded[] = {
    {181032, "DRAG_SESSION", "CANVAS_W"}, {181032, "DRAG_SESSION", "CANVAS_H"},
    {181033, "TREE_INFO", nullptr},      {181033, "TREE_BACK_INFO", nullptr},
    {181033, "PERS", "LIFE_TIME"},       {181033, "PERS", "LIFE_TIME_TYPE"},
    {181033, "PLACE", "IMAGE_FOTO"},     {181033, "FAM", "IMAGE_FOTO"},
    {181033, "PERS_EVEN", "IMAGE_FOTO"}, {181033, "SOUR", "IMAGE_FOTO"},
    {181033, "REPO", "IMAGE_FOTO"},      {181034, "PERS_EVEN", "SORT_NO"},
    {181035, "FAV_PERS", "SORT_NO"},     {181035, "FAV_FAM", "SORT_NO"},
    {181036, "ALBUM", "SORT_NO"},        {181036, "REPO", "PHONE1_NOTE"},
    {181036, "REPO", "PHONE2_NOTE"},     {181036, "REPO", "PHONE3_NOTE"},
    {181036, "REPO", "EMAIL"},           {181036, "REPO", "WEB1"},
    {181036, "REPO", "WEB1_NOTE"},       {181036, "REPO", "WEB2"},
    {181036, "REPO", "WEB2_NOTE"},       {181037, "EVEN_SORT", nullptr},
    {181037, "TEMPL", "ACTION_FN"},      {181038, "EVEN_TYPE_FIELD", "DICT_ID"},
    {181038, "TABS", nullptr},           {181038, "TAB_EVEN_TYPE", nullptr},
    {181038, "DICTS", nullptr},          {181038, "REWARD", nullptr},
    {181038, "DESEASE", nullptr},        {181038, "BATTLE", nullptr},
    {181038, "BATTLE_DOC", nullptr},     {181038, "CEMETERY", nullptr},
    {181038, "SCHOOL", nullptr},         {181038, "SPECIALITY", nullptr},
    {181038, "COUNTRY", nullptr},        {181038, "CHURCH", nullptr},
    {181038, "ORG", nullptr},            {181038, "DICT_VAL", nullptr},
    {181038, "PLACE_DOC", nullptr},      {181039, "PERS_DOC", "DOC_KIND_ID"},
    {181039, "MILI_RANK", nullptr},      {181039, "CHURCH_RANK", nullptr},
    {181039, "DOC_KIND", nullptr},
};

} // namespace

// Runs the whole file in a single exec call, so a script may hold many statements. It is read as
// UTF-8 and never split here.
void runResourceScript(db::Connection& db, const QString& name)
{
    QFile f(resourcesDir() + QStringLiteral("/db/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1").arg(f.fileName()));
    db.exec(QString::fromUtf8(f.readAll()));
}

namespace {

// A copy of the current template of `lang` with a fixture script applied.
QString templateWithScript(const QString& folder, const QString& lang, const QString& fileName, const QString& script)
{
    // The project is made first and altered afterwards: the script only rewrites rows of a
    // complete, current project.
    const QString path = makeProject(folder, lang, fileName);
    QFile f(test::fixturesDir() + QLatin1Char('/') + script);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1").arg(f.fileName()));
    // Local on purpose: the connection ends with the function, and the caller can open the
    // returned path on its own.
    db::Connection db;
    db.open(path);
    db.exec(QString::fromUtf8(f.readAll()));
    return path;
}

} // namespace

// Each language has its own script, for example template181039_ru.sql, because the rows put back
// contain text in that language.
QString makeProject181039(const QString& folder, const QString& lang)
{
    return templateWithScript(folder, lang, QStringLiteral("project181039.kldb"), QStringLiteral("template181039_%1.sql").arg(lang));
}

// One script serves both languages. Here lang only chooses the template that is copied.
QString makeProject181040(const QString& folder, const QString& lang)
{
    return templateWithScript(folder, lang, QStringLiteral("project181040.kldb"), QStringLiteral("template181040.sql"));
}

QString makeOldProject(const QString& folder, int version, const QString& lang)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("old_%1.kldb").arg(version));
    // A file left by an earlier call with the same version would already hold the tables, and the
    // schema script would run into them.
    QFile::remove(path);
    db::Connection db;
    db.open(path, db::Connection::Mode::Create);
    runResourceScript(db, QStringLiteral("project_schema.sql"));
    // Goes from the newest addition to the oldest, the reverse of upgrading. The cast to int
    // matters: an unsigned index could never fall below zero, and the loop would not end.
    for (int i = static_cast<int>(std::size(kAdded)) - 1; i >= 0; --i) {
        const Added& a = kAdded[i];
        // With version 181037 the entries of 181038 and 181039 are dropped, while EVEN_SORT from
        // 181037 stays. With 180100 every entry goes.
        if (a.step <= version)
            continue;
        // SQL parameters cannot stand for table or column names, so the names are put into the
        // statement text. They come only from the constant table above.
        if (a.column)
            db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QString::fromLatin1(a.table), QString::fromLatin1(a.column)));
        else
            db.exec(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(a.table)));
    }
    db.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('NAME', 'Old'), ('NOTES', '')"));
    // Tests for null, not for empty: an empty but non-null string still writes a LANG row, so a
    // missing value and a blank one can be told apart.
    if (!lang.isNull())
        db.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('LANG', ?)"), {{{}, lang}});
    // Version 180100 gets no row at all, so the upgrade has to cope with a project that does not
    // state its version.
    if (version > 180100)
        db.exec(QStringLiteral("INSERT INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('VERSION', ?)"),
                {{{}, QString::number(version)}});
    // Runs after the drops and names only columns that no entry of kAdded removes, so the same
    // text works for every version. Keep to that when adding rows. The ids are written out because
    // rows refer to each other: field 212 belongs to event type 58, which lies in category 1.
    db.exec(QStringLiteral(
        "INSERT INTO EVEN_CAT (EVEN_CAT_ID, PARENT_ID, EVEN_CAT_NAME) VALUES (1, 0, 'События'), (4, 1, 'Религиозные'), "
        "(9, 1, 'Образование'), (10, 1, 'Военные');"
        "INSERT INTO EVEN_TYPE (EVEN_TYPE_ID, GED_CODE, EVEN_CAT_ID, EVEN_TYPE_NAME, IS_SHOW, SYSTEM, ET_COUNT) VALUES "
        "(11, '', 1, 'Болезнь', 1, 1, 1000), (13, '', 10, 'Военная награда', 1, 1, 1000), "
        "(19, '', 10, 'Звание', 1, 1, 1000), (32, 'BAPM', 4, 'Крещение', 1, 1, 1), (35, 'FCOM', 4, 'Причастие', 1, 1, 1), "
        "(39, '', 1, 'Награда', 1, 1, 1000), (46, 'EDUC', 9, 'Образование', 1, 1, 1000), "
        "(50, 'CONF', 4, 'Миропомазание', 1, 1, 1), (54, '', 10, 'Увольнение', 1, 1, 1000), "
        "(57, 'ORDN', 4, 'Сан', 1, 1, 1000), (58, 'BURI', 1, 'Похороны', 1, 1, 1), (59, '', 1, 'Лечение', 1, 1, 1000), "
        "(67, 'BIRT', 1, 'Рождение', 1, 1, 1), (68, '', 10, 'Военная служба', 1, 1, 1000), "
        "(69, 'DEAT', 1, 'Смерть', 1, 1, 1), (79, '', 1, 'Членство', 1, 1, 1000), (93, '', 9, 'Поступление', 1, 1, 1000), "
        "(94, 'OCCU', 1, 'Работа', 1, 1, 1000), (100, '', 4, 'Служение', 1, 1, 1000);"
        "INSERT INTO EVEN_TYPE_FIELD (EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, FIELD_TYPE, FIELD_NAME, GED_CODE, SORT_NO) VALUES "
        "(31, 11, 'TEXT', 'Болезнь', NULL, 1), (34, 13, 'TEXT', 'Награда', NULL, 1), (83, 39, 'TEXT', 'Награда', NULL, 1), "
        "(90, 46, 'TEXT', 'Специальность', NULL, 1), (91, 46, 'TEXT', 'Форма', NULL, 2), "
        "(111, 54, 'TEXT', 'Звание', NULL, 1), (118, 57, 'TEXT', 'Сан', NULL, 1), (136, 68, 'TEXT', 'Звание', NULL, 1), "
        "(147, 79, 'TEXT', 'Организация', NULL, 1), (154, 93, 'TEXT', 'Заведение', NULL, 1), "
        "(155, 93, 'TEXT', 'Специальность', NULL, 2), (186, 94, 'TEXT', 'Должность', NULL, 1), "
        "(209, 94, 'TEXT', 'Причина', NULL, 2), (211, 59, 'TEXT', 'Диагноз', NULL, 1), "
        "(212, 58, 'TEXT', 'Кладбище', 'CEMET', 1), (215, 100, 'TEXT', 'Храм', NULL, 1);"
        "INSERT INTO PLACE_TYPE (PLACE_TYPE_ID, TYPE_NAME, TYPE_NAME_EN) VALUES (1, 'Не определено', NULL), "
        "(2, 'locality', 'locality'), (3, 'premise', 'premise');"
        "INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (1, -1, 1, 'Все', 'Все');"
        "INSERT INTO TEMPL (TEMPL_ID, TEMPL_NAME, SEX_M, SEX_F, SEX_N) VALUES (1, 'М', 1, 0, 0), (2, 'Ж', 0, 1, 0), "
        "(3, 'Н', 0, 0, 1);"));
    return path;
}

} // namespace kl::test
