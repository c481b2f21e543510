/*
 * Drives the search dialog TfmSearch through its list kinds and checks what it shows, returns,
 * deletes and stores. A test fills the tables with SQL, opens a kind with PrepareKind or
 * ShowSearch, acts on the dialog and reads the outcome from the dialog or the database. ShowSearch
 * creates its dialog itself, so a handler queued in modals does the clicking there; the other
 * tests own the dialog and call it directly. The dialog keeps its view mode and column layout
 * between openings, which is why SetUp clears its settings first.
 */
#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "editors/search/SearchKinds.h"
#include "editors/search/SearchListModel.h"
#include "editors/search/ShowSearch.h"
#include "editors/search/TfmSearch.h"
#include "platform/settings/Registry.h"
#include "platform/shell/OpenUrl.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"
#include "support/TestPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include "editors/search/PictureCellItem.h"
#include "platform/ui/RepositoryDelegate.h"
#include "database/TdmMain.h"
#include "support/ProjectFixture.h"
#include "platform/db/Query.h"
#include <QStyledItemDelegate>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTreeView>
#include <QHeaderView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kl;

namespace {

class SearchKindsTest : public test::DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        // Removes the layout and view mode that an earlier test may have stored, as these would
        // change the columns and the document view seen here.
        Registry().deleteKey(QString::fromLatin1(TfmSearch::kRegistryKey));
    }
    // Returns the key of the new row. It is read straight after the statement, before another
    // insert on the connection can replace it.
    int insert(const QString& sql, const db::Params& p = {})
    {
        exec(sql, p);
        return static_cast<int>(conn().lastInsertId());
    }
    // Uses one text for both the title and the file name. No path is stored, so a test that opens
    // the file has to set one.
    int doc(const QString& name, const QString& ext, int album)
    {
        return insert(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT) VALUES (?, ?, ?, ?)"),
                      {{{}, album}, {{}, name}, {{}, name}, {{}, ext}});
    }
    // Returns a set, because these tests check which records are listed and not their order.
    QSet<int> listed(TfmSearch& d)
    {
        const QList<int> keys = d.shownKeys();
        return QSet<int>(keys.begin(), keys.end());
    }

    ui::ScriptedDialogs messages;
    ui::ScriptedModals modals;
};

// Asks whether a button would be visible once the dialog is shown. The dialogs passed in are never
// shown, so isVisible() would report false for each button. The letters come in a fixed order, so
// "NED" means New, Edit and Delete without View.
QString buttonsOf(const TfmSearch& d)
{
    QString out;
    if (d.bnNew->isVisibleTo(&d))
        out += QLatin1Char('N');
    if (d.bnEdit->isVisibleTo(&d))
        out += QLatin1Char('E');
    if (d.bnDelete->isVisibleTo(&d))
        out += QLatin1Char('D');
    if (d.bnView->isVisibleTo(&d))
        out += QLatin1Char('V');
    return out;
}

