#include "common/strings/UIStrings.h"
#include "database/PersonEvents.h"
#include "editors/search/SearchKinds.h"
#include "editors/search/SearchListModel.h"
#include "editors/search/ShowSearch.h"
#include "editors/search/TfmSearch.h"
#include "platform/core/Error.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"
#include "support/TestPictures.h"

#include <QCheckBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>

using namespace kl;

namespace {

class SearchTest : public test::DmTestProject {
public:
    int doc(const QString& name, const QString& ext, int album = 1)
    {
        exec(QStringLiteral("INSERT INTO DOC (ALBUM_ID, DOC_NAME, FILE_NAME, FILE_EXT) VALUES (?, ?, ?, ?)"),
             {{{}, album}, {{}, name}, {{}, QString(name + QLatin1Char('.') + ext.toLower())}, {{}, ext}});
        return static_cast<int>(conn().lastInsertId());
    }
    QSet<int> listed(TfmSearch& d)
    {
        QSet<int> keys;
        for (int r = 0; r < d.visibleRowCount(); ++r) {
            d.grdList->setCurrentIndex(d.grdList->model()->index(r, 0));
            keys.insert(d.currentKey());
        }
        return keys;
    }

    // The person pick read key by key shows what the whole query gives, in
    // its order, for anybody and for the two sexes of an event's roles.
    void expectPickEqualsWholeQuery()
    {
        const SearchKind* kind = searchKind(SearchKindId::Person);
        ASSERT_NE(kind, nullptr);

        const TPersParam params[] = {{QStringLiteral("ALL"), -1, -1}, {QStringLiteral("EVENT"), 83, 5},
                                     {QStringLiteral("EVENT"), 83, 6}};
        for (const TPersParam& param : params) {
            SCOPED_TRACE(param.Role.toStdString() + " " + std::to_string(param.ID2));
            db::Params bound;
            SearchListModel whole(*kind);
            whole.load(conn(), kind->sql(conn(), param, false, bound), bound);
            ASSERT_GT(whole.rowCount(), 128);

            TfmSearch d;
            d.PrepareKind(SearchKindId::Person, -1, param, false);
            QAbstractItemModel* shown = d.grdList->model();
            ASSERT_EQ(shown->rowCount(), whole.rowCount());
            QList<int> expectedKeys;
            for (int r = 0; r < whole.rowCount(); ++r)
                expectedKeys << whole.value(r, QStringLiteral("PERS_ID")).toInt();
            EXPECT_EQ(d.shownKeys(), expectedKeys);
            // From the last row up, so that rows are read out of order.
            for (int r = whole.rowCount() - 1; r >= 0; --r)
                for (int c = 0; c < whole.columnCount(); ++c)
                    ASSERT_EQ(shown->data(shown->index(r, c)), whole.data(whole.index(r, c))) << "row " << r << " column " << c;
            EXPECT_EQ(d.selectKey(expectedKeys.back()), whole.rowCount() - 1);
            // The typed filter meets rows not read yet.
            int matching = 0;
            for (int r = 0; r < whole.rowCount(); ++r)
                for (int c = 0; c < whole.columnCount(); ++c)
                    if (whole.data(whole.index(r, c)).toString().contains(QStringLiteral("елена"), Qt::CaseInsensitive)) {
                        ++matching;
                        break;
                    }
            TfmSearch filtered;
            filtered.PrepareKind(SearchKindId::Person, -1, param, false);
            filtered.setFilterText(QStringLiteral("ЕЛЕНА"));
            EXPECT_EQ(filtered.visibleRowCount(), matching);
        }
    }

    ui::ScriptedDialogs messages;
    ui::ScriptedModals modals;
};

} // namespace

TEST_F(SearchTest, EachBuiltKindHasItsCaptionAndOthersRaise)
{
    const std::pair<int, LocRes> captions[] = {{0, LocRes::sEvenTypeSearch}, {1, LocRes::sSearchPers},
                                               {3, LocRes::sSearchDoc},      {9, LocRes::sSearchCemet},
                                               {14, LocRes::sSearchGender},  {15, LocRes::sSearchSource}};
    for (const auto& [kind, caption] : captions) {
        TfmSearch d;
        d.PrepareKind(kind, -1, {QStringLiteral("ALL"), -1, -1}, false);
        EXPECT_EQ(d.windowTitle(), GetUIString(caption)) << kind;
    }
    TfmSearch d;
    EXPECT_THROW(d.PrepareKind(19, -1, {}, false), Error);
}

