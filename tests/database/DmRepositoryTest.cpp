/*
 * Exercises the shared repository of the data module: memory tables, value lists, dictionary
 * items, grid styles, pictures, image lists and the picture dialog. Each test gets its own module
 * from the fixture, checks what it holds right after creation, and then changes it where the
 * behaviour depends on a change. Captions start out in Russian; localizeRepository() asks a lookup
 * function for the text of each key and rewrites them, and english() plays that function here. The
 * small helpers flatten tables and lists into string lists so that content and order are compared
 * together.
 */
#include "database/TdmMain.h"
#include "database/repository/DmImages.h"
#include "platform/db/DatasetModel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RepositoryDelegate.h"
#include "support/DataModuleFixture.h"
#include "support/TempDir.h"

#include <QFile>
#include <QHash>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// The texts are read as UTF-8, so Cyrillic literals would work here as well as ASCII ones.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Reads by visible position, with storedRow() mapping it to the stored row, so the helper needs no
// first() or next() on the dataset under test.
QStringList column(db::Dataset& ds, const QString& field)
{
    QStringList out;
    for (int v = 0; v < ds.recordCount(); ++v)
        out << ds.valueAt(ds.storedRow(v), ds.fieldIndex(field)).toString();
    return out;
}

// Takes the stored codes, which are what a record holds; descriptions() takes the texts shown for
// them.
QStringList values(const ui::ImageComboItem& item)
{
    QStringList out;
    for (const auto& e : item.items())
        out << e.value.toString();
    return out;
}

QStringList descriptions(const ui::ImageComboItem& item)
{
    QStringList out;
    for (const auto& e : item.items())
        out << e.description;
    return out;
}

// The English texts of the interface strings the re-captioning asks for.
QString english(const QString& key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("sMale"), QStringLiteral("Male")},
        {QStringLiteral("sFemale"), QStringLiteral("Female")},
        {QStringLiteral("sUnknown"), QStringLiteral("Unknown")},
        {QStringLiteral("sSurName2"), QStringLiteral("LastName")},
        {QStringLiteral("sName2"), QStringLiteral("FirstName")},
        {QStringLiteral("sMiddleName2"), QStringLiteral("MiddleName")},
        {QStringLiteral("sSurnameBirth2"), QStringLiteral("BirthName")},
        {QStringLiteral("sNamePrefix2"), QStringLiteral("NamePrefix")},
        {QStringLiteral("sNameSuffix2"), QStringLiteral("NameSuffix")},
        {QStringLiteral("sSurNamePrefix2"), QStringLiteral("LastNamePrefix")},
        {QStringLiteral("sNickName"), QStringLiteral("Nickname")},
        {QStringLiteral("sAltName2"), QStringLiteral("AlternativeName")},
        {QStringLiteral("sTypeText"), QStringLiteral("Text")},
        {QStringLiteral("sFieldTypeMemo"), QStringLiteral("Memo")},
        {QStringLiteral("sTypeBool"), QStringLiteral("Boolean")},
        {QStringLiteral("sTypeInt"), QStringLiteral("Integer")},
        {QStringLiteral("sTypeFloat"), QStringLiteral("Float")},
        {QStringLiteral("sPlace"), QStringLiteral("Place")},
        {QStringLiteral("sDate"), QStringLiteral("Date")},
        {QStringLiteral("sReference"), QStringLiteral("Directory")},
        {QStringLiteral("sSelectPlace"), QStringLiteral("Select place")},
        {QStringLiteral("sSelectDate"), QStringLiteral("Open date editor")},
        {QStringLiteral("sCreate"), QStringLiteral("Create")},
        {QStringLiteral("sSelect"), QStringLiteral("Select")},
        {QStringLiteral("sEditorCoordinate"), QStringLiteral("Coordinate editor")},
        {QStringLiteral("sSelectImage"), QStringLiteral("Select an image")},
    };
    const auto it = texts.constFind(key);
    // A key that is not in the table comes back marked, for example "sOther" as "?sOther", so an
    // unexpected request shows up in the failed comparison instead of passing as an empty caption.
    return it == texts.constEnd() ? QStringLiteral("?") + key : it.value();
}

class DmRepositoryTest : public ::testing::Test {
protected:
    test::DataModuleFixture dm;
};

