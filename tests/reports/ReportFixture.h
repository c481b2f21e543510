/*
 * Gives report tests a project database, an output folder under its temporary directory and a
 * ReportContext filled from both, with the clock held still so that stamps and dates in a report
 * can be predicted. The row helpers insert through SQL and hand back the new id, which a test then
 * passes to card() or to a builder together with ctx. card() leaves the path of the last report in
 * a member, so a test can go back to the file after reading its text. SetUp has to run first,
 * since the helpers use the connection, the date cache and the context it prepares.
 */
#pragma once

#include "common/dates/DateCache.h"
#include "common/dates/DateClock.h"
#include "reports/builders/ReportContext.h"
#include "reports/builders/ReportKinds.h"
#include "reports/builders/person/PersonCard.h"
#include "support/DmTestProject.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace kl::test {

// A project, a report folder and a context with the clock at 2024-02-03 14:05:09.
class ReportFixture : public DmTestProject {
public:
    void SetUp() override
    {
        // The base runs first because tempDir, conn() and dm are read below.
        DmTestProject::SetUp();
        setDateClock(QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9)));
        // The trailing slash is needed: tests put file names behind this path by plain
        // concatenation.
        out = tempDir->path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        docs = tempDir->path() + QStringLiteral("/Project_files/");
        QDir().mkpath(docs);
        cache = std::make_shared<DateCache>();
        ctx.project = &conn();
        ctx.tempDir = out;
        ctx.docFolder = docs;
        ctx.projectId = 7;
        ctx.dateCache = cache;
        // The order is the slot order of ctx.pictures: entry i lands in slot i, so moving an entry
        // gives two pictures each other's place.
        const ui::Picture* pictures[] = {&dm->cxImageCollectionMen,      &dm->cxImageCollectionMiss,
                                         &dm->cxImageCollectionBoy,      &dm->cxImageCollectionGirl,
                                         &dm->cxImageCollectionGrandMen, &dm->cxImageCollectionGrandMiss,
                                         &dm->cxImageCollectionPersEven, &dm->cxImageCollectionSour,
                                         &dm->cxImageCollectionRepo,     &dm->cxImageCollectionReward,
                                         &dm->cxImageCollectionCemetery, &dm->cxImageCollectionChurch,
                                         &dm->cxImageCollectionPlace,    &dm->cxImageCollectionGerb};
        for (std::size_t i = 0; i < std::size(pictures); ++i)
            ctx.pictures[i] = pictures[i]->png();
        // The loop fills slots 0 to 13 only; this one is addressed by its enum value.
        ctx.pictures[static_cast<std::size_t>(BuiltInPicture::Birthday)] =
            encodedPicture(QImage(32, 32, QImage::Format_ARGB32), "png", -1);
    }
    void TearDown() override
    {
        // The fixed clock is not held by the fixture object, so it would stay set for later tests
        // of the same process.
        setDateClock(std::nullopt);
        DmTestProject::TearDown();
    }

    // A dated DATES row known to the date cache, with its shown text.
    int date(int y, int m, int d, const QString& text)
    {
        // The row and the cache entry must carry the same id and text. For example date(1900, 5,
        // 2, "2 May 1900") stores D1 = 2, M1 = 5, Y1 = 1900 in the node.
        const int id = addDate(y, m, d);
        exec(QStringLiteral("UPDATE DATES SET DATE_STR = ? WHERE DATE_ID = ?"), {{{}, text}, {{}, id}});
        TDateNode n;
        n.DATE_ID = id;
        n.TYPE_ID = 1;
        n.TYPE_D1 = 1;
        n.D1 = d;
        n.M1 = m;
        n.Y1 = y;
        cache->upsert(n, text);
        return id;
    }
    static QByteArray jpeg(int w, int h) { return encodedPicture(QImage(w, h, QImage::Format_RGB32), "jpeg", 80); }
    int event(int persId, int type, QVariant dateId = {}, const QString& notes = {}, QVariant pers2 = {})
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, NOTES) VALUES (?, ?, ?, ?, ?)"),
             {{{}, type}, {{}, persId}, {{}, pers2}, {{}, dateId}, {{}, notes}});
        // Must be read straight after the insert, as a further insert on this connection would
        // replace it.
        return static_cast<int>(conn().lastInsertId());
    }
    int source(const QString& name, QVariant media = QStringLiteral("0"))
    {
        exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, MEDIA_TYPE) VALUES (?, ?)"), {{{}, name}, {{}, media}});
        return static_cast<int>(conn().lastInsertId());
    }
    // A picture document in an album with a known extension; no picture when `bytes` is empty.
    int document(const QString& name, const QByteArray& bytes = {})
    {
        // The document goes to the album with the lowest id; in a project with no album MIN gives
        // NULL.
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT, IMAGE_FOTO) VALUES "
                            "((SELECT MIN(ALBUM_ID) FROM ALBUM), ?, ?, 'jpg', ?)"),
             {{{}, name}, {{}, QString(name + QStringLiteral(".jpg"))}, {{}, bytes.isEmpty() ? QVariant() : QVariant(bytes)}});
        return static_cast<int>(conn().lastInsertId());
    }

    // Builds the person card and returns its text.
    QString card(const QString& sections, int persId)
    {
        ReportRequest r;
        r.code = QStringLiteral("PERS");
        r.sections = sections;
        r.recordId = persId;
        path = CreatePersReport(ctx, r, loaded);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // The body between the title line and the end.
    static QString body(const QString& text)
    {
        // The marker is 8 characters long, 6 for the tag and 2 for the line end. Text without it
        // gives a null string.
        const qsizetype at = text.indexOf(QStringLiteral("<body>\r\n"));
        return at < 0 ? QString() : text.mid(at + 8);
    }
    // QString::count includes overlapping matches: "aa" is found twice in "aaa".
    static int count(const QString& text, const QString& what) { return static_cast<int>(text.count(what)); }

    QString out;
    QString docs; // the project's documents folder
    QString path;
    ReportSections loaded;
    std::shared_ptr<DateCache> cache;
    // Points to conn(), so it is of use only between SetUp and TearDown.
    ReportContext ctx;
};

} // namespace kl::test