TEST_F(SearchTest, EventRoleNarrowsPersonsBySex)
{
    const int man = addPerson(QStringLiteral("Иванов Пётр"), QStringLiteral("M"));
    const int woman = addPerson(QStringLiteral("Иванова Анна"), QStringLiteral("F"));
    const int unknown = addPerson(QStringLiteral("Некто"), QStringLiteral("N"));
    struct {
        int type, role;
        QSet<int> expected;
    } cases[] = {
        {83, 5, {man}},                   // the groom: the type also has the bride's role
        {83, 6, {woman}},                 // the bride
        {67, 2, {woman}},                 // the birth's mother
        {67, 3, {man}},                   // the birth's father
        {67, 1, {man, woman, unknown}},   // the child: anybody
        {67, 9999, {man, woman, unknown}} // an unknown role: anybody
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.role);
        TfmSearch d;
        d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("EVENT"), c.type, c.role}, false);
        EXPECT_EQ(listed(d), c.expected);
    }
}

// The persons' list reads its keys in order and each row when shown. For
// anybody and for a role of one sex it lists the rows the whole query lists,
// in the same order, with the same cell texts: names in several scripts and
// cases (the order is that of the upper-cased names, ties by key), a name
// that grows when upper-cased, no name at all, sexes in either case, and more
// rows than one read takes, so that rows come from several reads.
TEST_F(SearchTest, PersonListReadByKeyEqualsTheWholeQuery)
{
    // Names in every case style: upper-casing changes their byte order.
    const char* names[] = {"apple", "Banana", "ёлка", "Елена", "ЁЖИК", "ґанок", "Ґава", "іван", "Їжак", "єва",
                           "Straße", "STRASSE", "strasse", "Ωmega", "ωmega", "ǆungla", "", "zz", "Zz", "Зоя"};
    const char* sexes[] = {"M", "F", "m", "f", "N"};
    int i = 0;
    for (int round = 0; round < 20; ++round)
        for (const char* name : names) {
            addPerson(QString::fromUtf8(name) + (round % 3 == 0 ? QString() : QString::number(round % 4)),
                      QString::fromLatin1(sexes[i % 5]), i % 2 == 0);
            ++i;
        }
    exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES ('M', NULL, 1)"), {});
    exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES (NULL, 'Без пола', 1)"), {});
    expectPickEqualsWholeQuery();
}

TEST_F(SearchTest, PersonListInNameOrderEqualsTheWholeQuery)
{
    // Names written in one case style keep their order when upper-cased: the
    // keys are taken in index order. Persons of one name are added with the
    // sexes out of key order (the index orders them by sex), persons without
    // a name among them.
    const char* names[] = {"Алексеев Иван", "Алексеева Анна", "Ёлкин Пётр", "Иванов", "Иванов Иван", "Smith John",
                           "Smith John Jr", "Ärger", "Зоя"};
    const char* sexes[] = {"N", "F", "M", "f", "m"};
    int i = 0;
    for (int round = 0; round < 40; ++round)
        for (const char* name : names) {
            addPerson(QString::fromUtf8(name), QString::fromLatin1(sexes[i % 5]), i % 2 == 0);
            ++i;
            if (i % 40 == 0)
                exec(QStringLiteral("INSERT INTO PERS (SEX, DISPLAY_NAME, IS_LIFE) VALUES (?, NULL, 1)"),
                     {{{}, QString::fromLatin1(sexes[(i / 40) % 5])}});
        }
    expectPickEqualsWholeQuery();
}

