// Pages, ribbon tabs, headers, page shortcuts, help, language switching.
#include "MainWindowEnv.h"

#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "mainwindow/PersonsModel.h"
#include "platform/db/Connection.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SideBar.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kl;
using kl::test::MainWindowEnv;

namespace {

// The translation file as the program ships it: UTF-16 with its byte-order mark.
void writeTranslations(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These two bytes mark little-endian UTF-16. The text below is written in the machine's own
    // byte order, so the two agree on a little-endian machine.
    f.write("\xFF\xFE");
    f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Joins the names of all actions that hold the shortcut, so one comparison catches both a missing
// holder and a second one: two holders give "a,b", none gives an empty string.
QString shortcutHolder(TfmMain* w, const QKeySequence& keys)
{
    QStringList holders;
    for (const QString& name : w->actionNames())
        if (w->action(name)->shortcut() == keys)
            holders << name;
    return holders.join(QLatin1Char(','));
}

} // namespace

TEST(Navigation, PagesTabsHeadersAndShortcuts)
{
    MainWindowEnv env;
    const int id = env.addProject(QStringLiteral("Nav"), {}, 2);
    {
        db::Connection c;
        c.open(env.projectFile(id));
        // The family has person 1 and no second spouse, for the header check near the end of the
        // test.
        c.exec(QStringLiteral("INSERT INTO FAM (PERS1_ID, PERS2_ID) VALUES (1, NULL)"));
    }
    TfmMain* w = env.start();
    w->openFromRecent(id);

    struct Case {
        int group;
        int kind; // reference kind, -1 for none
        const char* tab;
        const char* header1;
        const char* f2;
        const char* f4;
    };
    // The f2 and f4 columns name the one action expected to hold that key on the page. Kind 3 has
    // an empty f2: no action may hold F2 there, and F4 belongs to a different action than on the
    // other reference pages.
    const Case cases[] = {
        {TfmMain::grpPers, -1, "rtPerson", "Persons", "bnNewPerson", "bnEditPerson"},
        {TfmMain::grpFam, -1, "rtFam", "Families", "bnNewFam", "bnEditFam"},
        {TfmMain::grpEven, -1, "rtEvent", "Events", "bnAddEvenPers", "bnEditEvenPers"},
        {TfmMain::grpDoc, -1, "rtDoc", "Photos & documents", "bnNewDoc", "bnEditDoc"},
        {TfmMain::grpTodo, -1, "rtTodo", "Task list", "bnNewTask", "bnEditTask"},
        {TfmMain::grpRefer, 0, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
        {TfmMain::grpRefer, 1, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
        {TfmMain::grpRefer, 2, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
        {TfmMain::grpRefer, 3, "rtRefer", "References", "", "bnEditPlace"},
        {TfmMain::grpRefer, 4, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
        {TfmMain::grpRefer, 5, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
        {TfmMain::grpRefer, 6, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
        {TfmMain::grpRefer, 7, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
        {TfmMain::grpRefer, 8, "rtRefer", "References", "bnNewRefer", "bnEditRefer"},
    };
    // Indexed by the reference kind, so the order must follow kinds 0 to 8 in the table above.
    const char* const referHeaders[] = {"Sources", "Archives", "Types of events", "Places", "Family line",
                                        "Awards", "Cemeteries", "Temples", "Battles"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + std::to_string(c.kind));
        if (c.kind >= 0) {
            w->dxNavBar->setActiveGroup(c.group);
            // The group alone does not say which reference is shown, so the kind is picked by a
            // click on its item after the group is active.
            w->dxNavBarItemSOURClick(c.kind);
            EXPECT_EQ(w->pcRefer->currentIndex(), c.kind);
            EXPECT_EQ(w->lblHeader2->text(), QLatin1String(referHeaders[c.kind]));
        } else {
            w->dxNavBar->setActiveGroup(c.group);
        }
        // Page 0 belongs to no group, so each group's page is one further on.
        EXPECT_EQ(w->pcMain->currentIndex(), c.group + 1);
        QStringList visible = w->dxRibbon->visibleTabs();
        // The whole list is compared, so a tab left over from the previous page fails the check,
        // as does a changed order.
        EXPECT_EQ(visible, (QStringList{QLatin1String(c.tab), QStringLiteral("rtView"), QStringLiteral("rtHelp")}));
        EXPECT_EQ(w->lblHeader1->text(), QLatin1String(c.header1));
        EXPECT_EQ(shortcutHolder(w, QKeySequence(Qt::Key_F2)), QLatin1String(c.f2));
        EXPECT_EQ(shortcutHolder(w, QKeySequence(Qt::Key_F4)), QLatin1String(c.f4));
        // These three shortcuts must keep their holders on every page, while F2 and F4 change
        // hands.
        EXPECT_EQ(shortcutHolder(w, QKeySequence(Qt::Key_F12)), QStringLiteral("bnSetup"));
        EXPECT_EQ(shortcutHolder(w, QKeySequence(Qt::CTRL | Qt::Key_O)), QStringLiteral("bnOpenProj"));
        EXPECT_EQ(shortcutHolder(w, QKeySequence(Qt::CTRL | Qt::Key_N)), QStringLiteral("bnNewProj2"));
    }
    // After the places page, F4 on the persons page edits the person.
    w->dxNavBar->setActiveGroup(TfmMain::grpPers);
    EXPECT_EQ(shortcutHolder(w, QKeySequence(Qt::Key_F4)), QStringLiteral("bnEditPerson"));
    EXPECT_EQ(shortcutHolder(w, QKeySequence(Qt::CTRL | Qt::Key_B)), QStringLiteral("bnPersAddFavorit"));
    // A family without a wife.
    w->dxNavBar->setActiveGroup(TfmMain::grpFam);
    EXPECT_EQ(w->lblHeader2->text(), QStringLiteral("Person 1 - <") + GetUIString(sSpouse2NotAsgnd) + QLatin1Char('>'));
    // The reference group shows the kind shown last.
    w->dxNavBar->setActiveGroup(TfmMain::grpRefer);
    // Kind 8 was the last one clicked in the loop; the visits to persons and families since then
    // must not reset it.
    EXPECT_EQ(w->pcRefer->currentIndex(), 8);
}

TEST(Help, F1WithAndWithoutHelpPages)
{
    MainWindowEnv env;
    TfmMain* w = env.start();
    // The answer is queued before the key press because the message box is asked for while the key
    // is being handled.
    env.dialogs.answer(ui::Button::Ok);
    QTest::keyClick(w, Qt::Key_F1);
    // Fatal on failure, since the next lines index the first entry.
    ASSERT_EQ(env.dialogs.asked().size(), 1u);
    EXPECT_EQ(env.dialogs.asked()[0].text, QStringLiteral("Help file KL.chm is missing"));
    EXPECT_EQ(env.dialogs.asked()[0].caption, QStringLiteral("Info"));

    // The page is created while the window is already running, so the second F1 passes only if the
    // help files are looked up at the time of the key press.
    QDir().mkpath(env.programDir() + QStringLiteral("help"));
    QFile page(env.programDir() + QStringLiteral("help/1002.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
    page.close();
    QList<QUrl> opened;
    // Records the address instead of opening a browser. The function refers to a local list, so it
    // is taken out again at the end of the test.
    shell::setUrlOpener([&opened](const QUrl& u) {
        opened << u;
        return true;
    });
    QTest::keyClick(w, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toLocalFile(), env.programDir() + QStringLiteral("help/1002.html"));
    // The help button's context has no page.
    env.dialogs.answer(ui::Button::Ok);
    w->action(QStringLiteral("bnHelp"))->trigger();
    EXPECT_EQ(env.dialogs.asked().back().text, QStringLiteral("None of the help topics are mapped to this item."));
    shell::setUrlOpener({});
}

TEST(Language, SwitchesLiveAndIsStored)
{
    MainWindowEnv env;
    // Language items follow the order of the file's sections after the built-in English at 0: here
    // 1049 is item 1 and 1031 is item 2, which makes the three items checked below.
    writeTranslations(env.programDir() + QStringLiteral("KLLang.ini"),
                      QStringLiteral("[1049]\nsPersons=\"Персоны\"\nsFile=\"Файл\"\nsFullName=\"Полное имя\"\n"
                                     "sMale=\"Мужской\"\nsKinLoom=\"Кинлум\"\nsCreate=\"Создать\"\n"
                                     "[1031]\nsPersons=\"Personen\"\n"));
    const int id = env.addProject(QStringLiteral("Lang"), {}, 1);
    TfmMain* w = env.start();
    ASSERT_EQ(w->cbLang->count(), 3);
    EXPECT_EQ(w->cbLang->itemText(0), QStringLiteral("English (Original translation)"));
    w->openFromRecent(id);
    // The project is English: it keeps the first item.
    w->cbLang->setCurrentIndex(1);
    EXPECT_EQ(w->dxRibbon->tabCaption(QStringLiteral("rtPerson")), QStringLiteral("Персоны"));
    EXPECT_EQ(w->dxRibbon->applicationButton()->text(), QStringLiteral("Файл"));
    // Only the start is compared, because the caption goes on with text in parentheses.
    EXPECT_TRUE(w->dxNavBar->groupCaption(TfmMain::grpPers).startsWith(QStringLiteral("Персоны (")));
    EXPECT_EQ(w->persModel->headerData(w->persModel->columnOfField(QStringLiteral("DISPLAY_NAME")), Qt::Horizontal),
              QStringLiteral("Полное имя"));
    EXPECT_EQ(w->lblLogo2->text(), QStringLiteral("Кинлум 1.16"));
    EXPECT_EQ(w->bnNewProjLogo->text(), QStringLiteral("Создать"));
    // The lookup table must stand on the row for M before its name is read, so a failed search
    // ends the test here.
    ASSERT_TRUE(dmMain->dxSex.locate(QStringLiteral("SEX_CODE"), QStringLiteral("M")));
    EXPECT_EQ(dmMain->dxSex.fieldByName(QStringLiteral("SEX_NAME")).asString(), QStringLiteral("Мужской"));
    env.close();
    // Read after the close, by which time the window has stored its settings.
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("LanguageIndex")).toInt(), 1);

    // A second start in the same environment finds the stored index. The run count of 1 shows that
    // the stored language is applied in a single pass, not after a first pass in English.
    w = env.start();
    EXPECT_EQ(w->cbLang->currentIndex(), 1);
    EXPECT_EQ(w->localizeRuns(), 1);
    w->cbLang->setCurrentIndex(0);
    EXPECT_EQ(w->dxRibbon->tabCaption(QStringLiteral("rtPerson")), QStringLiteral("Persons"));
    EXPECT_EQ(w->lblLogo2->text(), QStringLiteral("Kinloom 1.16"));
    env.close();
    // The localizer is shared by the whole process and outlives the environment, so the index is
    // set back to keep this test's choice out of later ones.
    Localizer::instance().setLanguageIndex(-1);
}

TEST(Language, FirstStartTakesTheSystemLanguage)
{
    MainWindowEnv env;
    // Must be set before start(). The Registry file is new and holds no language index, so the
    // choice falls to the system's locale.
    env.systemLocale = 1049;
    writeTranslations(env.programDir() + QStringLiteral("KLLang.ini"),
                      QStringLiteral("[1031]\nsPersons=\"Personen\"\n[1049]\nsPersons=\"Персоны\"\n"));
    TfmMain* w = env.start();
    // Section 1049 stands second in this file, so it is item 2; taking the first translation
    // regardless of the locale would give 1.
    EXPECT_EQ(w->cbLang->currentIndex(), 2);
    EXPECT_EQ(w->dxRibbon->tabCaption(QStringLiteral("rtPerson")), QStringLiteral("Персоны"));
    EXPECT_EQ(w->localizeRuns(), 1);
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}

TEST(Language, DamagedTranslationFileKeepsTheStoredLanguage)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray noise;
    // The bytes look random but are the same in every run: they begin 13, 252. As 7919 is odd,
    // every run of 256 steps yields each byte value once, zeros and line ends included.
    for (int i = 0; i < 4096; ++i)
        noise.append(static_cast<char>((i * 7919 + 13) % 256));
    // Stored index 2 needs two translations. The second case has one section, so its items end at
    // 1, and the empty file offers no translation at all.
    const Case cases[] = {
        {"random bytes", noise},
        {"missing the stored language", QByteArray("[1031]\nsPersons=\"Personen\"\n")},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folders and Registry file, so nothing stored by one case reaches
        // the next.
        MainWindowEnv env;
        {
            QFile f(env.programDir() + QStringLiteral("KLLang.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        {
            // The inner block matters: QSettings writes its changes out when it is destroyed, so
            // the value is in the file before the window starts.
            QSettings s(env.registryFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 2);
        }
        TfmMain* w = env.start();
        EXPECT_TRUE(w->isVisible());
        env.close();
        // The index must survive a run in which it could not be applied, so that the user's choice
        // returns once the translation file is whole again.
        EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("LanguageIndex")).toInt(), 2);
        Localizer::instance().setLanguageIndex(-1);
    }
}

TEST(Language, Utf8FileWithoutSignatureReadsCyrillic)
{
    MainWindowEnv env;
    {
        QFile f(env.programDir() + QStringLiteral("KLLang.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // toUtf8() adds no byte-order mark, so the reader has to recognise the encoding from the
        // content. The line ends are CR LF here, unlike in the other translation texts of these
        // tests.
        f.write(QStringLiteral("[1049]\r\nsPersons=\"Персоны\"\r\nsDisableSkins=\"Отключить скины\"\r\n").toUtf8());
    }
    {
        QSettings s(env.registryFile(), QSettings::IniFormat);
        // Index 1 is the file's only section, so the window starts in that language without a
        // switch.
        s.setValue(QStringLiteral("SOFTWARE/KL/fmMain/LanguageIndex"), 1);
    }
    TfmMain* w = env.start();
    EXPECT_EQ(w->dxRibbon->tabCaption(QStringLiteral("rtPerson")), QStringLiteral("Персоны"));
    EXPECT_EQ(w->action(QStringLiteral("bnDisableSkin"))->text(), QStringLiteral("Отключить скины"));
    env.close();
    EXPECT_EQ(env.reg(QStringLiteral("SOFTWARE\\KL\\fmMain"), QStringLiteral("LanguageIndex")).toInt(), 1);
    Localizer::instance().setLanguageIndex(-1);
}

TEST(Language, SwitchRecaptionsTheVersionAndTheSkinsCommand)
{
    MainWindowEnv env;
    // The %s takes the version number, so the checks below compare only the text before it and do
    // not depend on the number.
    writeTranslations(env.programDir() + QStringLiteral("KLLang.ini"),
                      QStringLiteral("[1049]\nsVersionNo=\"Версия %s\"\nsDisableSkins=\"Отключить скины\"\n"
                                     "[1058]\nsVersionNo=\"Версія %s\"\nsDisableSkins=\"Вимкнути скіни\"\n"));
    TfmMain* w = env.start();
    // With nothing stored and no section for locale 1033, the window starts with the built-in
    // English texts.
    EXPECT_TRUE(w->statusPanels[2]->text().startsWith(QStringLiteral("Version "))) << w->statusPanels[2]->text().toStdString();
    EXPECT_EQ(w->action(QStringLiteral("bnDisableSkin"))->text(), QStringLiteral("Disable skins"));
    w->cbLang->setCurrentIndex(1);
    EXPECT_TRUE(w->statusPanels[2]->text().startsWith(QStringLiteral("Версия ")));
    EXPECT_EQ(w->action(QStringLiteral("bnDisableSkin"))->text(), QStringLiteral("Отключить скины"));
    // Goes from one translation straight to another, so captions must be built anew from the
    // language's texts; replacing only the English wording would leave the previous language in
    // place.
    w->cbLang->setCurrentIndex(2);
    EXPECT_TRUE(w->statusPanels[2]->text().startsWith(QStringLiteral("Версія ")));
    EXPECT_EQ(w->action(QStringLiteral("bnDisableSkin"))->text(), QStringLiteral("Вимкнути скіни"));
    w->cbLang->setCurrentIndex(0);
    env.close();
    Localizer::instance().setLanguageIndex(-1);
}