TEST_F(SearchKindsTest, EveryKindHasItsCaptionButtonsAndColumns)
{
    // Editors that are still placeholders hide New and Edit; the source delete
    // comes through the editors' seam and is not installed here.
    struct Case {
        int kind;
        QString caption;
        const char* buttons;
        // The column whose header is compared, or -1 for kind 5, which has no list and therefore
        // no header.
        int column;
        QString columnCaption;
    };
    auto s = [](LocRes k) { return GetUIString(k); };
    const Case cases[] = {
        {0, s(LocRes::sEvenTypeSearch), "NED", 0, s(LocRes::sEvenTypeName)},
        {1, s(LocRes::sSearchPers), "", 1, s(LocRes::sPersonName)},
        {2, s(LocRes::sFamSearch), "", 1, s(LocRes::sHusb)},
        {3, s(LocRes::sSearchDoc), "NV", 0, s(LocRes::sDocName)},
        {4, s(LocRes::sSearchEvent), "", 1, s(LocRes::sTypeEven)},
        {5, s(LocRes::sSearchPlace), "", -1, {}},
        {6, s(LocRes::sSearchReward), "D", 0, s(LocRes::sCountry)},
        {7, s(LocRes::sSearchDesease), "ND", 1, s(LocRes::sEvenTypeName)},
        {8, s(LocRes::sSearchBattle), "D", 1, s(LocRes::sEvenTypeName)},
        {9, s(LocRes::sSearchCemet), "D", 1, s(LocRes::sCity)},
        {10, s(LocRes::sSearchSchool), "ND", 3, s(LocRes::sNameEnglish)},
        {11, s(LocRes::sSearchSpec), "ND", 1, s(LocRes::sEvenTypeName)},
        {12, s(LocRes::sSearchCountry), "ND", 1, s(LocRes::sEvenTypeName)},
        {13, s(LocRes::sSearchChurch), "D", 3, s(LocRes::sConfession)},
        {14, s(LocRes::sSearchGender), "D", 0, s(LocRes::sGenusName)},
        {15, s(LocRes::sSearchSource), "", 0, s(LocRes::sSourTitle)},
        {16, s(LocRes::sSearchOrg), "ND", 2, s(LocRes::sLongName)},
        {17, QStringLiteral("Поиск воинского звания"), "ND", 2, s(LocRes::sCategory)},
        {18, QStringLiteral("Поиск чина священнослужителя"), "ND", 4, QStringLiteral("Обращение официальное")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TfmSearch d;
        // The -1 asks for no particular record, and the final false allows a single choice only.
        d.PrepareKind(c.kind, -1, {QStringLiteral("ALL"), -1, -1}, false);
        EXPECT_EQ(d.windowTitle(), c.caption);
        EXPECT_EQ(buttonsOf(d), QString::fromLatin1(c.buttons));
        if (c.column >= 0) {
            EXPECT_EQ(d.grdList->model()->headerData(c.column, Qt::Horizontal).toString(), c.columnCaption);
        }
    }
}

TEST_F(SearchKindsTest, PositionResultAndWarningPerKind)
{
    const int c1 = insert(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_NAME) VALUES ('Австрия')"));
    const int c2 = insert(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_NAME) VALUES ('Бельгия')"));
    const int r1 = insert(QStringLiteral("INSERT INTO CHURCH_RANK (RANK_NAME) VALUES ('Диакон')"));
    const int r2 = insert(QStringLiteral("INSERT INTO CHURCH_RANK (RANK_NAME) VALUES ('Епископ')"));
    struct Case {
        // A current key without a row, such as -1, 9999 or 0 here, puts the dialog on the first
        // row instead of leaving it without a selection.
        int kind, current, expectedKey;
        QString text;
    };
    const Case cases[] = {{12, c2, c2, QStringLiteral("Бельгия")},  {12, -1, c1, QStringLiteral("Австрия")},
                          {12, 9999, c1, QStringLiteral("Австрия")}, {18, r2, r2, QStringLiteral("Епископ")},
                          {18, 0, r1, QStringLiteral("Диакон")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.current);
        // Queued before the call, as ShowSearch does not return until its dialog is closed. The
        // cast to a reference throws if another kind of dialog opens.
        modals.push([](QDialog& dlg) {
            dynamic_cast<TfmSearch&>(dlg).bnOk->click();
            return dlg.result();
        });
        SearchResult r;
        EXPECT_TRUE(ShowSearch(c.kind, c.current, {}, r, false));
        // The result pairs the key with the display text, so a wrong name column fails here even
        // when the right row was chosen.
        EXPECT_EQ(r, (SearchResult{{c.expectedKey, c.text}}));
    }
    // Kind 5: no list, OK gives true and nothing.
    modals.push([](QDialog& dlg) {
        dynamic_cast<TfmSearch&>(dlg).bnOk->click();
        return dlg.result();
    });
    SearchResult none;
    EXPECT_TRUE(ShowSearch(SearchKindId::Place, -1, {}, none, false));
    EXPECT_TRUE(none.isEmpty());
    // An empty list warns with the kind's own text.
    const std::pair<int, QString> empty[] = {{SearchKindId::Speciality, GetUIString(LocRes::sWarnSelectSpec)},
                                             {SearchKindId::Org, GetUIString(LocRes::sWarnSelectOrg)},
                                             {SearchKindId::MiliRank, QStringLiteral("Выберите вонское звание")}};
    // Empties the lists so that OK has no row to return. The table name is joined into the text
    // because SQL parameters cannot stand for identifiers.
    for (const char* table : {"SPECIALITY", "ORG", "MILI_RANK"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    for (const auto& [kind, text] : empty) {
        TfmSearch d;
        d.PrepareKind(kind, -1, {}, false);
        d.show();
        // The warning is itself a dialog, so its answer has to be waiting before OK is clicked.
        messages.answer(ui::Button::Ok);
        d.bnOk->click();
        // The warning must keep the dialog open, so that the user can still choose or cancel.
        EXPECT_TRUE(d.isVisible());
        ASSERT_FALSE(messages.asked().empty());
        EXPECT_EQ(messages.asked().back().text, text);
    }
}

TEST_F(SearchKindsTest, SeveralFamiliesGiveHusbandAndWifeTexts)
{
    const int a = addPerson(QStringLiteral("Андреев"));
    const int b = addPerson(QStringLiteral("Белова"), QStringLiteral("F"));
    const int c = addPerson(QStringLiteral("Васильев"));
    const int d = addPerson(QStringLiteral("Громова"), QStringLiteral("F"));
    const int f1 = addFamily(a, b);
    const int f2 = addFamily(c, d);
    // A family without a wife. Its text keeps the separator and ends after it: "Васильев - ".
    const int f3 = addFamily(c, QVariant());
    modals.push([&](QDialog& dlg) {
        auto& s = dynamic_cast<TfmSearch&>(dlg);
        // The first call starts a new selection. The calls with true add to it; without that
        // argument each would replace the one before.
        s.selectKey(f1);
        s.selectKey(f2, true);
        s.selectKey(f3, true);
        s.bnOk->click();
        return dlg.result();
    });
    SearchResult r;
    // The final true permits several rows to be chosen.
    EXPECT_TRUE(ShowSearch(SearchKindId::Family, -1, {}, r, true));
    EXPECT_EQ(r, (SearchResult{{f1, QStringLiteral("Андреев - Белова")},
                               {f2, QStringLiteral("Васильев - Громова")},
                               {f3, QStringLiteral("Васильев - ")}}));
}

TEST_F(SearchKindsTest, DeleteCommandsRefuseRecordsInUse)
{
    const int country = insert(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_NAME) VALUES ('Франция')"));
    // The reward refers to the country, which is what makes the country a record in use.
    insert(QStringLiteral("INSERT INTO REWARD (REWARD_NAME, COUNTRY_ID) VALUES ('Орден', ?)"), {{{}, country}});
    TfmSearch d;
    d.PrepareKind(SearchKindId::Country, country, {}, false);
    // Two dialogs are expected in this order: the confirmation of the delete, then the notice that
    // the record cannot be deleted.
    messages.answer(ui::Button::Yes);
    messages.answer(ui::Button::Ok);
    d.bnDeleteClick();
    ASSERT_EQ(messages.asked().size(), 2u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Do you really want to delete the record \"Франция\" ?"));
    EXPECT_EQ(messages.asked()[1].text, GetUIString(LocRes::sWarnDel));
    // Confirming is not enough: the row must still be there after the notice.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM COUNTRY WHERE COUNTRY_ID = ?"), {{{}, country}}).toInt(), 1);
}

TEST_F(SearchKindsTest, DiseasesAreAddedInPlaceAndDeletedKeepingThePlace)
{
    // Clears the dictionary, so that the three diseases below are the only rows and their
    // neighbours are known.
    exec(QStringLiteral("DELETE FROM DESEASE"));
    insert(QStringLiteral("INSERT INTO DESEASE (DESEASE_NAME) VALUES ('Ангина')"));
    const int b = insert(QStringLiteral("INSERT INTO DESEASE (DESEASE_NAME) VALUES ('Бронхит')"));
    const int c = insert(QStringLiteral("INSERT INTO DESEASE (DESEASE_NAME) VALUES ('Грипп')"));

    TfmSearch d;
    d.PrepareKind(SearchKindId::Desease, b, {}, false);
    d.show();
    messages.answer(ui::Button::Yes);
    d.bnDeleteClick();
    EXPECT_EQ(count(QStringLiteral("DESEASE")), 2);
    // The deleted row was the middle one of three. The selection moves on to the row that followed
    // it, not back to the top of the list.
    EXPECT_EQ(d.currentKey(), c);

    // A new row typed in the list is posted on OK and chosen.
    d.bnNewClick();
    // bnNewClick leaves the current cell in the new row, so setting its data stands for typing the
    // name there.
    const QModelIndex name = d.grdList->currentIndex();
    ASSERT_TRUE(d.grdList->model()->setData(name, QStringLiteral("Дифтерия")));
    // OK has to store the unfinished row before it closes, since the row gets its key only when it
    // is stored.
    d.bnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The test learns the key by looking up the name. A missing row gives 0, which the next
    // assertion catches.
    const int added = scalar(QStringLiteral("SELECT DESEASE_ID FROM DESEASE WHERE DESEASE_NAME = 'Дифтерия'")).toInt();
    ASSERT_GT(added, 0);
    EXPECT_EQ(d.chosen(), (SearchResult{{added, QStringLiteral("Дифтерия")}}));
}

TEST_F(SearchKindsTest, DocumentsByAlbumViewModeAndView)
{
    // Albums 2 and 3 lie under album 1, while album 4 is a separate root. This separates "an album
    // with its children" from "all documents".
    exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (2, 1, 'A'), (3, 1, 'B'), (4, -1, 'C')"));
    const int d1 = doc(QStringLiteral("one"), QStringLiteral("jpg"), 1);
    const int d2 = doc(QStringLiteral("two"), QStringLiteral("pdf"), 2);
    const int d3 = doc(QStringLiteral("three"), QStringLiteral("png"), 3);
    const int d4 = doc(QStringLiteral("four"), QStringLiteral("jpg"), 4);
    {
        TfmSearch s;
        s.PrepareKind(SearchKindId::Document, -1, {}, true);
        // Without a chosen album the list covers album 1 and the albums below it, so the document
        // in album 4 is missing.
        EXPECT_EQ(listed(s), (QSet<int>{d1, d2, d3}));
        s.selectAlbum(2);
        EXPECT_EQ(listed(s), (QSet<int>{d2}));
        s.selectAlbum(4);
        EXPECT_EQ(listed(s), (QSet<int>{d4}));
        // Table mode is kept for the next opening.
        s.showDocView(0);
        // Closing the dialog stores the view mode, even when it is closed by Cancel.
        s.done(QDialog::Rejected);
    }
    {
        TfmSearch s;
        // A new dialog with the image filter. It starts in the table mode left by the first one.
        // The PDF is dropped by the filter, and the JPEG in album 4 is still outside the listed
        // albums.
        s.PrepareKind(SearchKindId::Document, -1, {QStringLiteral("ONLY_IMAGE"), -1, -1}, false);
        EXPECT_EQ(s.docView(), 0);
        EXPECT_EQ(listed(s), (QSet<int>{d1, d3}));

        // View: a missing file is an error; an existing one opens through the URL opener.
        QList<QUrl> opened;
        // Replaces the desktop's opener with one that records the address, so no viewer starts
        // during the test. It refers to a local list and is therefore removed again at the end of
        // the block.
        shell::setUrlOpener([&](const QUrl& u) {
            opened << u;
            return true;
        });
        // The path lies in the project's temporary folder, but no file exists there yet.
        const QString path = tempDir->file(QStringLiteral("one.jpg"));
        exec(QStringLiteral("UPDATE DOC SET FILE_PATH = ? WHERE DOC_ID = ?"), {{{}, path}, {{}, d1}});
        // The path was changed by SQL behind the dialog's back, so the list is prepared again to
        // pick it up.
        s.PrepareKind(SearchKindId::Document, -1, {QStringLiteral("ONLY_IMAGE"), -1, -1}, false);
        s.selectKey(d1);
        messages.answer(ui::Button::Ok);
        s.bnViewClick();
        ASSERT_FALSE(messages.asked().empty());
        EXPECT_EQ(messages.asked().back().text, QStringLiteral("The file does not exist."));
        const QByteArray jpeg = kl::test::encodedPicture(QImage(8, 8, QImage::Format_RGB32), "jpeg");
        ASSERT_TRUE(kl::test::writeBytes(path, jpeg));
        // No answer is queued this time, because opening an existing file should show no message.
        s.bnViewClick();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(path));
        // A file that became a link to one outside is never handed to the desktop.
        ASSERT_TRUE(kl::test::writeBytes(tempDir->file(QStringLiteral("home/private.jpg")), jpeg));
        // QFile::link does not replace an existing file, so the picture has to go before the link
        // takes its name.
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(tempDir->file(QStringLiteral("home/private.jpg")), path));
        // The expected message has the same text as the one before. Only the growth of the log
        // shows that it was given a second time.
        const std::size_t asked = messages.asked().size();
        messages.answer(ui::Button::Ok);
        s.bnViewClick();
        EXPECT_EQ(opened.size(), 1);
        ASSERT_EQ(messages.asked().size(), asked + 1);
        EXPECT_EQ(messages.asked().back().text, QStringLiteral("The file does not exist."));
        shell::setUrlOpener({});
    }
}

} // namespace