TEST_F(SearchTest, FilterSingleAndSeveralChoices)
{
    const int a = addPerson(QStringLiteral("Петров Иван"));
    const int b = addPerson(QStringLiteral("петрова Мария"), QStringLiteral("F"));
    addPerson(QStringLiteral("Сидоров Олег"));
    {
        TfmSearch d;
        d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("ALL"), -1, -1}, false);
        EXPECT_EQ(d.visibleRowCount(), 3);
        d.setFilterText(QStringLiteral("ПЕТРОВ"));
        EXPECT_EQ(d.visibleRowCount(), 2);
        // several choices are not asked for: one record
        d.selectKey(a);
        d.selectKey(b, true);
        EXPECT_EQ(d.chosen(), (SearchResult{{b, QStringLiteral("петрова Мария")}}));
    }
    modals.push([&](QDialog& dlg) -> int {
        auto& d = dynamic_cast<TfmSearch&>(dlg);
        d.selectKey(a);
        d.selectKey(b, true);
        d.bnOk->click();
        return d.result();
    });
    SearchResult result;
    EXPECT_TRUE(ShowSearch(SearchKindId::Person, -1, {QStringLiteral("ALL"), -1, -1}, result, true));
    EXPECT_EQ(result, (SearchResult{{a, QStringLiteral("Петров Иван")}, {b, QStringLiteral("петрова Мария")}}));

    // Cancel leaves the caller's map alone
    modals.push([](QDialog& dlg) -> int {
        dynamic_cast<TfmSearch&>(dlg).bnCancel->click();
        return dlg.result();
    });
    SearchResult untouched;
    EXPECT_FALSE(ShowSearch(SearchKindId::Person, -1, {QStringLiteral("ALL"), -1, -1}, untouched, false));
    EXPECT_TRUE(untouched.isEmpty());
}

TEST_F(SearchTest, OkOnAnEmptyListWarnsAndStays)
{
    exec(QStringLiteral("DELETE FROM DYNASTY"));
    TfmSearch d;
    d.PrepareKind(SearchKindId::Dynasty, -1, {}, false);
    messages.answer(ui::Button::Ok);
    d.show();
    d.bnOk->click();
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, GetUIString(LocRes::sSelectGender));
    EXPECT_EQ(messages.asked()[0].caption, GetUIString(LocRes::sWarning));
    EXPECT_TRUE(d.isVisible());
    // a filter that hides every row counts as empty too
    exec(QStringLiteral("INSERT INTO DYNASTY (DYNASTY_NAME) VALUES ('Романовы')"));
    d.PrepareKind(SearchKindId::Dynasty, -1, {}, false);
    d.setFilterText(QStringLiteral("Рюриковичи"));
    messages.answer(ui::Button::Ok);
    d.bnOk->click();
    EXPECT_TRUE(d.isVisible());
    d.setFilterText(QString());
    d.bnOk->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(SearchTest, PositionsOnTheCurrentRecord)
{
    struct {
        int current;
        int expected;
    } cases[] = {{2, 2}, {-1, -2}, {0, -2}, {999, -2}};
    TfmSearch probe;
    probe.PrepareKind(SearchKindId::Cemetery, -1, {}, false);
    const int first = probe.currentKey();
    for (const auto& c : cases) {
        TfmSearch d;
        d.PrepareKind(SearchKindId::Cemetery, c.current, {}, false);
        EXPECT_EQ(d.currentKey(), c.expected == -2 ? first : c.expected) << c.current;
    }
    SearchResult one;
    modals.push([](QDialog& dlg) -> int {
        dynamic_cast<TfmSearch&>(dlg).bnOk->click();
        return dlg.result();
    });
    EXPECT_TRUE(ShowSearch(SearchKindId::Cemetery, 2, {}, one, false));
    EXPECT_EQ(one, (SearchResult{{2, QStringLiteral("Ваганьковское кладбище")}}));
}

