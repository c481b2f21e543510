// The folder the user chooses for a received GEDCOM file's media: a folder
// holding the user's own files is warned about before it is used, and every
// file the import takes from it is named, with its full path, in the finish
// list, as every file from outside the file's package is.
#include "ImportFixture.h"

#include "common/strings/UIStrings.h"
#include "exchange/import/MediaFiles.h"
#include "exchange/ui/TfmImportNew.h"
#include "platform/text/Format.h"
#include "platform/ui/Dialogs.h"
#include "support/FileBytes.h"
#include "support/ScopedEnv.h"
#include "support/TestPictures.h"

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>

namespace kl::test {

namespace {

class MediaFolderChoice : public ImportFixture {
public:
    void SetUp() override
    {
        ImportFixture::SetUp();
        home = dir->file(QStringLiteral("home"));
        for (const char* sub : {"Documents", "Downloads", "Pictures/Family"})
            QDir().mkpath(home + QLatin1Char('/') + QString::fromLatin1(sub));
        env.emplace(ScopedEnv::home(home));
        projects = dir->file(QStringLiteral("projects"));
        QDir().mkpath(projects);
        master.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                    {{{}, projects}});
        importEnv.master = &master;
        importEnv.templateDir = binDir();
        importEnv.localeId = 1033;
    }
    void TearDown() override
    {
        ui::setDialogProvider(nullptr);
        env.reset();
        ImportFixture::TearDown();
    }
    static QString native(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath()); }

    QString home;
    QString projects;
    std::optional<ScopedEnv> env;
    ImportEnv importEnv;
};

} // namespace

// Which folders hold the user's own files: the home folder and any folder
// above it or above the documents; not the documents folder itself nor a
// folder inside the home folder.
TEST_F(MediaFolderChoice, FoldersHoldingTheUsersFilesAreKnown)
{
    const struct {
        QString folder;
        bool holds;
    } cases[] = {
        {home, true},
        {home + QStringLiteral("/"), true},
        {home + QStringLiteral("/Downloads/.."), true},
        {dir->path(), true},
        {QStringLiteral("/"), true},
        {home + QStringLiteral("/Documents"), false},
        {home + QStringLiteral("/Downloads"), false},
        {home + QStringLiteral("/Pictures/Family"), false},
        {home + QStringLiteral("/no such folder"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gedcom::holdsUsersFiles(c.folder), c.holds) << c.folder.toStdString();
}

// A stranger's file in Downloads names "../Documents/passport.jpg" and the
// user chooses the home folder for its media: the choice is warned about
// first; "No" keeps the wizard on the page, "Yes" goes on. The passport and
// the photo, from the chosen folder, are taken and named with their full
// paths in the finish list.
TEST_F(MediaFolderChoice, AHomeFolderIsWarnedAboutAndItsFilesAreNamed)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(home + QStringLiteral("/Documents/passport.jpg")));
    ASSERT_TRUE(img.save(home + QStringLiteral("/Downloads/photo.jpg")));
    const QString gedPath = home + QStringLiteral("/Downloads/family.ged");
    ASSERT_TRUE(writeBytes(gedPath, ged("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE\n2 FILE ../Documents/passport.jpg\n"
                                        "1 OBJE\n2 FILE photo.jpg\n")));
    ui::ScriptedDialogs scripted;
    TfmImportNew w(importEnv);
    w.start();
    w.edFileName->setText(gedPath);
    w.edMediaFolder->setText(home);

    const QString warning = text::Format(GetUIString(sImportMediaFolderUsed), {QDir::toNativeSeparators(home)});
    scripted.answer(ui::Button::No);
    EXPECT_FALSE(w.goNext());
    EXPECT_EQ(w.currentId(), TfmImportNew::wcpFileSelect);
    ASSERT_EQ(scripted.asked().size(), 1u);
    EXPECT_EQ(scripted.asked()[0].text, warning);
    EXPECT_EQ(scripted.asked()[0].buttons, ui::Button::Yes | ui::Button::No);
    EXPECT_EQ(scripted.asked()[0].icon, ui::Icon::Warning);

    scripted.clearAsked();
    scripted.answer(ui::Button::Yes);
    ASSERT_TRUE(w.goNext());
    const QString project = w.edDBName->text();
    ASSERT_TRUE(w.goNext());
    w.goNext();
    w.waitForRun();
    // Both files lie in the chosen folder: no question about them, and the
    // finish list names each with its full path.
    ASSERT_EQ(scripted.asked().size(), 1u);
    EXPECT_EQ(scripted.asked()[0].text, warning);
    ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
    const QString report = w.edErrors->toPlainText();
    for (const char* name : {"/Documents/passport.jpg", "/Downloads/photo.jpg"})
        EXPECT_TRUE(report.contains(native(home + QString::fromLatin1(name)))) << report.toStdString();
    target.open(project);
    QStringList files = rows(QStringLiteral("SELECT FILE_NAME FROM DOC WHERE FILE_PATH <> ''"));
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("passport.jpg"), QStringLiteral("photo.jpg")}));
}

// Any file the chosen folder gives, at its path or by its name, is named in
// the finish list with its full path; a folder that holds none of the
// user's files is used without a question.
TEST_F(MediaFolderChoice, EveryFileFromTheChosenFolderIsNamed)
{
    const QString album = home + QStringLiteral("/Pictures/Family");
    QDir().mkpath(album + QStringLiteral("/1900s"));
    const QByteArray jpeg = jpegOf(Qt::blue);
    for (const char* name : {"wedding.jpg", "1900s/farm.jpg"})
        ASSERT_TRUE(writeBytes(album + QLatin1Char('/') + QString::fromLatin1(name), jpeg));
    const struct {
        const char* reference;
        const char* taken; // below the album
    } cases[] = {
        {"D:\\Scans\\wedding.jpg", "wedding.jpg"},
        {"../Pictures/Family/1900s/farm.jpg", "1900s/farm.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        QFile::remove(dir->file(QStringLiteral("Imported.kldb")));
        QDir(dir->file(QStringLiteral("Imported_files"))).removeRecursively();
        master.exec(QStringLiteral("DELETE FROM PROJ"));
        const QString gedPath = home + QStringLiteral("/Downloads/family.ged");
        ASSERT_TRUE(writeBytes(gedPath, ged(QStringLiteral("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE\n2 FILE %1\n")
                                                .arg(QString::fromLatin1(c.reference))
                                                .toUtf8()
                                                .constData())));
        EXPECT_FALSE(gedcom::holdsUsersFiles(album));
        gedcom::ImportOptions o = options(gedPath);
        o.outsideFolder = album;
        o.outsideApproved = gedcom::outsideMediaFiles(gedPath, album, QString());
        EXPECT_EQ(*o.outsideApproved, QStringList());
        const gedcom::ImportResult r = runGedcomImport(o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString full = native(album + QLatin1Char('/') + QString::fromLatin1(c.taken));
        EXPECT_TRUE(r.lines.join(u'\n').contains(full)) << r.lines.join(u'\n').toStdString();
    }
}

} // namespace kl::test