TEST_F(DmRepositoryTest, SexTableHoldsItsThreeStoredRows)
{
    db::MemTable& sex = dm->dxSex;
    // The order matters as well as the content, because the lists are compared element by element.
    EXPECT_EQ(column(sex, QStringLiteral("SEX_CODE")), strings({"M", "F", "N"}));
    EXPECT_EQ(column(sex, QStringLiteral("SEX_NAME")),
              (QStringList{QStringLiteral("Мужской"), QStringLiteral("Женский"), QStringLiteral("Не задан")}));
    EXPECT_EQ(dm->edrepSex.displayText(QStringLiteral("F")), QStringLiteral("Женский"));
    // An unknown code gives an empty text, not the code itself.
    EXPECT_EQ(dm->edrepSex.displayText(QStringLiteral("X")), QString());

    // Closing empties a memory table; opening it again brings the stored rows back.
    sex.close();
    EXPECT_EQ(sex.recordCount(), 0);
    sex.open();
    EXPECT_EQ(column(sex, QStringLiteral("SEX_CODE")), strings({"M", "F", "N"}));
}

TEST_F(DmRepositoryTest, FixedListsHoldTheirValuesAndTexts)
{
    EXPECT_EQ(values(dm->edrepNameTypes),
              strings({"SURN", "GIVN", "MIDN", "MAR_SURN", "NPFX", "NSFX", "SPFX", "NICK", "ALIA"}));
    EXPECT_EQ(descriptions(dm->edrepNameTypes),
              (QStringList{QStringLiteral("Фамилия"), QStringLiteral("Имя"), QStringLiteral("Отчество"),
                           QStringLiteral("Фамилия при рождении"), QStringLiteral("Префикс имени"),
                           QStringLiteral("Суффикс имени"), QStringLiteral("Префикс фамилии"),
                           QStringLiteral("Прозвище"), QStringLiteral("Альтернативное имя")}));
    // One list serves both checks below: before localizing, each field type is described by its
    // own code.
    const QStringList kinds = strings({"TEXT", "MEMO", "BOOL", "INTEGER", "NUMBER", "PLACE", "URL", "EMAIL", "DATE", "DICT"});
    EXPECT_EQ(values(dm->edrepFieldTypes), kinds);
    EXPECT_EQ(descriptions(dm->edrepFieldTypes), kinds);
    EXPECT_EQ(dm->edrepNameTypes.displayText(QStringLiteral("MAR_SURN")), QStringLiteral("Фамилия при рождении"));

    // An assertion rather than an expectation, since the next lines index both buttons.
    ASSERT_EQ(dm->edrepMainNewPers.buttons().size(), 2);
    EXPECT_EQ(dm->edrepMainNewPers.buttons()[0].hint, QStringLiteral("Создать"));
    EXPECT_EQ(dm->edrepMainNewPers.buttons()[1].hint, QStringLiteral("Выбрать"));
    EXPECT_TRUE(dm->edrepMainNewPers.readOnly());
    EXPECT_EQ(dm->edrepTaskCompleted.minimum(), 0);
    EXPECT_EQ(dm->edrepTaskCompleted.maximum(), 100);
    EXPECT_EQ(dm->OpenPictureDialog.title, QStringLiteral("Выбрать изображение"));
}

TEST_F(DmRepositoryTest, EveryDictionaryTypeHasItsOwnEmptyCodedItem)
{
    // A set drops repeated pointers, so its final size equals the number of types only if no two
    // types share an item.
    QSet<ui::ImageComboItem*> seen;
    // Type numbers start at 1, not 0. The loop covers the whole range, and the checks after it
    // probe both ends from outside.
    for (int type = 1; type <= TdmMain::kDictionaryTypes; ++type) {
        ui::ImageComboItem* item = dm->dictionaryItem(type);
        ASSERT_NE(item, nullptr) << type;
        EXPECT_EQ(item->count(), 0) << type;
        EXPECT_EQ(item->images(), &dm->il16) << type;
        seen.insert(item);
    }
    EXPECT_EQ(seen.size(), TdmMain::kDictionaryTypes);
    // Numbers outside the range give a null pointer, so a caller with an unchecked type has to
    // test the result.
    EXPECT_EQ(dm->dictionaryItem(0), nullptr);
    EXPECT_EQ(dm->dictionaryItem(22), nullptr);
    // A few numbers are pinned to their members, because distinct items alone would not reveal two
    // types that were swapped.
    EXPECT_EQ(dm->dictionaryItem(10), &dm->edrepFamType);
    EXPECT_EQ(dm->dictionaryItem(14), &dm->edrepTaskPriority);
    EXPECT_EQ(dm->dictionaryItem(15), &dm->edrepTaskStatus);
    EXPECT_EQ(dm->dictionaryItem(21), &dm->edrepChurchRankType);
}