TEST_F(SearchTest, DocumentsOnlyPicturesAndThePersonsOwn)
{
    // Album 1 is the top album every new project holds.
    exec(QStringLiteral("INSERT INTO ALBUM (ALBUM_ID, PARENT_ID, ALBUM_NAME) VALUES (2, 1, 'Sub')"));
    const int jpg = doc(QStringLiteral("photo"), QStringLiteral("JPG"));
    const int pdf = doc(QStringLiteral("letter"), QStringLiteral("PDF"));
    const int png = doc(QStringLiteral("scan"), QStringLiteral("png"), 2);
    const int pers = addPerson(QStringLiteral("Иванов"));
    exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {{{}, pers}, {{}, png}});

    TfmSearch all;
    all.PrepareKind(SearchKindId::Document, -1, {}, true);
    EXPECT_EQ(listed(all), (QSet<int>{jpg, pdf, png}));
    EXPECT_FALSE(all.cbOnlyPers->isVisibleTo(&all));

    TfmSearch pictures;
    pictures.PrepareKind(SearchKindId::Document, -1, {QStringLiteral("ONLY_IMAGE"), pers, -1}, false);
    EXPECT_TRUE(pictures.cbOnlyPers->isVisibleTo(&pictures));
    EXPECT_EQ(listed(pictures), (QSet<int>{jpg, png}));
    pictures.cbOnlyPers->setChecked(true);
    EXPECT_EQ(listed(pictures), (QSet<int>{png}));
    pictures.cbOnlyPers->setChecked(false);
    EXPECT_EQ(listed(pictures), (QSet<int>{jpg, png}));
}

// The gallery's groups as (caption, tags), in the order shown.
using GalleryGroups = std::vector<std::pair<QString, std::vector<int>>>;
GalleryGroups galleryGroups(const ui::IconGallery& gallery)
{
    GalleryGroups groups;
    for (int g = 0; g < gallery.groupCount(); ++g) {
        std::vector<int> tags;
        for (const auto& item : gallery.group(g).items)
            tags.push_back(item.tag);
        groups.emplace_back(gallery.group(g).caption, tags);
    }
    return groups;
}

// The gallery groups the shown documents by type in list order when the box
// is checked; the choice there is the dialog's result, and the box is kept
// for the next opening.
TEST_F(SearchTest, DocumentGalleryGroupsByType)
{
    // Listed by name: a letter, a portrait, a film, a photo of a house.
    const int letter = doc(QStringLiteral("А письмо"), QStringLiteral("PDF"));
    const int portrait = doc(QStringLiteral("Б портрет"), QStringLiteral("JPG"));
    const int film = doc(QStringLiteral("В свадьба"), QStringLiteral("avi"));
    const int house = doc(QStringLiteral("Г дом"), QStringLiteral("png"));
    auto typeOf = [&](const char* ext) {
        return conn()
            .scalar(QStringLiteral("SELECT DT.DOC_TYPE_NAME FROM FILE_EXT AS FE INNER JOIN DOC_TYPE AS DT "
                                   "ON FE.DOC_TYPE_ID = DT.DOC_TYPE_ID WHERE FE.FILE_EXT = ?"),
                    {{{}, QString::fromLatin1(ext)}})
            .toString();
    };
    const GalleryGroups all{{QString(), {letter, portrait, film, house}}};
    const GalleryGroups byType{{typeOf("PDF"), {letter}}, {typeOf("JPG"), {portrait, house}}, {typeOf("AVI"), {film}}};
    ASSERT_FALSE(typeOf("PDF").isEmpty());
    {
        TfmSearch d;
        d.PrepareKind(SearchKindId::Document, -1, {}, true);
        d.showDocView(1);
        EXPECT_TRUE(d.bnDocGroup->isVisibleTo(&d));
        d.bnDocGroup->setChecked(false);
        EXPECT_EQ(galleryGroups(*d.dxGalleryControl), all);
        d.bnDocGroup->setChecked(true);
        EXPECT_EQ(galleryGroups(*d.dxGalleryControl), byType);

        // Checking items in the gallery chooses them.
        d.dxGalleryControl->setCheckedTags({house, film}, house);
        const SearchResult chosen = d.chosen();
        EXPECT_EQ(QSet<int>(chosen.keyBegin(), chosen.keyEnd()), (QSet<int>{house, film}));
        // The table has no groups: the box goes with the gallery.
        d.showDocView(0);
        EXPECT_FALSE(d.bnDocGroup->isVisibleTo(&d));
        d.showDocView(1);
        d.done(QDialog::Rejected);
    }
    {
        TfmSearch d;
        d.PrepareKind(SearchKindId::Document, -1, {}, false);
        EXPECT_TRUE(d.bnDocGroup->isChecked());
        EXPECT_EQ(galleryGroups(*d.dxGalleryControl), byType);
        // The find box narrows the gallery and its groups alike.
        d.setFilterText(QStringLiteral("дом"));
        EXPECT_EQ(galleryGroups(*d.dxGalleryControl), (GalleryGroups{{typeOf("PNG"), {house}}}));
        EXPECT_EQ(d.currentKey(), house);
        d.bnDocGroup->setChecked(false);
        d.done(QDialog::Rejected);
    }
    {
        // A pick for a person narrows to the person's own documents instead.
        const int pers = addPerson(QStringLiteral("Иванов"));
        TfmSearch d;
        d.PrepareKind(SearchKindId::Document, -1, {QString(), pers, -1}, false);
        d.showDocView(1);
        EXPECT_FALSE(d.bnDocGroup->isChecked());
        EXPECT_FALSE(d.bnDocGroup->isVisibleTo(&d));
        EXPECT_EQ(galleryGroups(*d.dxGalleryControl), all);
    }
}

