#include "ImportFixture.h"
#include "support/ProjectFixture.h"

#include "common/strings/UIStrings.h"
#include "database/archive/ProjectArchive.h"
#include "exchange/import/ProjectImport.h"
#include "support/ExchangeFixture.h"
#include "platform/text/Format.h"
#include "platform/zip/ZipArchive.h"

#include <QFileInfo>

namespace kl::test {

namespace {

class ProjectImport : public ImportFixture {
public:
    // A project with a name, notes, language, two persons and two documents.
    QString makeSource(const QString& folder, const QString& lang = QStringLiteral("2"))
    {
        QDir().mkpath(folder);
        const QString file = makeProject(folder, QStringLiteral("en"), QStringLiteral("Fam.kldb"));
        db::Connection c;
        c.open(file);
        const QString set = QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES (?, ?)");
        c.exec(set, {{{}, QStringLiteral("NAME")}, {{}, QStringLiteral("Family")}});
        c.exec(set, {{{}, QStringLiteral("NOTES")}, {{}, QStringLiteral("Our tree")}});
        if (lang.isNull())
            c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'LANG'"));
        else
            c.exec(set, {{{}, QStringLiteral("LANG")}, {{}, lang}});
        c.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME) VALUES ('M', 'A'), ('F', 'B')"));
        c.exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_PATH, FILE_PATH_BACK) VALUES "
                              "(1, 'a.jpg', 'C:\\old\\place\\a.jpg', ''), (1, 'b.jpg', '/elsewhere/b.jpg', '/back/b.jpg')"));
        return file;
    }
    QStringList docPaths(const QString& file)
    {
        db::Connection c;
        c.open(file);
        QStringList out;
        db::Statement st(c, QStringLiteral("SELECT FILE_PATH, FILE_PATH_BACK FROM DOC ORDER BY DOC_ID"));
        while (st.step())
            out << st.text(0) + QLatin1Char('|') + st.text(1);
        return out;
    }
};

} // namespace

TEST_F(ProjectImport, RegistersAProjectWhereItLies)
{
    const QString file = makeSource(dir->file(QStringLiteral("src")));
    const QString docs = dir->file(QStringLiteral("docs"));
    const gedcom::ProjectImportResult r = gedcom::importOtherProject(master, file, docs);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    db::Statement st(master, QStringLiteral("SELECT PROJ_NAME, NOTES, LANG_ID, PERS_COUNT, FILE_NAME, DOC_PATH, IS_EXAMPLE "
                                            "FROM PROJ WHERE PROJ_ID = ?"));
    st.bind(1, r.projectId);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), QStringLiteral("Family"));
    EXPECT_EQ(st.text(1), QStringLiteral("Our tree"));
    EXPECT_EQ(st.int64(2), 2);
    EXPECT_EQ(st.int64(3), 2);
    EXPECT_EQ(st.text(4), file);
    EXPECT_EQ(st.text(5), docs);
    EXPECT_EQ(st.int64(6), 0);
    st.reset();
    EXPECT_EQ(docPaths(file), (QStringList{docs + QStringLiteral("/a.jpg|"),
                                           docs + QStringLiteral("/b.jpg|") + docs + QStringLiteral("/b.jpg")}));
    const int before = projCount();
    const gedcom::ProjectImportResult again =
        gedcom::importOtherProject(master, dir->file(QStringLiteral("src/../src/Fam.kldb")), docs);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, GetUIString(sWarnProj7));
    EXPECT_EQ(projCount(), before);
}