TEST_F(DmRepositoryTest, FilledFamilyKindShowsTextIconAndAnErrorForUnknownCodes)
{
    ui::ImageComboItem& fam = dm->edrepFamType;
    // The arguments are the stored code, the text and the position of the icon in the item's image
    // list.
    fam.addItem(1, QStringLiteral("Registered marriage"), 191);
    fam.addItem(2, QStringLiteral("Civil marriage"), 37);

    // Stored codes arrive as numbers or as text depending on the column.
    EXPECT_EQ(fam.displayText(qint64(2)), QStringLiteral("Civil marriage"));
    // The code was added as a number, yet its text form "1" must find the same entry.
    EXPECT_EQ(fam.displayText(QStringLiteral("1")), QStringLiteral("Registered marriage"));
    EXPECT_FALSE(fam.displayIcon(1).isNull());
    EXPECT_FALSE(fam.displayIcon(7).isNull()); // the error mark
    // An empty field is not an unknown code, so it gets no error mark.
    EXPECT_TRUE(fam.displayIcon(QVariant()).isNull());
    // The error mark also needs a filled list: this item has no entries yet, so code 7 shows
    // nothing rather than an error.
    EXPECT_TRUE(dm->edrepChildType.displayIcon(7).isNull());

    dm->edrepResn.addItem(0, QStringLiteral("No restriction"), 183);
    // This item shows its icon alone. The description is stored with the entry but is not given
    // out as display text.
    EXPECT_EQ(dm->edrepResn.displayText(0), QString());
    EXPECT_FALSE(dm->edrepResn.displayIcon(0).isNull());
}

TEST_F(DmRepositoryTest, LocalizingRecaptionsTheModuleTexts)
{
    // The lookup is passed as a function, so the module depends on no particular language file.
    dm->localizeRepository(english);

    EXPECT_EQ(column(dm->dxSex, QStringLiteral("SEX_NAME")), strings({"Male", "Female", "Unknown"}));
    // The lookup item reads the sex table, so renaming the rows is enough to change what it
    // displays.
    EXPECT_EQ(dm->edrepSex.displayText(QStringLiteral("N")), QStringLiteral("Unknown"));
    EXPECT_EQ(descriptions(dm->edrepNameTypes),
              strings({"LastName", "FirstName", "MiddleName", "BirthName", "NamePrefix", "NameSuffix",
                           "LastNamePrefix", "Nickname", "AlternativeName"}));
    // URL and EMAIL keep their codes as descriptions. The lookup has no entry for them, and had it
    // been asked, a text with a leading question mark would stand here.
    EXPECT_EQ(descriptions(dm->edrepFieldTypes),
              strings({"Text", "Memo", "Boolean", "Integer", "Float", "Place", "URL", "EMAIL", "Date",
                           "Directory"}));
    // Only the descriptions are translated. The values are what the database stores and must stay
    // the same in every language.
    EXPECT_EQ(values(dm->edrepFieldTypes).front(), QStringLiteral("TEXT"));
    EXPECT_EQ(dm->edrepMainNewPers.buttons()[0].hint, QStringLiteral("Create"));
    EXPECT_EQ(dm->edrepMainNewPers.buttons()[1].hint, QStringLiteral("Select"));
    EXPECT_EQ(dm->edrepMainDate.buttons()[0].hint, QStringLiteral("Open date editor"));
    EXPECT_EQ(dm->edrepMainPlace.buttons()[0].hint, QStringLiteral("Select place"));
    EXPECT_EQ(dm->edrepLatLng.buttons()[0].hint, QStringLiteral("Coordinate editor"));
    EXPECT_EQ(dm->OpenPictureDialog.title, QStringLiteral("Select an image"));

    // The language survives a reopen of the sex table (done after a project is reconnected).
    dm->dxSex.close();
    dm->dxSex.open();
    EXPECT_EQ(column(dm->dxSex, QStringLiteral("SEX_NAME")), strings({"Male", "Female", "Unknown"}));
}

TEST_F(DmRepositoryTest, LocalizingSkipsADeletedSexRow)
{
    // locate() makes the row current and deleteRecord() acts on the current row, so the order of
    // these two calls decides which row goes.
    ASSERT_TRUE(dm->dxSex.locate(QStringLiteral("SEX_CODE"), QStringLiteral("N")));
    dm->dxSex.deleteRecord();
    dm->localizeRepository(english);
    // With N gone, the remaining names must still land on their own codes, so the re-captioning
    // may not count on three rows being present.
    EXPECT_EQ(column(dm->dxSex, QStringLiteral("SEX_NAME")), strings({"Male", "Female"}));
}

