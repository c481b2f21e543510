#pragma once

// The report preview window offscreen, as the preview tests set it up: a
// project of its own, a home and temporary folder of its own, a fixed clock.

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "common/dates/DateCache.h"
#include "common/dates/DateClock.h"
#include "database/dates/DateCacheSync.h"
#include "common/strings/Localizer.h"
#include "common/utils/OutputFolder.h"
#include "database/projects/InterruptedWork.h"
#include "platform/core/Paths.h"
#include "platform/db/Connection.h"
#include "platform/settings/Registry.h"
#include "platform/shell/Folders.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Ribbon.h"
#include "platform/web/BrowserView.h"
#include "platform/zip/ZipArchive.h"
#include "reports/preview/OfficeExport.h"
#include "reports/preview/PreviewPages.h"
#include "reports/preview/TfmPreview.h"
#include "support/DataModuleFixture.h"
#include "support/HostileJournal.h"
#include "support/InterfaceLanguages.h"
#include "support/KillChild.h"
#include "support/ProjectFixture.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/web/WebStandIn.h"
#include "support/web/NetworkTraps.h"
#include "database/TdmMain.h"
#include "support/Wait.h"
#include "support/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kl::test {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WebStandIn::install();
        // Report files of parallel test programs never meet: each has its own
        // temporary folder. The user's documents folder (where files opened
        // elsewhere are kept) is the test's own.
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        ScopedEnv::Values values = ScopedEnv::home(dir.path() + QStringLiteral("/home"));
        values.emplace_back("TMPDIR", QFile::encodeName(dir.path() + QStringLiteral("/tmp")));
        env.emplace(std::move(values));
        setProgramDir(dir.path() + QStringLiteral("/prog/"));
        QDir().mkpath(dir.path() + QStringLiteral("/prog"));
        Registry::setFileName(dir.path() + QStringLiteral("/registry.ini"));
        dm = std::make_unique<DataModuleFixture>(makeProject(dir.path(), QStringLiteral("en")), makeMaster(dir.path()));
        setDateClock(QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9)));
        dmMain->ADOConnection.exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', 'Ivan', 1)"));
        persId = static_cast<int>(dmMain->ADOConnection.lastInsertId());
        shell::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        shell::setUrlOpener(nullptr);
        setDateClock(std::nullopt);
        Localizer::instance().setNoLanguage();
        dm.reset();
        Registry::setFileName({});
        setProgramDir({});
        env.reset();
    }
    // A preview of the code, built as ShowPreview builds it, shown offscreen.
    std::unique_ptr<TfmPreview> preview(const QString& code, int id, const QString& sex = QString(),
                                        qint64 pageBytes = kPreviewPageBytes)
    {
        auto w = std::make_unique<TfmPreview>();
        w->PageBytes = pageBytes;
        w->ReportCode = code;
        w->RecordId = id;
        w->PersonSex = sex;
        w->LocalizeCaptions();
        w->readSettings();
        w->FillTemplateGallery(w->TemplID);
        w->dxMemDataSec->open();
        w->BuildReport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isBuilding(); }, kl::test::kWaitMs));
        w->resize(1200, 800);
        w->show();
        return w;
    }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir dir;
    std::optional<ScopedEnv> env;
    std::unique_ptr<DataModuleFixture> dm;
    int persId = 0;
    QList<QUrl> opened;
    ui::ScriptedDialogs dialogs;
};

// A small realistic family: three generations with dates, places, photos,
// facts and birth events, for the registers and project reports.
struct Family {
    int petr = 0, anna = 0, ivan = 0, maria = 0, nikolai = 0, olga = 0, elena = 0;
};

Family fillFamily(db::Connection& c);

// The text of a PDF file as poppler reads it.
QString pdfText(const QString& pdf);

} // namespace kl::test