TEST_F(SearchTest, DocumentGalleryGroupedScreenshot)
{
    auto picture = [](QColor sky, QColor ground) {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(sky);
        QPainter p(&image);
        p.fillRect(QRect(0, 80, 160, 40), ground);
        p.setBrush(QColor(0xe8, 0xd0, 0xb0));
        p.drawEllipse(QRect(60, 30, 40, 50));
        return test::encodedPicture(image, "jpeg", 85);
    };
    const struct {
        const char* name;
        const char* ext;
        QColor sky;
    } docs[] = {{"Венчание Ивана и Анны, 1898", "JPG", QColor(0x9c, 0xb8, 0xd0)},
                {"Метрическая книга, с. Покровское", "PDF", {}},
                {"Дом Ивановых в Туле", "JPG", QColor(0xb0, 0xc4, 0xde)},
                {"Семейная хроника 1960-х", "AVI", {}},
                {"Портрет Анны Петровны", "JPG", QColor(0xd8, 0xc8, 0xa8)},
                {"Послужной список Петра Иванова", "PDF", {}},
                {"Выпускной класс, 1952", "PNG", QColor(0xa8, 0xb8, 0x98)}};
    for (const auto& d : docs) {
        const int id = doc(QString::fromUtf8(d.name), QString::fromLatin1(d.ext));
        if (d.sky.isValid())
            exec(QStringLiteral("UPDATE DOC SET IMAGE_FOTO = ? WHERE DOC_ID = ?"),
                 {{{}, picture(d.sky, QColor(0x6a, 0x8a, 0x4a))}, {{}, id}});
    }
    TfmSearch d;
    d.PrepareKind(SearchKindId::Document, -1, {}, true);
    d.showDocView(1);
    d.bnDocGroup->setChecked(true);
    d.resize(980, 560);
    d.show();
    QCoreApplication::processEvents();
    // Each group starts a line of its own under its caption.
    const QListView* view = d.dxGalleryControl->view();
    const QModelIndex firstHeader = view->model()->index(0, 0);
    const int firstGroup = static_cast<int>(d.dxGalleryControl->group(0).items.size());
    const QModelIndex secondHeader = view->model()->index(firstGroup + 1, 0);
    ASSERT_EQ(firstHeader.data().toString(), d.dxGalleryControl->group(0).caption);
    EXPECT_GT(view->visualRect(firstHeader).width(), view->viewport()->width() / 2);
    EXPECT_EQ(secondHeader.data().toString(), d.dxGalleryControl->group(1).caption);
    EXPECT_GE(view->visualRect(secondHeader).top(), view->visualRect(view->model()->index(firstGroup, 0)).bottom());
    const QPixmap shot = d.grab();
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/doc-gallery-grouped.png")));
}

TEST_F(SearchTest, TextsFromTheProjectArePlain)
{
    const int id = addPerson(QStringLiteral("<b>bold</b> <img src=x>"));
    TfmSearch d;
    d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("ALL"), -1, -1}, false);
    d.selectKey(id);
    // the view draws DisplayRole as text; the value is handed over unchanged
    const QModelIndex name = d.grdList->model()->index(d.grdList->currentIndex().row(), 1);
    EXPECT_EQ(name.data().toString(), QStringLiteral("<b>bold</b> <img src=x>"));
    EXPECT_EQ(d.chosen().value(id), QStringLiteral("<b>bold</b> <img src=x>"));
}