TEST_F(DmRepositoryTest, SexLookupShowsNamesInAGrid)
{
    // A person list whose SEX column is shown through the sex lookup.
    db::MemTable people;
    // One character is enough for the codes M, F and N.
    people.addField(QStringLiteral("SEX"), db::FieldType::Text, 1);
    people.appendRecord({QStringLiteral("F")});
    people.appendRecord({QStringLiteral("M")});
    db::DatasetModel model(&people);
    QTableView view;
    model.bindView(&view);
    auto* delegate = static_cast<ui::RepositoryDelegate*>(dm->edrepSex.createDelegate(&view));
    view.setItemDelegateForColumn(0, delegate);

    QStyleOptionViewItem option;
    option.initFrom(&view);
    // Takes the path of a painted cell: the raw code from the model's edit role, then the text
    // from the lookup item, then the delegate's own formatting. Nothing is remembered between
    // calls, so a second call sees the captions as they are then.
    auto texts = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << delegate->displayText(delegate->item()->displayText(model.index(r, 0).data(Qt::EditRole)),
                                         QLocale());
        return out;
    };
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Женский"), QStringLiteral("Мужской")}));
    // Model, view and delegate stay as they were; only the captions behind the lookup change, and
    // the same cells must read differently.
    dm->localizeRepository(english);
    EXPECT_EQ(texts(), strings({"Female", "Male"}));
}

TEST_F(DmRepositoryTest, MainFontSizeReachesTheDivorceFavouriteAndTaskStylesOnly)
{
    dm->setGridStyleFontSize(14);
    // These are the styles that follow the main font size. A style that should follow it as well
    // belongs in this list.
    const ui::GridStyle* sized[] = {&dm->stRazvod,   &dm->stFavorite, &dm->stCompleted,
                                    &dm->stWaitingHighPriority, &dm->stWaiting,  &dm->stDeferredHighPriority,
                                    &dm->stDeferred, &dm->stDateOutHighPriority, &dm->stDateOut};
    // The font passed in is the base the style is laid over. Its 9 points must give way to the 14
    // set above.
    for (const ui::GridStyle* s : sized)
        EXPECT_EQ(s->font(QFont(QStringLiteral("Sans"), 9)).pointSize(), 14);
    // The remaining styles set no size of their own here, so the 9 points of the base font come
    // through unchanged.
    for (const ui::GridStyle* s : {&dm->stGridContent, &dm->stEmail, &dm->stUnreadStyle, &dm->stCardSelect})
        EXPECT_EQ(s->font(QFont(QStringLiteral("Sans"), 9)).pointSize(), 9);

    // The look of the task styles is kept.
    EXPECT_TRUE(dm->stCompleted.font().strikeOut());
    EXPECT_TRUE(dm->stDateOutHighPriority.font().bold());
    EXPECT_FALSE(dm->stDateOut.font().bold());
    // The text colours are checked after the size change for the same reason.
    EXPECT_EQ(dm->stDateOut.foreground(), QColor(214, 5, 5));
    EXPECT_EQ(dm->stRazvod.foreground(), QColor(244, 146, 55));
}

