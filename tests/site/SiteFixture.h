#pragma once

#include "site/core/GenerateSite.h"
#include "support/DmTestProject.h"
#include "support/ProjectFixture.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <thread>

namespace kl::test {

// A fresh project and master, options for the English package on a fixed
// clock, and a build that runs on a worker thread as the site tab runs it.
class SiteTest : public DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        master.open(makeMaster(tempDir->path()));
        opt.TemplateFile = binDir() + QStringLiteral("/TEMPLATES/site_1_EN.zip");
        opt.SiteName = QStringLiteral("Our family");
        opt.buildFolder = tempDir->file(QStringLiteral("build"));
        opt.texts = site::SiteTexts::current();
        opt.Slides = site::defaultSlides(QStringLiteral("Welcome\r\non my site"), QStringLiteral("Persons"),
                                         QStringLiteral("My family"), QStringLiteral("Families"));
        opt.clock = [] { return QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9)); };
        opt.ChartTemplateId = 76;
    }
    void TearDown() override
    {
        master.close();
        DmTestProject::TearDown();
    }

    // Builds on a worker thread; the error text when the build fails.
    QString build()
    {
        QString error;
        std::thread worker([this, &error] {
            try {
                result = site::GenerateSite(conn(), master, opt, progress);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
        });
        worker.join();
        return error;
    }
    QString site(const QString& rel) const { return result.siteFolder + QLatin1Char('/') + rel; }
    QString page(const QString& rel) const
    {
        QFile f(site(rel));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing %1>").arg(rel);
        return QString::fromUtf8(f.readAll());
    }
    bool exists(const QString& rel) const { return QFile::exists(site(rel)); }
    QStringList files(const QString& sub, const QString& pattern) const
    {
        return QDir(site(sub)).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // Every file of the finished site as one text, for "appears nowhere" checks.
    QString everything() const
    {
        QString all;
        QDirIterator it(result.siteFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.endsWith(QLatin1String(".html")) || f.endsWith(QLatin1String(".js"))) {
                QFile file(f);
                if (file.open(QIODevice::ReadOnly))
                    all += QString::fromUtf8(file.readAll());
            }
        }
        return all;
    }
    int person(const QString& name, const char* sex, bool living = false)
    {
        return addPerson(name, QString::fromLatin1(sex), living);
    }
    static QByteArray jpeg(QColor colour = Qt::red, QSize size = QSize(60, 40))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        return encodedPicture(img, "JPG", 90);
    }
    int document(const QString& name, const QString& ext = QStringLiteral("jpg"), int album = -1)
    {
        exec(QStringLiteral("INSERT INTO DOC (DOC_NAME, FILE_EXT, FILE_PATH, IMAGE_FOTO, ALBUM_ID) VALUES (?, ?, '', ?, ?)"),
             {{{}, name}, {{}, ext}, {{}, jpeg(Qt::blue, QSize(300, 200))}, {{}, album > 0 ? QVariant(album) : QVariant()}});
        return static_cast<int>(conn().lastInsertId());
    }
    int event(int persId, int typeId = 13, const QString& notes = {})
    {
        exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID, NOTES) VALUES (?, ?, ?)"),
             {{{}, typeId}, {{}, persId}, {{}, notes}});
        return static_cast<int>(conn().lastInsertId());
    }

    db::Connection master;
    site::SiteOptions opt;
    site::SiteProgress progress;
    site::SiteResult result;
};

} // namespace kl::test
