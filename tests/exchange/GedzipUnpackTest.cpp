// A received GEDZIP package (or a media archive beside a GEDCOM file) is
// unpacked once per import, within bounds set by its own size, and stops as
// soon as the user cancels, whichever stage unpacks it.
#include "ImportFixture.h"

#include "exchange/import/GedzipPackage.h"
#include "exchange/import/MediaFiles.h"
#include "exchange/ui/TfmImportNew.h"
#include "platform/ui/Dialogs.h"
#include "support/FileBytes.h"
#include "support/RawZip.h"
#include "support/ScopedEnv.h"
#include "support/TestPictures.h"
#include "support/Wait.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QThread>

#include <atomic>
#include <thread>

namespace kl::test {

namespace {

const QByteArray kAnna = ged("0 @I1@ INDI\n1 NAME Anna /Berg/\n1 OBJE\n2 FILE media/anna.jpg\n");

// Bytes no compressor makes smaller.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = static_cast<char>(seed >> 24);
    }
    return out;
}

// `count` entries of one MiB of zeros each: every one stays below the point
// where a single entry's expansion is checked.
std::vector<RawEntry> zeros(int count, const QString& folder = QStringLiteral("media"))
{
    static const QByteArray mib(1 << 20, '\0');
    std::vector<RawEntry> out;
    for (int i = 0; i < count; ++i)
        out.push_back({QStringLiteral("%1/z%2.jpg").arg(folder).arg(i, 4, 10, QLatin1Char('0')), AE_IFREG, mib});
    return out;
}