TEST_F(DmRepositoryTest, PicturesDrawAtTheirSizes)
{
    // Holds pointers, because the pictures belong to the module and are only looked at here.
    struct Case {
        const ui::Picture* picture;
        QSize size;
    };
    const Case cases[] = {
        {&dm->cxImageCollectionMen, {240, 320}},      {&dm->cxImageCollectionMiss, {240, 320}},
        {&dm->cxImageCollectionGrandMen, {240, 320}}, {&dm->cxImageCollectionGrandMiss, {240, 320}},
        {&dm->cxImageCollectionBoy, {240, 320}},      {&dm->cxImageCollectionGirl, {240, 320}},
        {&dm->cxImageCollectionLogo, {320, 57}},      {&dm->cxImageCollectionLogoEn, {320, 57}},
        {&dm->cxImageCollectionLogoHeadRU, {270, 57}}, {&dm->cxImageCollectionLogoHeadEN, {270, 57}},
        {&dm->cxImageCollectionHeader1, {1920, 75}},  {&dm->cxImageCollectionHeader8, {1920, 75}},
        {&dm->cxImageCollectionPlc, {13, 13}},        {&dm->cxImageCollectionFavorite, {16, 16}},
        {&dm->cxImageCollectionGerb, {262, 280}},     {&dm->cxImageCollectionPlace, {280, 279}},
        {&dm->cxImageCollectionPersEven, {280, 280}}, {&dm->cxImageCollectionSour, {280, 279}},
        {&dm->cxImageCollectionRepo, {271, 280}},     {&dm->cxImageCollectionReward, {158, 280}},
        {&dm->cxImageCollectionCemetery, {225, 280}}, {&dm->cxImageCollectionChurch, {195, 280}},
        {&dm->cxImageCollectionBattle, {280, 280}},   {&dm->icTemplItem(0), {100, 65}},
        {&dm->icTemplItem(1), {100, 65}},             {&dm->icTemplItem(2), {100, 65}},
    };
    for (const Case& c : cases) {
        // Adds the resource name to each failure below, which would otherwise not tell which row
        // of the table it came from.
        SCOPED_TRACE(c.picture->resource().toStdString());
        const QImage img = c.picture->image();
        // Stops the test at a picture that cannot be loaded, since the pixel count below would
        // mean nothing for it.
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), c.size);
        // A good part of the picture is drawn (a broken drawing leaves it transparent).
        int drawn = 0;
        // Counts the pixels that are not fully transparent; each comparison adds 0 or 1.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                drawn += qAlpha(img.pixel(x, y)) > 0;
        // The limit is a tenth of the area in whole numbers. A 240 by 320 picture has 76800 pixels
        // and needs more than 7680 drawn; one of 13 by 13 has 169 and needs more than 16.
        EXPECT_GT(drawn, img.width() * img.height() / 10);
    }
    // There are three template pictures, 0 to 2. The next index gives an empty picture instead of
    // failing.
    EXPECT_TRUE(dm->icTemplItem(3).isNull());

    // The chart builders save pictures as PNG files.
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("men.png"));
    // The file is read back with a plain QImage, which proves that it is a valid PNG of the full
    // size.
    ASSERT_TRUE(dm->cxImageCollectionMen.savePng(file));
    EXPECT_EQ(QImage(file).size(), QSize(240, 320));
}

TEST_F(DmRepositoryTest, ImageListsKeepEveryNumberedPosition)
{
    // Icons are addressed by position throughout the program, so both the count and each single
    // position matter. The last list is expected to be empty but still has to know its icon size.
    const std::tuple<const ui::ImageList*, int, QSize> lists[] = {
        {&dm->il16, kIl16Count, {16, 16}},
        {&dm->il32, kIl32Count, {32, 32}},
        {&dm->ilToolbarsSmall, kToolbarsSmallCount, {16, 16}},
        {&dm->ilPlaceType, kPlaceTypeCount, {16, 16}},
        {&dm->ilNotif, 0, {96, 96}},
    };
    for (const auto& [list, count, size] : lists) {
        // The count drives the loop below, so a wrong one ends the test here instead of producing
        // a failure for each position.
        ASSERT_EQ(list->count(), count);
        EXPECT_EQ(list->size(), size);
        for (int i = 0; i < count; ++i) {
            const QPixmap p = list->pixmap(i);
            // A gap in the list would show up as a null pixmap; the position is printed to name
            // it.
            ASSERT_FALSE(p.isNull()) << i;
            EXPECT_EQ(p.size(), size) << i;
        }
    }
    // The count itself is the first position past the end and gives an empty icon.
    EXPECT_TRUE(dm->il16.icon(kIl16Count).isNull());
}

TEST_F(DmRepositoryTest, PictureDialogAsksThroughTheScriptedDialogs)
{
    test::TempDir dir;
    const QString photo = dir.file(QStringLiteral("photo.png"));
    // Any readable picture will do, so one of the module's own is saved as the photo to pick.
    ASSERT_TRUE(dm->cxImageCollectionBoy.savePng(photo));

    // The answers are queued before the dialog runs and are used up in order, one for each
    // execute() call below.
    ui::ScriptedDialogs dialogs;
    dialogs.answer(photo);
    dialogs.answer(QString());                                  // cancelled
    dialogs.answer(dir.file(QStringLiteral("missing.png"))); // a file that is not there
    EXPECT_TRUE(dm->OpenPictureDialog.execute());
    EXPECT_EQ(dm->OpenPictureDialog.fileName(), photo);
    EXPECT_FALSE(dm->OpenPictureDialog.execute());
    // Choosing a file that does not exist counts as no choice, just like cancelling.
    EXPECT_FALSE(dm->OpenPictureDialog.execute());
    // Neither failed attempt touches the name chosen before, so callers should go by the result of
    // execute() and not by whether a name is present.
    EXPECT_EQ(dm->OpenPictureDialog.fileName(), photo);
    // All three calls really asked. The count must also hold before the entries are indexed.
    ASSERT_EQ(dialogs.asked().size(), 3u);
    EXPECT_EQ(dialogs.asked()[0].caption, QStringLiteral("Выбрать изображение"));
    EXPECT_EQ(dialogs.asked()[1].text, dir.path()); // starts in the folder of the last picture
}

