#include "database/schema/MasterUpgrade.h"

#include "database/TdmMain.h"
#include "database/schema/JetTypes.h"
#include "database/schema/ProjectUpgrade.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

namespace kl {

using db::Connection;

namespace {

void addColumns(Connection& db, const QString& table, std::initializer_list<std::pair<const char*, const char*>> columns)
{
    for (const auto& [name, type] : columns)
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, jetColumn(QString::fromLatin1(name), QString::fromLatin1(type))));
}

void step180108(Connection& db)
{
    db.exec(QStringLiteral("UPDATE TEMPL SET CARD_FONT_SIZE = 9 WHERE IS_MAIN <> 0"));
    db.exec(QStringLiteral("UPDATE CATEGORY SET CAT_NAME = ?, CAT_NAME_EN = ? WHERE CAT_ID = 6"),
            {{{}, QStringLiteral("Мои шаблоны")}, {{}, QStringLiteral("My templates")}});
    addColumns(db, QStringLiteral("TEMPL"), {{"CARD_FRM1_FORM", "INTEGER"}, {"CARD_FRM1_RADIUS", "INTEGER"}, {"BGR_STYLE", "INTEGER"},
                                             {"LINE1_TYPE_A", "INTEGER"}, {"LINE1_THICK_A", "INTEGER"}, {"LINE1_COLOR_A", "INTEGER"}});
    db.exec(QStringLiteral("UPDATE TEMPL SET CARD_FRM1_FORM = 0, CARD_FRM1_RADIUS = 0, BGR_STYLE = 0, LINE1_TYPE_A = 0, "
                           "LINE1_THICK_A = 2, LINE1_COLOR_A = LINE1_COLOR"));
    addColumns(db, QStringLiteral("TEMPL_C"), {{"BGR_STYLE", "INTEGER"}});
    db.exec(QStringLiteral("UPDATE TEMPL_C SET BGR_STYLE = 0"));
}

void step180109(Connection& db)
{
    addColumns(db, QStringLiteral("TEMPL"), {{"BGR_IMAGE_STYLE", "INTEGER"}, {"CARD_OPACITY", "INTEGER"}});
    db.exec(QStringLiteral("UPDATE TEMPL SET BGR_IMAGE_STYLE = 0 WHERE BGR_TYPE = 3"));
    db.exec(QStringLiteral("UPDATE TEMPL SET CARD_OPACITY = 100"));
    addColumns(db, QStringLiteral("TEMPL_C"), {{"BGR_IMAGE_STYLE", "INTEGER"}});
    db.exec(QStringLiteral("UPDATE TEMPL_C SET BGR_IMAGE_STYLE = 0 WHERE BGR_TYPE = 3"));
    db.exec(QStringLiteral("UPDATE TEMPL SET CARD_WIDTH = 140 WHERE TEMPL_ID IN (76, 77, 78)"));
}

void step180110(Connection& db)
{
    db.exec(QStringLiteral("UPDATE TEMPLR_ITEMS SET SECTIONS = ? WHERE REPORT_CODE = ?"),
            {{{}, QStringLiteral("HEAD_1;NAME_1;EVEN_1;DOCS_1;NOTE_1")}, {{}, QStringLiteral("PLACE")}});
}

void step180111(Connection& db)
{
    addColumns(db, QStringLiteral("TEMPLR_STYLE"), {{"TAG_NAME", "TEXT(50)"}});
    const char* styles[][2] = {
        {"body", "font-family:Verdana, Arial; font-size:10pt;"},
        {"h1", "font-family:Verdana,arial; font-size:12pt"},
        {"h3", "font-family:Verdana,arial; font-size:12pt"},
        {"p", "margin:4"},
        {"table", "font-family:Verdana,arial; font-size:10pt;"},
        {"th", "border:solid windowtext 1pt;background-color:#e6e6e6"},
        {"td", "padding:1 4 1 4;spacing:0 0 0 0"},
        {".st1", "border-collapse:collapse;border:none;mso-border-alt:solid windowtext .5pt"},
        {".st2", "border:solid windowtext 1pt; vertical-align:top"},
    };
    for (int i = 0; i < 9; ++i)
        db.exec(QStringLiteral("UPDATE TEMPLR_STYLE SET ELEM_CSS = ?, TAG_NAME = ? WHERE ELEM_ID = ?"),
                {{{}, QString::fromLatin1(styles[i][1])}, {{}, QString::fromLatin1(styles[i][0])}, {{}, i + 1}});
}