// The pick for anybody sizes its columns from the rows a screen shows, not
// from every row of the project: a long name among the first rows widens its
// column, a longer one far down the list does not.
TEST_F(SearchTest, ColumnsFitTheRowsShown)
{
    {
        db::Transaction t(conn());
        addPerson(QStringLiteral("Aaberg Wilhelmina Theodora Augusta"));
        for (int i = 0; i < 3000; ++i)
            addPerson(QStringLiteral("Moe %1").arg(i, 4, 10, QLatin1Char('0')));
        addPerson(QStringLiteral("Zz ") + QString(200, QLatin1Char('W')));
        t.commit();
    }
    // No layout stored by an earlier pick: the widths are the dialog's own.
    Registry().deleteKey(QString::fromLatin1(TfmSearch::kRegistryKey));
    TfmSearch d;
    d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("ALL"), -1, -1}, false);
    d.resize(900, 420);
    d.show();
    QCoreApplication::processEvents();
    QAbstractItemModel* m = d.grdList->model();
    int nameColumn = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == GetUIString(LocRes::sPersonName))
            nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    ASSERT_EQ(m->data(m->index(0, nameColumn)).toString(), QStringLiteral("Aaberg Wilhelmina Theodora Augusta"));
    const QFontMetrics fm(d.grdList->font());
    EXPECT_GE(d.grdList->columnWidth(nameColumn), fm.horizontalAdvance(QStringLiteral("Aaberg Wilhelmina Theodora Augusta")));
    EXPECT_LT(d.grdList->columnWidth(nameColumn), fm.horizontalAdvance(QString(60, QLatin1Char('W'))));
    for (int c = 0; c < m->columnCount(); ++c) {
        if (!d.grdList->isColumnHidden(c)) {
            EXPECT_GE(d.grdList->columnWidth(c), d.grdList->header()->sectionSizeHint(c)) << c;
        }
    }
}

TEST_F(SearchTest, Screenshot)
{
    const char* const names[] = {"Иванов Пётр Сергеевич", "Иванова Анна Петровна", "Петров Иван Ильич",
                                 "Сидорова Мария Ивановна", "Смирнов Алексей", "Кузнецова Ольга Николаевна"};
    int i = 0;
    for (const char* n : names) {
        ++i;
        addPerson(QString::fromUtf8(n), (i % 2) ? QStringLiteral("M") : QStringLiteral("F"), i % 3 != 1,
                  addDate(1873 + i * 7, 3, 12));
    }
    exec(QStringLiteral("UPDATE PERS SET NOTES = 'Записан в метрической книге' WHERE PERS_ID % 2 = 0"));
    TfmSearch d;
    d.PrepareKind(SearchKindId::Person, -1, {QStringLiteral("ALL"), -1, -1}, false);
    d.resize(900, 420);
    d.setFilterText(QStringLiteral("ива"));
    d.show();
    QCoreApplication::processEvents();
    const QPixmap shot = d.grab();
    const QString folder = test::binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/pick-person.png")));
}

// The source pick shows a source's type by its name (the type list's), and a
// type word of the source's own as written.
TEST_F(SearchTest, SourceTypesShowTheirNames)
{
    LoadDictionaries();
    const SearchKind* kind = searchKind(SearchKindId::Source);
    ASSERT_NE(kind, nullptr);
    // MEDIA_TYPE is a text column holding the type's code.
    const QString name = dmMain->edrepSourType.displayText(QVariant(QStringLiteral("1")));
    ASSERT_FALSE(name.isEmpty());
    const SearchColumn* type = nullptr;
    for (const SearchColumn& c : kind->columns)
        if (c.field == QStringLiteral("MEDIA_TYPE"))
            type = &c;
    ASSERT_NE(type, nullptr);
    ASSERT_TRUE(type->text);
    EXPECT_EQ(type->text(QVariant(QStringLiteral("1"))), name);
    EXPECT_EQ(type->text(QVariant(QStringLiteral("Census"))), QStringLiteral("Census"));
    const auto field = [](const QString& f) { return f == QStringLiteral("MEDIA_TYPE") ? QVariant(QStringLiteral("1")) : QVariant(); };
    EXPECT_EQ(kind->groupText(field), name);
}