TEST_F(DmRepositoryTest, MemoryTablesHaveTheirFieldsSizesAndLabels)
{
    // A size of 0 goes with the types that have no declared width. A null label means that none
    // was set and the field name is expected in its place.
    struct Case {
        db::MemTable* table;
        const char* field;
        db::FieldType type;
        int size;
        const char* label;
    };
    using db::FieldType;
    // A sample from each table rather than a full listing, chosen to touch the different field
    // types and both labelled and unlabelled fields.
    const Case cases[] = {
        {&dm->dxLang, "TEXT", FieldType::Text, 100, nullptr},
        {&dm->dxSex, "SEX_CODE", FieldType::Text, 1, nullptr},
        {&dm->dxSex, "SEX_NAME", FieldType::Text, 20, nullptr},
        {&dm->dxFamily, "ROLE_NAME", FieldType::WideText, 50, "Роль"},
        {&dm->dxFamily, "IS_LIFE", FieldType::Boolean, 0, "В живых"},
        {&dm->dxFamily, "NOTES", FieldType::Memo, 0, "Примечание"},
        {&dm->dxFamily, "IMAGE_FOTO", FieldType::Blob, 0, "Фотография"},
        {&dm->dxPersStat, "PARAM_VALUE_MISS", FieldType::WideText, 20, "Женщины"},
        {&dm->dxStatValue, "FIELD_NAME", FieldType::WideText, 512, "Значение поля"},
        {&dm->dxDocObj, "OBJ_NAME", FieldType::WideText, 255, "Название объекта"},
        {&dm->dxEvenPlace, "LATITUDE", FieldType::Float, 0, nullptr},
        {&dm->dxClient, "CLIENT_NAME", FieldType::Text, 100, "Мобильный клиент"},
        {&dm->dxClientProj, "LANG", FieldType::Text, 10, nullptr},
        {&dm->dxProjMob, "SERVER_ID", FieldType::Text, 20, nullptr},
        {&dm->dxPersMob, "PERSON_ID_S", FieldType::Integer, 0, nullptr},
        {&dm->dxFamMob, "IS_RAZVOD", FieldType::Boolean, 0, nullptr},
        {&dm->dxChildMob, "TYPE2_ID", FieldType::Integer, 0, nullptr},
        {&dm->dxDatesMob, "DATE_STR", FieldType::Text, 200, nullptr},
        {&dm->dxPlaceMob, "LONG_NAME", FieldType::Text, 255, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const int i = c.table->fieldIndex(QString::fromLatin1(c.field));
        // Guards the calls below, which take the index as it is and must not be handed a negative
        // one.
        ASSERT_GE(i, 0);
        const db::FieldDef& f = c.table->fieldDef(i);
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(c.table->field(i).displayLabel(),
                  c.label ? QString::fromUtf8(c.label) : QString::fromLatin1(c.field));
    }
    // The totals catch a field added to or dropped from these tables that the sample above does
    // not name.
    EXPECT_EQ(dm->dxFamily.fieldCount(), 13);
    EXPECT_EQ(dm->dxPersMob.fieldCount(), 15);
    EXPECT_EQ(dm->dxDatesMob.fieldCount(), 13);

    // Fixed-width texts are cut at their width, as the designed fields store them.
    dm->dxClientProj.appendRecord({1, 2, 3, QStringLiteral("P"), QStringLiteral("ru-RU-with-more")});
    // The field is 10 characters wide, so the 15 characters of "ru-RU-with-more" are stored as
    // "ru-RU-with". The check reads the current record, which is the one just appended.
    EXPECT_EQ(dm->dxClientProj.fieldByName(QStringLiteral("LANG")).asString(), QStringLiteral("ru-RU-with"));
}

} // namespace