TEST_F(ProjectImport, UnknownLanguagesBecomeTheFirst)
{
    const QString cases[] = {QString(), QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("99")};
    int n = 0;
    for (const QString& lang : cases) {
        const QString file = makeSource(dir->file(QStringLiteral("lang%1").arg(++n)), lang);
        const gedcom::ProjectImportResult r = gedcom::importOtherProject(master, file, dir->file(QStringLiteral("d")));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(master.scalar(QStringLiteral("SELECT LANG_ID FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toInt(), 1)
            << lang.toStdString();
    }
}

TEST_F(ProjectImport, ArchiveIsUnpackedAndRegisteredWithItsFolder)
{
    const QString src = dir->file(QStringLiteral("src"));
    const QString file = makeSource(src);
    QDir().mkpath(src + QStringLiteral("/Fam_files"));
    QFile photo(src + QStringLiteral("/Fam_files/a.jpg"));
    photo.open(QIODevice::WriteOnly);
    photo.write("jpeg");
    photo.close();
    const QString archive = dir->file(QStringLiteral("Fam.zip"));
    zip::createZip(archive, {{QStringLiteral("Fam.kldb"), file}, {QStringLiteral("Fam_files/"), QString()},
                             {QStringLiteral("Fam_files/a.jpg"), photo.fileName()}});
    const QString restore = dir->file(QStringLiteral("restore"));
    QDir().mkpath(restore);
    const gedcom::ProjectImportResult r = gedcom::importProjectArchive(master, archive, restore);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT DOC_PATH FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toString(),
              restore + QStringLiteral("/Fam_files"));
    EXPECT_TRUE(QFileInfo::exists(restore + QStringLiteral("/Fam_files/a.jpg")));
    EXPECT_EQ(docPaths(restore + QStringLiteral("/Fam.kldb")).value(0), restore + QStringLiteral("/Fam_files/a.jpg|"));
    // Again: the database is there already; nothing is overwritten.
    const gedcom::ProjectImportResult again = gedcom::importProjectArchive(master, archive, restore);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.error, GetUIString(sWarnImport2) + QStringLiteral("\r\n") + GetUIString(sWarnImport3));
}

TEST_F(ProjectImport, TheArchiveTheProgramWritesComesBack)
{
    const ExchangeProject p = makeExchangeProject(dir->file(QStringLiteral("fix")));
    const QString archive = dir->file(QStringLiteral("Fam.zip"));
    {
        db::Connection c;
        c.open(p.database);
        writeProjectArchive(c, QStringLiteral("Fam.kldb"), p.documents, archive);
    }
    const QString restore = dir->file(QStringLiteral("restored"));
    QDir().mkpath(restore);
    const gedcom::ProjectImportResult r = gedcom::importProjectArchive(master, archive, restore);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT DOC_PATH FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toString(),
              restore + QStringLiteral("/Fam_files"));
    EXPECT_EQ(master.scalar(QStringLiteral("SELECT PERS_COUNT FROM PROJ WHERE PROJ_ID = ?"), {{{}, r.projectId}}).toInt(),
              [&] {
                  db::Connection c;
                  c.open(p.database);
                  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM PERS")).toInt();
              }());
    EXPECT_TRUE(QFileInfo::exists(restore + QStringLiteral("/Fam_files/shared.jpg")));
    EXPECT_TRUE(docPaths(restore + QStringLiteral("/Fam.kldb")).contains(restore + QStringLiteral("/Fam_files/shared.jpg|")));
}

TEST_F(ProjectImport, BadArchivesWriteNothing)
{
    struct Case {
        const char* file;
        bool refusedAsMissing;
    };
    const Case cases[] = {{"evil-dotdot.zip", false}, {"evil-absolute.zip", false}, {"evil-link.zip", false},
                          {"mdb-only.zip", true}, {"people.csv", false}};
    for (const Case& c : cases) {
        const QString restore = dir->file(QStringLiteral("r_") + QString::fromLatin1(c.file));
        QDir().mkpath(restore);
        const int before = projCount();
        const gedcom::ProjectImportResult r = gedcom::importProjectArchive(
            master, (test::fixturesDir() + QStringLiteral("/gedcom/")) + QString::fromLatin1(c.file), restore);
        EXPECT_FALSE(r.ok) << c.file;
        if (c.refusedAsMissing) {
            EXPECT_EQ(r.error, GetUIString(sWarnImport1));
        }
        EXPECT_EQ(projCount(), before);
        EXPECT_TRUE(QDir(restore).isEmpty()) << c.file;
        EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("x"))));
    }
}

} // namespace kl::test

namespace kl::test {

TEST_F(ProjectImport, AFileThatIsNoProjectIsRefusedAndLeftAsItIs)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {{"empty.kldb", QByteArray()},
                          {"text.kldb", QByteArray("SELECT * FROM PERS; DROP TABLE PROJ;")},
                          {"half.kldb", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\1')}};
    for (const Case& c : cases) {
        const QString file = dir->file(QString::fromLatin1(c.name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const gedcom::ProjectImportResult r = gedcom::importOtherProject(master, file, dir->file(QStringLiteral("d")));
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, text::Format(GetUIString(sProjectDamaged), {QDir::toNativeSeparators(file)})) << c.name;
        QFile again(file);
        again.open(QIODevice::ReadOnly);
        EXPECT_EQ(again.readAll(), c.bytes) << c.name;
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal"))) << c.name;
        EXPECT_EQ(projCount(), 0);
    }
}

TEST_F(ProjectImport, AProjectWithoutANameIsKnownByItsFile)
{
    const QString first = makeSource(dir->file(QStringLiteral("a")));
    {
        db::Connection c;
        c.open(first);
        c.exec(QStringLiteral("DELETE FROM CONFIG WHERE PARAM_NAME = 'NAME'"));
    }
    QDir().mkpath(dir->file(QStringLiteral("b")));
    QFile::copy(first, dir->file(QStringLiteral("b/Fam.kldb")));
    const gedcom::ProjectImportResult r1 = gedcom::importOtherProject(master, first, dir->file(QStringLiteral("da")));
    const gedcom::ProjectImportResult r2 =
        gedcom::importOtherProject(master, dir->file(QStringLiteral("b/Fam.kldb")), dir->file(QStringLiteral("db")));
    ASSERT_TRUE(r1.ok && r2.ok) << r1.error.toStdString() << r2.error.toStdString();
    auto name = [&](int id) {
        return master.scalar(QStringLiteral("SELECT PROJ_NAME FROM PROJ WHERE PROJ_ID = ?"), {{{}, id}}).toString();
    };
    EXPECT_EQ(name(r1.projectId), QStringLiteral("Fam"));
    EXPECT_EQ(name(r2.projectId), QStringLiteral("Fam (Copy 1)"));
}

} // namespace kl::test