namespace {

TEST_F(SearchKindsTest, GroupedListsWarnOnAGroupRow)
{
    exec(QStringLiteral("DELETE FROM CEMETERY"));
    // Three cemeteries in two cities, so one group holds two rows and the other just one.
    const int a = insert(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, CITY_NAME) VALUES ('Новое', 'Тула')"));
    insert(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, CITY_NAME) VALUES ('Старое', 'Тула')"));
    const int c = insert(QStringLiteral("INSERT INTO CEMETERY (CEMETERY_NAME, CITY_NAME) VALUES ('Южное', 'Орёл')"));
    TfmSearch d;
    d.PrepareKind(SearchKindId::Cemetery, c, {}, false);
    d.show();
    QAbstractItemModel* m = d.grdList->model();
    ASSERT_EQ(m->rowCount(), 2); // two cities
    // A group row shows the city and the number of its rows. Орёл comes before Тула although its
    // cemetery was inserted last.
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("Орёл (1)"));
    EXPECT_EQ(m->rowCount(m->index(1, 0)), 2);
    EXPECT_EQ(d.currentKey(), c);
    // The result is negative when the key is not listed. The row sought here stands below a group,
    // so the search has to look deeper than the top level.
    EXPECT_EQ(d.selectKey(a) >= 0, true);
    EXPECT_EQ(d.currentKey(), a);
    // A group row chosen: the kind's warning, the dialog stays.
    d.grdList->setCurrentIndex(m->index(1, 0));
    messages.answer(ui::Button::Ok);
    d.bnOk->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_FALSE(messages.asked().empty());
    EXPECT_EQ(messages.asked().back().text, GetUIString(LocRes::sWarnSelectCemetery));
    // A data row closes it.
    d.selectKey(a);
    d.bnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.chosen(), (SearchResult{{a, QStringLiteral("Новое")}}));
}

} // namespace

