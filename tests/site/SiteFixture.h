#pragma once

#include "site/core/GenerateSite.h"
#include "site/core/SiteCards.h"
#include "support/DmTestProject.h"
#include "support/ProjectFixture.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <thread>

namespace kl::test {

inline QString readText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The forms of the tree folder's script, as the page script reads them.
inline QJsonArray scriptForms(const QString& treeFolder)
{
    const QString script = readText(QDir(treeFolder).filePath(site::SiteCards::kScript));
    const qsizetype from = script.indexOf(QLatin1Char('['));
    const qsizetype to = script.indexOf(QStringLiteral("];"));
    if (from < 0 || to < from)
        return {};
    QString list = script.mid(from, to - from + 1);
    list.replace(QStringLiteral(",\n]"), QStringLiteral("]"));
    return QJsonDocument::fromJson(list.toUtf8()).array();
}

// A folded page with its cards put back as the page script does, and without
// the script's element: the body the engine wrote.
inline QString unfoldedCards(const QString& page, const QJsonArray& forms)
{
    static const QRegularExpression card(QStringLiteral("<g data-card='([^']*)'/>"));
    QString out = page;
    out.remove(QStringLiteral("<script src=\"%1\"></script>\r\n").arg(site::SiteCards::kScript));
    QString result;
    qsizetype done = 0;
    for (auto it = card.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(out).mid(done, m.capturedStart() - done);
        QString value = m.captured(1);
        value.replace(QStringLiteral("&#39;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QStringList values = value.split(QLatin1Char('<'));
        for (const QJsonValue part : forms.at(values[0].toInt()).toArray())
            result += part.isString() ? part.toString() : values.value(part.toInt() + 1);
        done = m.capturedEnd();
    }
    return result + QStringView(out).mid(done);
}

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
    // A page as the browser shows it: a chart page with its cards put back
    // from the forms of the tree folder's script, as that script does.
    QString shownPage(const QString& rel) const
    {
        const QString text = page(rel);
        if (!text.contains(QStringLiteral("data-card=")))
            return text;
        return unfoldedCards(text, scriptForms(QFileInfo(site(rel)).absolutePath()));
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