int filesBelow(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

class GedzipUnpack : public ImportFixture {
public:
    QString package(const QString& name, std::vector<RawEntry> entries)
    {
        const QString path = dir->file(name);
        QFile::remove(path);
        writeRaw(path, entries);
        return path;
    }
};

// Packages whose entries each pass the check of one entry's expansion, but
// that unpack to hundreds of times their size in all, are refused whole
// before they fill the disk; a package of pictures and text is taken.
TEST_F(GedzipUnpack, APackageIsBoundedByItsOwnSizeAsAWhole)
{
    const struct {
        const char* what;
        std::vector<RawEntry> entries;
        bool refused;
    } cases[] = {
        {"many MiB of zeros", [] {
             auto e = zeros(60);
             e.insert(e.begin(), {QStringLiteral("gedcom.ged"), AE_IFREG, kAnna});
             return e;
         }(), true},
        {"zeros just below the entry check", [] {
             std::vector<RawEntry> e{{QStringLiteral("gedcom.ged"), AE_IFREG, kAnna}};
             static const QByteArray almost((1 << 20) - 1, '\0');
             for (int i = 0; i < 60; ++i)
                 e.push_back({QStringLiteral("m/%1.jpg").arg(i), AE_IFREG, almost});
             return e;
         }(), true},
        {"thousands of small entries", [] {
             std::vector<RawEntry> e{{QStringLiteral("gedcom.ged"), AE_IFREG, kAnna}};
             static const QByteArray small(64 << 10, '\0');
             for (int i = 0; i < 2000; ++i)
                 e.push_back({QStringLiteral("s/%1.jpg").arg(i), AE_IFREG, small});
             return e;
         }(), true},
        {"pictures and text", [] {
             return std::vector<RawEntry>{{QStringLiteral("gedcom.ged"), AE_IFREG, kAnna + QByteArray(200000, '\n')},
                                          {QStringLiteral("media/anna.jpg"), AE_IFREG, jpegOf(Qt::red)},
                                          {QStringLiteral("media/scan.bin"), AE_IFREG, noise(300000, 7)}};
         }(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = package(QStringLiteral("Family.gdz"), c.entries);
        const QString unpacked = dir->file(QStringLiteral("looked"));
        EXPECT_EQ(gedcom::outsideMediaFiles(path, QString(), QString(), nullptr, nullptr, unpacked), QStringList());
        EXPECT_EQ(QFileInfo::exists(unpacked + QStringLiteral("/gedcom.ged")), !c.refused);
        QDir(unpacked).removeRecursively();
        const gedcom::ImportResult r = runGedcomImport(options(path));
        EXPECT_EQ(r.ok, !c.refused) << r.error.toStdString();
        if (c.refused) {
            EXPECT_TRUE(r.error.contains(QStringLiteral("unpacks to more than"))) << r.error.toStdString();
            EXPECT_EQ(projCount(), 0);
            EXPECT_FALSE(QFileInfo::exists(dir->file(QStringLiteral("Imported.kldb"))));
        } else {
            EXPECT_EQ(projCount(), 1);
        }
    }
}

// A cancel while a package is unpacked stops the unpacking at once, at each
// stage that unpacks: the look for files from outside, the import's own
// unpacking, the media archive beside a GEDCOM file. What was unpacked goes.
TEST_F(GedzipUnpack, CancelStopsTheUnpackingAtEveryStage)
{
    // Noise first lifts the bound, then hundreds of MiB that would take
    // long to write; the package itself stays small.
    std::vector<RawEntry> entries{{QStringLiteral("gedcom.ged"), AE_IFREG, kAnna},
                                  {QStringLiteral("filler.bin"), AE_IFREG, noise(3 << 20, 1)}};
    const std::vector<RawEntry> many = zeros(300, QStringLiteral("z"));
    entries.insert(entries.end(), many.begin(), many.end());
    const QString path = package(QStringLiteral("Family.gdz"), entries);

    // The look for outside files: cancelled once its first zeros are on disk.
    const QString unpacked = dir->file(QStringLiteral("looked"));
    std::atomic_bool cancel{false};
    std::atomic_bool done{false};
    std::atomic_int mostSeen{0};
    std::thread watcher([&] {
        while (!done) {
            const int n = filesBelow(unpacked + QStringLiteral("/z"));
            mostSeen = std::max(mostSeen.load(), n);
            if (n > 0)
                cancel = true;
            QThread::usleep(200);
        }
    });
    const QStringList listed = gedcom::outsideMediaFiles(path, QString(), QString(), &cancel, nullptr, unpacked);
    done = true;
    watcher.join();
    EXPECT_TRUE(cancel.load());
    EXPECT_EQ(listed, QStringList());
    EXPECT_LT(mostSeen.load(), 300) << "the unpacking went on after the cancel";
    EXPECT_EQ(filesBelow(unpacked), 0);

    // The import's own unpacking, and the media archive beside a GEDCOM
    // file: the user cancels as the run starts reading. The archive's last
    // entry would be refused: an unpacking that went on reaches it.
    std::vector<RawEntry> bomb = entries;
    bomb.resize(3);
    bomb.push_back({QStringLiteral("z/last.jpg"), AE_IFREG, QByteArray(64 << 20, '\0')});
    std::vector<RawEntry> media(bomb.begin() + 1, bomb.end());
    const struct {
        const char* stage;
        QString file;
    } stages[] = {
        {"the package", package(QStringLiteral("Bomb.gdz"), bomb)},
        {"the media archive", [&] {
             package(QStringLiteral("Beside.zip"), media);
             return write(QStringLiteral("Beside.ged"), kAnna);
         }()},
    };
    for (const auto& s : stages) {
        SCOPED_TRACE(s.stage);
        std::atomic_bool stop{false};
        gedcom::ImportOptions o = options(s.file);
        o.cancel = &stop;
        o.progress = [&stop](const gedcom::ImportProgress& p) {
            if (p.stage == gedcom::ImportProgress::Reading)
                stop = true;
        };
        const gedcom::ImportResult r = runGedcomImport(o);
        EXPECT_TRUE(r.cancelled) << r.error.toStdString();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(projCount(), 0);
    }
}

// The package the look for outside files unpacked is the one the import
// reads: changed on disk in between, the import still takes what was
// looked through, and never unpacks the package again.
TEST_F(GedzipUnpack, TheImportReadsThePackageAsItWasLookedThrough)
{
    const QString path = package(QStringLiteral("Family.gdz"), {{QStringLiteral("gedcom.ged"), AE_IFREG, kAnna},
                                                               {QStringLiteral("media/anna.jpg"), AE_IFREG, jpegOf(Qt::red)}});
    const QString unpacked = dir->file(QStringLiteral("looked"));
    EXPECT_EQ(gedcom::outsideMediaFiles(path, QString(), QString(), nullptr, nullptr, unpacked), QStringList());
    package(QStringLiteral("Family.gdz"),
            {{QStringLiteral("gedcom.ged"), AE_IFREG, ged("0 @I1@ INDI\n1 NAME Boris /Other/\n")}});
    gedcom::ImportOptions o = options(path);
    o.unpackedPackage = unpacked;
    const gedcom::ImportResult r = runGedcomImport(o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    target.open(o.details.file);
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, SURN FROM PERS")), QStringList{QStringLiteral("Anna|Berg")});
    EXPECT_EQ(readAll(scalar(QStringLiteral("SELECT FILE_PATH FROM DOC")).toString()), jpegOf(Qt::red));
}

// Through the wizard: a package is unpacked once for the run, into the
// temporary folder, and that copy is gone when the run has ended.
TEST_F(GedzipUnpack, TheWizardUnpacksOnceAndLeavesNothingBehind)
{
    const QString temp = dir->file(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    ScopedEnv env({{"TMPDIR", QFile::encodeName(temp)}});
    const QString projects = dir->file(QStringLiteral("projects"));
    QDir().mkpath(projects);
    master.exec(QStringLiteral("INSERT OR REPLACE INTO CONFIG (PARAM_NAME, PARAM_VALUE) VALUES ('PROJ_PATH', ?)"),
                {{{}, projects}});
    ImportEnv importEnv;
    importEnv.master = &master;
    importEnv.templateDir = binDir();
    importEnv.localeId = 1033;
    ui::ScriptedDialogs scripted;
    const QString path = package(QStringLiteral("Family.gdz"), {{QStringLiteral("gedcom.ged"), AE_IFREG, kAnna},
                                                               {QStringLiteral("media/anna.jpg"), AE_IFREG, jpegOf(Qt::red)}});
    TfmImportNew w(importEnv);
    w.start();
    w.edFileName->setText(path);
    ASSERT_TRUE(w.goNext());
    const QString project = w.edDBName->text();
    ASSERT_TRUE(w.goNext());
    // Unpacked by the look for outside files, then read where it lies: the
    // run makes no second copy.
    QStringList copiesDuringRun;
    bool looked = false;
    w.testAtStage = [&](gedcom::ImportProgress::Stage stage) {
        if (stage != gedcom::ImportProgress::Parsing || looked)
            return;
        looked = true;
        QDirIterator it(temp, {QStringLiteral("gedcom.ged")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            copiesDuringRun << QDir(temp).relativeFilePath(it.next());
    };
    w.goNext();
    w.waitForRun();
    ASSERT_EQ(w.currentId(), TfmImportNew::wcpFinish);
    ASSERT_EQ(copiesDuringRun.size(), 1) << copiesDuringRun.join(u' ').toStdString();
    EXPECT_TRUE(copiesDuringRun[0].startsWith(QStringLiteral("kl-import-package-"))) << copiesDuringRun[0].toStdString();
    EXPECT_EQ(filesBelow(temp), 0);
    target.open(project);
    EXPECT_EQ(rows(QStringLiteral("SELECT GIVN, SURN FROM PERS")), QStringList{QStringLiteral("Anna|Berg")});
    ui::setDialogProvider(nullptr);
}

} // namespace kl::test
