// The rows the upgrade copies from the language template into the new
// reference books, and the conversion of free-text field values into
// references to those books.
#include "common/strings/UIStrings.h"
#include "database/schema/ProjectUpgradeSteps.h"
#include "platform/core/Error.h"
#include "platform/db/Statement.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <memory>

namespace kl::upgrade {

using db::Connection;

namespace {

// The language template of `language`, opened read-only; nullptr when the
// master has no such language or the file is missing.
std::unique_ptr<Connection> openTemplate(const TemplateSource& source, int language)
{
    if (!source.master || !source.master->isOpen())
        return nullptr;
    const QVariant file = source.master->scalar(QStringLiteral("SELECT FILE_DB FROM LANG WHERE LANG_ID = ?"),
                                                {{{}, language}});
    const QString name = file.toString().trimmed();
    // A plain file name beside the program; nothing else is opened.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1String("..")))
        return nullptr;
    QString dir = source.templateDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString path = dir + name;
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto tpl = std::make_unique<Connection>();
    tpl->open(path, Connection::Mode::ReadOnly);
    return tpl;
}

QStringList split(const char* columns)
{
    return QString::fromLatin1(columns).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Copies the listed columns (the key included, so that references between the
// copied rows hold) of the template rows that `where` selects, in key order.
void copyRows(Connection& tpl, Connection& project, const QString& table, const QStringList& columns,
              const QString& where = {})
{
    const QString list = columns.join(QStringLiteral(", "));
    db::Statement read(tpl, QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY rowid")
                                .arg(list, table, where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where));
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    db::Statement write(project, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, list, marks.join(QStringLiteral(", "))));
    while (read.step()) {
        write.reset();
        for (int i = 0; i < columns.size(); ++i)
            write.bind(i + 1, read.value(i));
        write.execute();
    }
}

QVariant lookupType(Connection& project, const QString& code)
{
    return project.scalar(QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE WHERE GED_CODE = ? ORDER BY EVEN_TYPE_ID"),
                          {{{}, code}});
}

void copyTabTypes(Connection& tpl, Connection& project)
{
    // The template's keys of the program's own types, moved to the project's keys.
    QHash<qint64, qint64> moved;
    const std::pair<int, const char*> own[] = {{107, "TRAINING"}, {106, "FEAT"}, {105, "WOUND"}, {104, "MISSING"}, {102, "BATTLE"}};
    for (const auto& [key, code] : own) {
        const QVariant found = lookupType(project, QString::fromLatin1(code));
        if (found.isValid() && !found.isNull())
            moved.insert(key, found.toLongLong());
    }
    // Types the copy does not map: the funeral service, academic leave,
    // certificate and captivity (the last one the next step places itself).
    const QSet<qint64> skipped = {103, 108, 109, 110};
    QSet<qint64> existing;
    {
        db::Statement st(project, QStringLiteral("SELECT EVEN_TYPE_ID FROM EVEN_TYPE"));
        while (st.step())
            existing.insert(st.int64(0));
    }
    db::Statement read(tpl, QStringLiteral("SELECT TAB_ID, EVEN_TYPE_ID, SORT_NO FROM TAB_EVEN_TYPE ORDER BY TAB_EVEN_TYPE_ID"));
    db::Statement write(project, QStringLiteral("INSERT INTO TAB_EVEN_TYPE (TAB_ID, EVEN_TYPE_ID, SORT_NO) VALUES (?, ?, ?)"));
    while (read.step()) {
        const qint64 type = read.int64(1);
        if (skipped.contains(type))
            continue;
        const qint64 target = moved.value(type, type);
        if (!existing.contains(target))
            continue;
        write.reset();
        write.bind(1, read.value(0));
        write.bind(2, target);
        write.bind(3, read.value(2));
        write.execute();
    }
}

void copyPunishments(Connection& tpl, Connection& project)
{
    project.exec(QStringLiteral("INSERT INTO EVEN_CAT (PARENT_ID, EVEN_CAT_NAME) VALUES (1, ?)"),
                 {{{}, GetUIString(sPunishments)}});
    const qint64 parent = project.lastInsertId();
    QHash<qint64, qint64> categories;
    {
        db::Statement read(tpl, QStringLiteral("SELECT EVEN_CAT_ID, EVEN_CAT_NAME FROM EVEN_CAT WHERE EVEN_CAT_ID > 15 "
                                               "ORDER BY EVEN_CAT_ID"));
        db::Statement write(project, QStringLiteral("INSERT INTO EVEN_CAT (PARENT_ID, EVEN_CAT_NAME) VALUES (?, ?)"));
        while (read.step()) {
            write.reset();
            write.bind(1, parent);
            write.bind(2, read.value(1));
            write.execute();
            categories.insert(read.int64(0), project.lastInsertId());
        }
    }
    db::Statement types(tpl, QStringLiteral("SELECT EVEN_TYPE_ID, EVEN_CAT_ID, EVEN_TYPE_NAME, NOTES, ET_COUNT FROM EVEN_TYPE "
                                            "WHERE EVEN_TYPE_ID > 110 ORDER BY EVEN_TYPE_ID"));
    db::Statement addType(project, QStringLiteral(
        "INSERT INTO EVEN_TYPE (EVEN_CAT_ID, EVEN_TYPE_NAME, NOTES, SYSTEM, IS_SHOW, ET_COUNT, MODIFY_DATE) "
        "VALUES (?, ?, ?, 1, 0, ?, now())"));
    db::Statement roles(tpl, QStringLiteral("SELECT MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, IS_MAIN, STATUS "
                                            "FROM EVEN_TYPE_MEM WHERE EVEN_TYPE_ID = ? ORDER BY EVEN_TYPE_MEM_ID"));
    db::Statement addRole(project, QStringLiteral(
        "INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, IS_SYSTEM, IS_MAIN, STATUS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    while (types.step()) {
        const qint64 templateCategory = types.int64(1);
        addType.reset();
        addType.bind(1, categories.value(templateCategory, templateCategory));
        addType.bind(2, types.value(2));
        addType.bind(3, types.value(3));
        addType.bind(4, types.value(4));
        addType.execute();
        const qint64 type = project.lastInsertId();
        roles.reset();
        roles.bind(1, types.int64(0));
        while (roles.step()) {
            addRole.reset();
            addRole.bind(1, type);
            addRole.bind(2, roles.value(0));
            addRole.bind(3, roles.value(1));
            addRole.bind(4, roles.value(2));
            addRole.bind(5, roles.int64(3) != 0 ? 1 : 0);
            addRole.bind(6, roles.int64(4) != 0 ? 1 : 0);
            addRole.bind(7, roles.value(5));
            addRole.execute();
        }
    }
}

const char* const kDictValColumns = "DICT_TYPE,DICT_ID,DICT_VALUE,IMAGE_INDEX,SORT_NO";

} // namespace

void copyTemplateBooks181038(Connection& project, const TemplateSource& source, int language)
{
    const auto tpl = openTemplate(source, language);
    if (!tpl)
        return;
    copyRows(*tpl, project, QStringLiteral("DICTS"), split("DICT_ID,DICT_NAME,DICT_TABLE,NOTES"));
    copyRows(*tpl, project, QStringLiteral("TABS"), split("TAB_ID,TAB_NAME,TAB_HINT,SORT_NO,IMAGE_INDEX"));
    copyTabTypes(*tpl, project);
    copyRows(*tpl, project, QStringLiteral("REWARD"),
             split("REWARD_ID,KIND_ID,COUNTRY_ID,TYPE_ID,REWARD_NAME,FOUNDED_DATE,FOUNDED_BY,START_DATE,END_DATE,"
                   "WHO_AWARD,REASON,QTY,STATUS,FOTO_REWARD,FOTO_PLANK,MOTTO,NUMBER_DEGREES,NOTES"));
    copyRows(*tpl, project, QStringLiteral("COUNTRY"), split("COUNTRY_ID,COUNTRY_NAME,NOTES,IMAGE_FOTO"));
    copyRows(*tpl, project, QStringLiteral("BATTLE"),
             split("BATTLE_ID,PARENT_ID,BATTLE_NAME,START_DATE,END_DATE,TYPE_ID,URL,NOTES,IMAGE_FOTO"));
    copyRows(*tpl, project, QStringLiteral("CEMETERY"),
             split("CEMETERY_ID,KIND_ID,TYPE_ID,CEMETERY_NAME,CITY_NAME,PLACE_ID,OPEN_YEAR,SQUARE,IS_COLUMB,NOTES,IMAGE_FOTO"));
    copyRows(*tpl, project, QStringLiteral("ORG"),
             split("ORG_ID,ORG_NAME,LONG_NAME,TYPE_ID,COUNTRY_ID,YEAR_START,NOTES,IMAGE_FOTO"));
    copyRows(*tpl, project, QStringLiteral("DICT_VAL"), split(kDictValColumns));
}

void copyTemplateBooks181039(Connection& project, const TemplateSource& source, int language)
{
    const auto tpl = openTemplate(source, language);
    if (!tpl)
        return;
    if (project.scalar(QStringLiteral("SELECT COUNT(*) FROM DICTS")).toInt() == 9)
        copyRows(*tpl, project, QStringLiteral("DICTS"), split("DICT_ID,DICT_NAME,DICT_TABLE,NOTES"),
                 QStringLiteral("DICT_ID > 9"));
    copyRows(*tpl, project, QStringLiteral("MILI_RANK"),
             split("MILI_RANK_ID,CATEGORY_ID,COUNTRY_ID,TYPE_ID,MILI_RANK_NAME,NOTES,STRAP_FOTO"));
    copyRows(*tpl, project, QStringLiteral("CHURCH_RANK"),
             split("CHURCH_RANK_ID,LEVEL_ID,TYPE_ID,RANK_NAME,APPEAL_OFF,APPEAL_PERS,NOTES"));
    if (project.scalar(QStringLiteral("SELECT MAX(DICT_TYPE) FROM DICT_VAL")).toInt() == 17)
        copyRows(*tpl, project, QStringLiteral("DICT_VAL"), split(kDictValColumns), QStringLiteral("DICT_TYPE > 17"));
    copyRows(*tpl, project, QStringLiteral("DOC_KIND"), split("DOC_KIND_ID,DOC_KIND_NAME,DOC_KIND_HINT,IMAGE_INDEX,SORT_NO"));
    copyPunishments(*tpl, project);
}

namespace {

enum class NewRow { Reward, Cemetery, NameOnly, RankType1 };

struct Conversion {
    int step;
    int eventType;
    int field;
    const char* table;
    const char* key;
    const char* name;
    NewRow insert;
};

const Conversion kConversions[] = {
    {181038, 13, 34, "REWARD", "REWARD_ID", "REWARD_NAME", NewRow::Reward},
    {181038, 39, 83, "REWARD", "REWARD_ID", "REWARD_NAME", NewRow::Reward},
    {181038, 58, 212, "CEMETERY", "CEMETERY_ID", "CEMETERY_NAME", NewRow::Cemetery},
    {181038, 11, 31, "DESEASE", "DESEASE_ID", "DESEASE_NAME", NewRow::NameOnly},
    {181038, 46, 90, "SPECIALITY", "SPECIALITY_ID", "SPECIALITY_NAME", NewRow::NameOnly},
    {181039, 54, 111, "MILI_RANK", "MILI_RANK_ID", "MILI_RANK_NAME", NewRow::RankType1},
    {181039, 68, 136, "MILI_RANK", "MILI_RANK_ID", "MILI_RANK_NAME", NewRow::NameOnly},
    {181039, 57, 118, "CHURCH_RANK", "CHURCH_RANK_ID", "RANK_NAME", NewRow::RankType1},
};

// The book's rows by their upper-cased stored name, the first row of a name
// winning: the answer of a case-insensitive "name = trimmed value" query.
QHash<QString, qint64> bookIndex(Connection& project, const Conversion& c)
{
    QHash<QString, qint64> index;
    db::Statement st(project, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                                  .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.name), QString::fromLatin1(c.table)));
    while (st.step()) {
        if (st.isNull(1))
            continue;
        const QString key = st.text(1).toUpper();
        if (!index.contains(key))
            index.insert(key, st.int64(0));
    }
    return index;
}

void convertOne(Connection& project, const Conversion& c)
{
    std::vector<std::pair<qint64, QVariant>> values;
    {
        db::Statement st(project, QStringLiteral(
            "SELECT PEV.PERS_EVEN_VAL_ID, PEV.VALUE_TEXT FROM PERS_EVEN AS PE INNER JOIN PERS_EVEN_VALUE AS PEV "
            "ON PE.PERS_EVEN_ID = PEV.PERS_EVEN_ID WHERE PE.EVEN_TYPE_ID = ? AND PEV.EVEN_TYPE_FIELD_ID = ? "
            "ORDER BY PEV.PERS_EVEN_VAL_ID"));
        st.bind(1, c.eventType);
        st.bind(2, c.field);
        while (st.step())
            values.emplace_back(st.int64(0), st.value(1));
    }
    if (values.empty())
        return;
    QHash<QString, qint64> index = bookIndex(project, c);
    const QString table = QString::fromLatin1(c.table);
    const QString name = QString::fromLatin1(c.name);
    QString insertSql;
    switch (c.insert) {
    case NewRow::Reward:
        insertSql = QStringLiteral("INSERT INTO REWARD (KIND_ID, TYPE_ID, REWARD_NAME, STATUS) VALUES (?, 0, ?, 0)");
        break;
    case NewRow::Cemetery:
        insertSql = QStringLiteral("INSERT INTO CEMETERY (KIND_ID, TYPE_ID, CEMETERY_NAME) VALUES (0, 0, ?)");
        break;
    case NewRow::NameOnly: insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, name); break;
    case NewRow::RankType1: insertSql = QStringLiteral("INSERT INTO %1 (TYPE_ID, %2) VALUES (1, ?)").arg(table, name); break;
    }
    db::Statement insert(project, insertSql);
    db::Statement setRef(project, QStringLiteral(
        "UPDATE PERS_EVEN_VALUE SET VALUE_NUMBER = ?, VALUE_TEXT = NULL WHERE PERS_EVEN_VAL_ID = ?"));
    db::Statement setBlank(project, QStringLiteral(
        "UPDATE PERS_EVEN_VALUE SET VALUE_NUMBER = NULL, VALUE_TEXT = NULL WHERE PERS_EVEN_VAL_ID = ?"));
    for (const auto& [id, value] : values) {
        const QString stored = value.toString();
        const QString trimmed = stored.trimmed();
        if (trimmed.isEmpty()) {
            setBlank.reset();
            setBlank.bind(1, id);
            setBlank.execute();
            continue;
        }
        qint64 ref = index.value(trimmed.toUpper(), 0);
        if (ref == 0) {
            insert.reset();
            if (c.insert == NewRow::Reward) {
                const QString upper = stored.toUpper();
                const int kind = upper.contains(QStringLiteral("ОРДЕН")) ? 1 : upper.contains(QStringLiteral("МЕДАЛ")) ? 3 : 1;
                insert.bind(1, kind);
                insert.bind(2, stored);
            } else {
                insert.bind(1, stored);
            }
            insert.execute();
            ref = project.lastInsertId();
            const QString key = stored.toUpper();
            if (!index.contains(key))
                index.insert(key, ref);
        }
        setRef.reset();
        setRef.bind(1, ref);
        setRef.bind(2, id);
        setRef.execute();
    }
}

} // namespace

void convertFieldValues(Connection& project, int step)
{
    for (const Conversion& c : kConversions)
        if (c.step == step)
            convertOne(project, c);
}

} // namespace kl::upgrade