namespace {

TEST_F(SearchKindsTest, ListColumnsAreKeptPerList)
{
    {
        TfmSearch d;
        d.PrepareKind(SearchKindId::Country, -1, {}, false);
        // Changes both sides of the layout: section 2 is hidden, and section 1 is moved to the
        // front.
        d.grdList->header()->setSectionHidden(2, true);
        d.grdList->header()->moveSection(1, 0);
        // The layout is written when the dialog closes, so the next dialog has to be created after
        // this.
        d.done(QDialog::Rejected);
    }
    TfmSearch again;
    again.PrepareKind(SearchKindId::Country, -1, {}, false);
    EXPECT_TRUE(again.grdList->header()->isSectionHidden(2));
    // Visual position 0 for logical section 1 shows that the move was restored along with the
    // hidden column.
    EXPECT_EQ(again.grdList->header()->visualIndex(1), 0);
    // Another list keeps its own.
    TfmSearch other;
    // A different kind must not inherit the country list's hidden column, so the layout has to be
    // stored under the list and not once for the whole dialog.
    other.PrepareKind(SearchKindId::Speciality, -1, {}, false);
    EXPECT_FALSE(other.grdList->header()->isSectionHidden(2));
}

} // namespace

namespace {

TEST_F(SearchKindsTest, BattlesFormATreeEvenWithLoops)
{
    exec(QStringLiteral("DELETE FROM BATTLE"));
    // A parent of -1 marks a top row.
    const int war = insert(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (-1, 'Война')"));
    const int campaign = insert(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (?, 'Кампания')"), {{{}, war}});
    const int battle = insert(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (?, 'Битва')"), {{{}, campaign}});
    // Starts without a parent, as the key of its later parent is not known yet. The update below
    // then points it at its own child, so the two rows are each other's parent.
    const int e = insert(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (NULL, 'Э')"));
    const int f = insert(QStringLiteral("INSERT INTO BATTLE (PARENT_ID, BATTLE_NAME) VALUES (?, 'Ф')"), {{{}, e}});
    exec(QStringLiteral("UPDATE BATTLE SET PARENT_ID = ? WHERE BATTLE_ID = ?"), {{{}, f}, {{}, e}});
    TfmSearch d;
    d.PrepareKind(SearchKindId::Battle, battle, {}, false);
    QAbstractItemModel* m = d.grdList->model();
    EXPECT_EQ(d.currentKey(), battle);
    EXPECT_EQ(d.grdList->currentIndex().parent().parent().isValid(), true); // war > campaign > battle
    // Neither row of the loop can be reached from a top row. Both are listed at the top level
    // instead, so no record is lost and building the tree comes to an end.
    EXPECT_EQ(m->rowCount(), 3); // the war and the two rows of the loop
    // The choice can be read without clicking OK, as it follows the current row.
    EXPECT_EQ(d.chosen(), (SearchResult{{battle, QStringLiteral("Битва")}}));
}

} // namespace

namespace {

// Each in-place column edits with its own editor, and what it chooses is
// written to the project at once: coded values and countries from their
// lists, years in a spin box, pictures through the picture menu.
TEST_F(SearchKindsTest, InPlaceCellsEditWithTheirOwnEditors)
{
    LoadDictionaries();
    exec(QStringLiteral("DELETE FROM DESEASE"));
    const int country = insert(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_NAME) VALUES ('Норвегия')"));
    const int disease = insert(QStringLiteral("INSERT INTO DESEASE (DESEASE_NAME) VALUES ('Корь')"));
    const int org = insert(QStringLiteral("INSERT INTO ORG (ORG_NAME) VALUES ('Общество трезвости')"));
    const int school = insert(QStringLiteral("INSERT INTO SCHOOL (SCHOOL_NAME, START_YEAR) VALUES ('Гимназия', 1870)"));
    const int rank = insert(QStringLiteral("INSERT INTO MILI_RANK (MILI_RANK_NAME) VALUES ('Поручик')"));
    // The country query was loaded with the dictionaries, before Норвегия was inserted. It is
    // opened again so that the new row is included.
    dmMain->qryCountry->close();
    dmMain->qryCountry->open();
    const QString picture = tempDir->path() + QStringLiteral("/emblem.png");
    {
        // Wider than the stored limit of 400, so saving it has to scale it down.
        QImage img(900, 300, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        ASSERT_TRUE(img.save(picture));
    }
    enum class Edit { Combo, Spin, Picture, ClearPicture };
    struct Case {
        // The table, key and field names serve twice: the field finds the column in the list, and
        // all three form the query that reads the stored value back.
        int kind, id;
        const char* table;
        const char* key;
        const char* field;
        Edit edit;
    };
    // The order of the last two rows matters. The first stores a picture in the rank's STRAP_FOTO
    // and the second removes it, so the second cannot run alone.
    const Case cases[] = {
        {SearchKindId::Desease, disease, "DESEASE", "DESEASE_ID", "KIND_ID", Edit::Combo},
        {SearchKindId::Org, org, "ORG", "ORG_ID", "COUNTRY_ID", Edit::Combo},
        {SearchKindId::Org, org, "ORG", "ORG_ID", "YEAR_START", Edit::Spin},
        {SearchKindId::School, school, "SCHOOL", "SCHOOL_ID", "START_YEAR", Edit::Spin},
        {SearchKindId::School, school, "SCHOOL", "SCHOOL_ID", "EMBLEM", Edit::Picture},
        {SearchKindId::Country, country, "COUNTRY", "COUNTRY_ID", "IMAGE_FOTO", Edit::Picture},
        {SearchKindId::MiliRank, rank, "MILI_RANK", "MILI_RANK_ID", "COUNTRY_ID", Edit::Combo},
        {SearchKindId::MiliRank, rank, "MILI_RANK", "MILI_RANK_ID", "STRAP_FOTO", Edit::Picture},
        {SearchKindId::MiliRank, rank, "MILI_RANK", "MILI_RANK_ID", "STRAP_FOTO", Edit::ClearPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        TfmSearch d;
        d.PrepareKind(c.kind, c.id, {}, false);
        d.show();
        // The column's position comes from the kind's own definition, so the table above stays
        // valid when columns are added or moved.
        const SearchKind* k = searchKind(c.kind);
        int column = -1;
        for (int i = 0; i < static_cast<int>(k->columns.size()); ++i)
            if (k->columns[i].field == QLatin1String(c.field))
                column = i;
        // Fails the case if the field is not among the kind's columns; the index is still -1 then.
        ASSERT_GE(column, 0);
        // A grouped list's rows stand under their group rows.
        const QModelIndex cell = d.grdList->currentIndex().siblingAtColumn(column);
        ASSERT_TRUE(cell.flags() & Qt::ItemIsEditable);
        // Calls the delegate directly instead of opening the editor in the view. The test can then
        // fill and commit it step by step, without depending on focus or key events.
        QAbstractItemDelegate* delegate = d.grdList->itemDelegateForIndex(cell);
        QStyleOptionViewItem option;
        // The test owns the editor although its parent is the list. Declared after the dialog, it
        // is destroyed first and leaves its parent; in the reverse order it would be deleted
        // twice.
        std::unique_ptr<QWidget> editor(delegate->createEditor(d.grdList->viewport(), option, cell));
        ASSERT_TRUE(editor);
        delegate->setEditorData(editor.get(), cell);
        // Reads the database and not the list. OK is never clicked here, so a value found this way
        // was written by the edit itself.
        auto stored = [&] {
            return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(QLatin1String(c.field), QLatin1String(c.table), QLatin1String(c.key)),
                          {{{}, c.id}});
        };
        QVariant expected;
        switch (c.edit) {
        case Edit::Combo: {
            auto* box = qobject_cast<QComboBox*>(editor.get());
            ASSERT_NE(box, nullptr);
            ASSERT_GT(box->count(), 0);
            box->setCurrentIndex(box->count() - 1);
            delegate->setModelData(box, d.grdList->model(), cell);
            // The cell shows the text of the chosen entry, while the stored field only has to be
            // filled: it holds the code or key behind that text.
            EXPECT_EQ(cell.data().toString(), box->currentText());
            expected = stored();
            EXPECT_FALSE(expected.isNull());
            break;
        }
        case Edit::Spin: {
            auto* box = qobject_cast<QSpinBox*>(editor.get());
            ASSERT_NE(box, nullptr);
            // Differs from the school's starting year of 1870, and the organisation starts with no
            // year at all, so the value read back must come from this edit.
            box->setValue(1905);
            delegate->setModelData(box, d.grdList->model(), cell);
            EXPECT_EQ(stored().toInt(), 1905);
            EXPECT_EQ(cell.data().toString(), QStringLiteral("1905"));
            break;
        }
        case Edit::Picture: {
            // The actions of the picture menu belong to the delegate's item, so the test takes
            // that item and calls them without opening the menu.
            auto* item = qobject_cast<PictureCellItem*>(static_cast<ui::RepositoryDelegate*>(delegate)->item());
            ASSERT_NE(item, nullptr);
            // The next line asks for a file, and this queues the path as the answer.
            messages.answer(picture);
            item->loadFromDisk(editor.get());
            delegate->setModelData(editor.get(), d.grdList->model(), cell);
            // Stored as the reference editors store pictures: JPEG, 400 wide at most.
            EXPECT_EQ(QImage::fromData(stored().toByteArray()).size(), QSize(400, 133));
            // A picture cell has no text, so the raw bytes never appear as characters in the list.
            EXPECT_TRUE(cell.data().toString().isEmpty());
            break;
        }
        case Edit::ClearPicture: {
            auto* item = qobject_cast<PictureCellItem*>(static_cast<ui::RepositoryDelegate*>(delegate)->item());
            ASSERT_NE(item, nullptr);
            // Makes sure that there is a picture to remove, so the check below cannot pass on a
            // field that was empty from the start.
            ASSERT_FALSE(stored().isNull());
            item->remove(editor.get());
            delegate->setModelData(editor.get(), d.grdList->model(), cell);
            // Removing stores null and not an empty value.
            EXPECT_TRUE(stored().isNull());
            break;
        }
        }
    }
}

// A lookup cell open in the organisations list, as a genealogist meets it.
TEST_F(SearchKindsTest, InPlaceLookupScreenshot)
{
    LoadDictionaries();
    for (const char* name : {"Российская империя", "Франция", "Пруссия", "Австрийская империя"})
        insert(QStringLiteral("INSERT INTO COUNTRY (COUNTRY_NAME) VALUES (?)"), {{{}, QString::fromUtf8(name)}});
    // Opened again after the inserts, or the lookup would not offer the new countries.
    dmMain->qryCountry->close();
    dmMain->qryCountry->open();
    const int empire = scalar(QStringLiteral("SELECT COUNTRY_ID FROM COUNTRY WHERE COUNTRY_NAME = 'Российская империя'")).toInt();
    int first = 0;
    const struct {
        const char* name;
        const char* full;
        int year;
    } orgs[] = {{"Общество трезвости", "Тульское общество трезвости", 1894},
                {"Красный Крест", "Российское общество Красного Креста", 1867},
                {"Вольное экономическое общество", "Императорское Вольное экономическое общество", 1765}};
    for (const auto& o : orgs) {
        const int id = insert(QStringLiteral("INSERT INTO ORG (ORG_NAME, LONG_NAME, YEAR_START, COUNTRY_ID) VALUES (?, ?, ?, ?)"),
                              {{{}, QString::fromUtf8(o.name)}, {{}, QString::fromUtf8(o.full)}, {{}, o.year}, {{}, empire}});
        // Keeps the key of the first organisation only, which becomes the current row. Zero means
        // that none is stored yet.
        first = first ? first : id;
    }
    TfmSearch d;
    d.PrepareKind(SearchKindId::Org, first, {}, false);
    // A fixed size keeps the picture comparable from run to run.
    d.resize(1042, 460);
    d.show();
    // Lets the dialog lay itself out before the cell is used. The same is done after opening the
    // editor and after opening its popup, as each needs a pass of the event loop to appear.
    QCoreApplication::processEvents();
    const SearchKind* k = searchKind(SearchKindId::Org);
    int column = -1;
    for (int i = 0; i < static_cast<int>(k->columns.size()); ++i)
        if (k->columns[i].field == QLatin1String("COUNTRY_ID"))
            column = i;
    ASSERT_GE(column, 0);
    const QModelIndex cell = d.grdList->currentIndex().siblingAtColumn(column);
    // Opens the editor through the view this time, so that it sits in its cell as the user would
    // see it.
    d.grdList->edit(cell);
    QCoreApplication::processEvents();
    auto* box = qobject_cast<QComboBox*>(d.grdList->indexWidget(cell));
    ASSERT_NE(box, nullptr);
    box->showPopup();
    QCoreApplication::processEvents();
    QPixmap shot = d.grab();
    // The popup is a window of its own and is missing from the picture of the dialog. It is
    // grabbed separately and painted at its place, with its screen position converted to the
    // dialog's coordinates.
    if (QWidget* popup = box->view()->window(); popup && popup->isVisible()) {
        QPainter over(&shot);
        over.drawPixmap(d.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    // Creates missing parent folders too and succeeds if the folder already exists, so repeated
    // runs overwrite the same picture.
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/pick-inplace-lookup.png")));
    // Closes the popup window before the dialog that it belongs to is destroyed.
    box->hidePopup();
}

} // namespace