// Writes each stored background of `table` into `folder` and names the file in
// BGR_IMAGE_FILE; remembers the files it wrote so that a failure removes them.
void moveBackgrounds(Connection& db, const QString& table, const QString& prefix, const QString& folder,
                     QStringList& written)
{
    db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, jetColumn(QStringLiteral("BGR_IMAGE_FILE"), QStringLiteral("TEXT(50)"))));
    struct Picture {
        qint64 id;
        QByteArray data;
        QString ext;
    };
    std::vector<Picture> pictures;
    {
        db::Statement st(db, QStringLiteral("SELECT TEMPL_ID, BGR_IMAGE, BGR_IMAGE_EXT FROM %1 WHERE BGR_IMAGE IS NOT NULL "
                                            "ORDER BY TEMPL_ID").arg(table));
        while (st.step())
            pictures.push_back({st.int64(0), st.blob(1), st.text(2)});
    }
    db::Statement name(db, QStringLiteral("UPDATE %1 SET BGR_IMAGE_FILE = ? WHERE TEMPL_ID = ?").arg(table));
    for (const Picture& p : pictures) {
        // The extension comes from the database: it must not lead out of the folder.
        if (p.ext.contains(QLatin1Char('/')) || p.ext.contains(QLatin1Char('\\')) || p.ext.contains(QLatin1String(".."))
            || p.ext.contains(QChar(0)))
            throw Error(QStringLiteral("Template %1 of %2 has an unusable background extension \"%3\"")
                            .arg(p.id).arg(table, p.ext));
        const QString file = QStringLiteral("%1%2_BGR%3").arg(prefix).arg(p.id).arg(p.ext);
        const QString path = QDir(folder).filePath(file);
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(p.data) != p.data.size() || !out.commit())
            throw Error(QStringLiteral("Cannot write the background picture %1: %2").arg(path, out.errorString()));
        written << path;
        name.reset();
        name.bind(1, file);
        name.bind(2, p.id);
        name.execute();
    }
    db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN BGR_IMAGE").arg(table));
    db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN BGR_IMAGE_EXT").arg(table));
}

void step180112(Connection& db, const QString& folder, QStringList& written)
{
    moveBackgrounds(db, QStringLiteral("TEMPL"), QStringLiteral("T_"), folder, written);
    moveBackgrounds(db, QStringLiteral("TEMPL_C"), QStringLiteral("T4_"), folder, written);
    for (const char* code : {"REWARD", "CEMETERY", "CHURCH"})
        db.exec(QStringLiteral("INSERT INTO TEMPLR_ITEMS (TEMPLR_ID, REPORT_CODE, SECTIONS) VALUES (1, ?, ?)"),
                {{{}, QString::fromLatin1(code)}, {{}, QStringLiteral("HEAD_1;EVEN_1;NOTE_1")}});
}

// The background folder, made one level deep when missing; false when that fails.
bool ensureFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists())
        return false;
    return QDir().mkdir(folder);
}

} // namespace

bool upgradeMaster(Connection& db, const QString& bgrFolder)
{
    const int version = readSchemaVersion(db);
    struct Step {
        int version;
        std::function<void(Connection&, QStringList&)> run;
    };
    const std::vector<Step> steps = {
        {180108, [](Connection& c, QStringList&) { step180108(c); }},
        {180109, [](Connection& c, QStringList&) { step180109(c); }},
        {180110, [](Connection& c, QStringList&) { step180110(c); }},
        {180111, [](Connection& c, QStringList&) { step180111(c); }},
        {180112, [&](Connection& c, QStringList& w) { step180112(c, bgrFolder, w); }},
    };
    for (const Step& step : steps) {
        if (version >= step.version)
            continue;
        if (step.version == 180112 && !ensureFolder(bgrFolder))
            return false;
        QStringList written;
        db::Transaction tr(db);
        try {
            step.run(db, written);
            writeSchemaVersion(db, step.version);
            tr.commit();
        } catch (const std::exception& e) {
            tr.rollback();
            for (const QString& f : written)
                QFile::remove(f);
            const QString why = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).message()
                                                                : QString::fromUtf8(e.what());
            throw Error(QStringLiteral("Master upgrade step %1 failed: %2").arg(step.version).arg(why));
        }
    }
    return true;
}

bool UpdateMasterDBStructure()
{
    if (!dmMain)
        throw Error(QStringLiteral("The data module is not created"));
    return upgradeMaster(dmMain->ADOConnectionM, dataDir() + QStringLiteral("BGR"));
}

} // namespace kl
