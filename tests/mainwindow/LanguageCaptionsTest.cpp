// The language switch seen as a user sees it: after each switch every caption
// shown on the pages and the backstage is in the new language, nothing reads
// cut, and the window fits a 1600-pixel screen.
#include "FamilyTreeData.h"
#include "MainWindowEnv.h"

#include "common/strings/LocRes.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "mainwindow/backstage/Backstage.h"
#include "mainwindow/pages/PersonsPage.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideBar.h"
#include "support/CaptionWalk.h"
#include "support/ProjectFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTreeView>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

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
        // What reads wrong once the page settled: a caption set later (a page
        // filled when shown) is waited for, and what stays wrong is listed.
        QStringList stale, clipped;
        kl::test::waitFor([&] {
            // Layouts asked for by the captions just set are done before looking.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const std::vector<kl::test::ShownCaption> shown = kl::test::shownCaptions(w);
            stale.clear();
            for (const QString& s : kl::test::staleCaptions(shown, current, others))
                // The event tabs are the project's own words (its TABS rows), in the project's language.
                if (!s.startsWith(QStringLiteral("tcPersEven tab:")))
                    stale << where + QStringLiteral(" / ") + s;
            clipped.clear();
            for (const QString& s : kl::test::clippedCaptions(shown))
                clipped << where + QStringLiteral(" / ") + s;
            return stale.isEmpty() && clipped.isEmpty();
        });
        seen.stale << stale;
        seen.clipped << clipped;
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

void saveShot(QWidget* w, const QString& name)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    kl::test::runQueued();
    const QString folder = kl::test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QLatin1Char('/') + name));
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
    const char* const shots[] = {"", "-ru", "-uk"};
    bool shot[3] = {false, false, false};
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
        // What asks for the width when it is too much: the ribbon, the side bar or a page.
        QStringList wide;
        wide << QStringLiteral("ribbon %1").arg(w->dxRibbon->minimumSizeHint().width())
             << QStringLiteral("side bar %1").arg(w->dxNavBar->minimumSizeHint().width());
        for (int p = 0; p < w->pcMain->count(); ++p)
            wide << QStringLiteral("page %1: %2").arg(p).arg(w->pcMain->widget(p)->minimumSizeHint().width());
        EXPECT_LE(w->minimumSizeHint().width(), 1600) << wide.join(QStringLiteral(", ")).toStdString();
        w->resize(1600, 1000);
        EXPECT_TRUE(kl::test::waitFor([w] { return w->width() == 1600; })) << wide.join(QStringLiteral(", ")).toStdString();
        // The relatives' names are shown whole.
        QTreeView* tree = w->persPage->tlFamily;
        EXPECT_GE(tree->columnWidth(1), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(1));
        if (!shot[lang]) {
            // The window and its backstage in this language, as a user sees them.
            shot[lang] = true;
            saveShot(w, QStringLiteral("main-window-lang%1.png").arg(QLatin1String(shots[lang])));
            w->showBackstage();
            w->backstage->setCurrentTab(Backstage::tabInfo);
            saveShot(w, QStringLiteral("backstage-lang%1.png").arg(QLatin1String(shots[lang])));
            w->SwitchMainPage(TfmMain::pgPers);
        }
        // The toolkit's own buttons speak the language too.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), GetUIString(sYes));
        EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), GetUIString(sNo));
    }
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}

// Each language is listed by its own name, and by the interface's word for
// it when the interface speaks another: a user who chose a language they do
// not read finds their own again.
TEST(LanguageSwitch, TheListNamesEachLanguageInItsOwnAndTheInterfacesWords)
{
    MainWindowEnv env;
    ASSERT_TRUE(QFile::copy(kl::test::binDir() + QStringLiteral("KLLang.ini"), env.programDir() + QStringLiteral("KLLang.ini")));
    TfmMain* w = env.start();
    ASSERT_EQ(w->cbLang->count(), 3);
    const LocRes words[] = {sLangEnglish, sLangRussian, sLangUkrainian};
    QStringList own;
    for (const Localizer::LanguageInfo& l : Localizer::instance().languages())
        own << l.name;
    ASSERT_EQ(own.size(), 2);
    own.prepend(QStringLiteral("English"));
    for (int lang : {0, 1, 2, 0}) {
        w->cbLang->setCurrentIndex(lang);
        for (int item = 0; item < 3; ++item) {
            SCOPED_TRACE(std::to_string(lang) + "/" + std::to_string(item));
            const QString text = w->cbLang->itemText(item);
            EXPECT_TRUE(text.startsWith(own[item])) << text.toStdString();
            if (item != lang) {
                EXPECT_TRUE(text.endsWith(QStringLiteral(" (") + GetUIString(words[item]) + QLatin1Char(')'))) << text.toStdString();
            }
        }
    }
    EXPECT_EQ(w->cbLang->itemText(0), QStringLiteral("English (Original translation)"));
    env.close();
}
