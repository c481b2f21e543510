// The language switch seen as a user sees it: after each switch every caption
// shown on the pages and the backstage is in the new language, nothing reads
// cut, and the window fits a 1600-pixel screen.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "common/strings/LocRes.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "mainwindow/backstage/Backstage.h"
#include "support/CaptionWalk.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

struct Seen {
    QStringList stale;
    QStringList clipped;
};

// Shows every page, reference book and backstage tab and gathers what reads
// wrong on each.
Seen walkWindow(TfmMain* w, const QSet<QString>& current, const QSet<QString>& others)
{
    Seen seen;
    auto look = [&](const QString& where) {
        kl::test::waitFor([] { return false; }, 30);
        const std::vector<kl::test::ShownCaption> shown = kl::test::shownCaptions(w);
        for (const QString& s : kl::test::staleCaptions(shown, current, others))
            seen.stale << where + QStringLiteral(" / ") + s;
        for (const QString& s : kl::test::clippedCaptions(shown))
            seen.clipped << where + QStringLiteral(" / ") + s;
    };
    for (int page : {TfmMain::pgPers, TfmMain::pgFam, TfmMain::pgEven, TfmMain::pgDoc, TfmMain::pgTodo}) {
        w->SwitchMainPage(page);
        look(QStringLiteral("page %1").arg(page));
    }
    w->SwitchMainPage(TfmMain::pgRefer);
    for (int kind = 0; kind <= 8; ++kind) {
        w->SwitchReferencePage(kind);
        w->dxNavBarItemSOURClick(kind);
        look(QStringLiteral("reference %1").arg(kind));
    }
    w->showBackstage();
    for (int tab : {Backstage::tabInfo, Backstage::tabOpen}) {
        w->backstage->setCurrentTab(tab);
        look(QStringLiteral("backstage %1").arg(tab));
    }
    w->SwitchMainPage(TfmMain::pgPers);
    seen.stale.removeDuplicates();
    seen.clipped.removeDuplicates();
    return seen;
}

} // namespace

TEST(LanguageSwitch, EveryShownCaptionFollowsTheLanguageAndFits)
{
    MainWindowEnv env;
    ASSERT_TRUE(QFile::copy(kl::test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    const int id = env.addProject(QStringLiteral("Whitaker family"), QStringLiteral("Three generations"));
    kl::test::addFamilyTree(env.projectFile(id));
    TfmMain* w = env.start();
    w->openFromRecent(id);
    w->resize(1600, 1000);
    ASSERT_EQ(w->cbLang->count(), 3);
    // The string table of each language as the program shows it.
    std::vector<QSet<QString>> tables;
    for (int lang = 0; lang < 3; ++lang) {
        w->cbLang->setCurrentIndex(lang);
        tables.push_back(kl::test::currentStringTexts());
    }
    // English, Russian, Ukrainian and back to English: each language after another one.
    for (int lang : {1, 2, 0, 2, 1, 0}) {
        SCOPED_TRACE(w->cbLang->itemText(lang).toStdString());
        w->cbLang->setCurrentIndex(lang);
        QSet<QString> others;
        for (int j = 0; j < 3; ++j)
            if (j != lang)
                others |= tables[static_cast<size_t>(j)];
        const Seen seen = walkWindow(w, tables[static_cast<size_t>(lang)], others);
        EXPECT_TRUE(seen.stale.isEmpty()) << seen.stale.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(seen.clipped.isEmpty()) << seen.clipped.join(QLatin1Char('\n')).toStdString();
        EXPECT_LE(w->minimumSizeHint().width(), 1600);
        // The toolkit's own buttons speak the language too.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), GetUIString(sYes));
        EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), GetUIString(sNo));
    }
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}
