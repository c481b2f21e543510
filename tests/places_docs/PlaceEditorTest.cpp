// The place editor: saving, required fields, failures, historical names,
// coordinates, full names, the hierarchy from a geocoding answer and cycles.
#include "PlaceFixture.h"

#include "common/utils/ValueText.h"
#include "editors/panels/CitationsPanel.h"
#include "places_docs/places/PlaceDialogs.h"
#include "places_docs/places/PlaceRules.h"
#include "places_docs/places/TfmPlace.h"
#include "support/TestPictures.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>

using namespace kl;

namespace {

// Each test starts with Россия (type 2) under the root place, whose key is 1, and Тульская область
// (type 3) under Россия. Both are plain rows put in by the fixture, so a test that counts history
// rows starts from none made by these two. The tests drive the editor's widgets directly and then
// read the tables back.
class PlaceEditorTest : public test::PlaceTest {
public:
    void SetUp() override
    {
        PlaceTest::SetUp();
        russia = place(1, QStringLiteral("Россия"), 2);
        region = place(russia, QStringLiteral("Тульская область"), 3);
    }
    // Replaces the held editor, which destroys the earlier one, so a reference from a previous
    // call must not be used after the next. A new place takes edit false and its parent; the tests
    // that edit pass -1 as the parent and name the place by its key.
    TfmPlace& open(bool edit, int parentId, int placeId = -1)
    {
        editor = std::make_unique<TfmPlace>();
        editor->prepare(edit, parentId, placeId);
        editor->show();
        return *editor;
    }
    // The type is chosen by the key kept as item data, so the order of the combo box does not
    // matter. Long and short name get the same text; a test that needs them apart sets the fields
    // itself.
    void fill(TfmPlace& e, const QString& name, int type = 6)
    {
        e.edLongName->setText(name);
        e.edShortName->setText(name);
        e.cbType->setCurrentIndex(e.cbType->findData(type));
    }
    // The historical-name dialog answered with OK and these values.
    void nameDialog(QDate start, QDate end, const QString& name, const QString& shortName = {})
    {
        // The values are captured by copy because the answer runs later, when the button is
        // clicked and these parameters are gone. The cast is unchecked, so the next modal opened
        // has to be the name dialog. Returning result() after accept() passes a refusal on too,
        // should the dialog reject the values.
        modals.push([=](QDialog& d) {
            auto& n = static_cast<TfmPlaceName&>(d);
            n.setDates(start, end);
            n.edPlaceNameHistory->setText(name);
            n.edPlaceNameShortHistory->setText(shortName);
            n.accept();
            return n.result();
        });
    }
    std::unique_ptr<TfmPlace> editor;
    int russia = 0;
    int region = 0;
};

} // namespace

TEST_F(PlaceEditorTest, newPlaceStoresEverythingAndAnEditAddsHistory)
{
    // The citation added below needs a stored source, and its key has to be read before another
    // insert changes lastInsertId.
    exec(QStringLiteral("INSERT INTO SOUR (SOUR_NAME) VALUES ('Архив')"));
    const int sour = static_cast<int>(conn().lastInsertId());
    TfmPlace& e = open(false, russia);
    fill(e, QStringLiteral("Город на реке"), 6);
    // Latitude goes through the coordinate dialog and longitude straight into the editor, so both
    // ways of setting a coordinate are saved in one pass. The dialog is not accepted itself: the
    // returned value stands in for its result.
    modals.push([](QDialog& d) {
        auto& c = static_cast<TfmLatLng&>(d);
        c.edDD5->setValue(-33.5);
        return static_cast<int>(QDialog::Accepted);
    });
    e.bnLatitude->click();
    e.setLongitude(151.2);
    EXPECT_EQ(e.edLatitude->text(), LatLongToText(true, -33.5));
    nameDialog(QDate(1700, 1, 2), QDate(1800, 3, 4), QStringLiteral("Старое"));
    e.bnAddName->click();
    // The second name starts on 4 March 1800, the day the first one ends, so ranges that touch are
    // allowed between names. It is also the one with a short name, which is read back as
    // names[1][3].
    nameDialog(QDate(1800, 3, 4), QDate(1900, 5, 6), QStringLiteral("Среднее"), QStringLiteral("Ср"));
    e.bnAddName->click();
    e.sources->addCitation({sour, QStringLiteral("Архив"), QStringLiteral("л. 5"), QStringLiteral("текст"), 2});
    e.accept();
    ASSERT_EQ(e.result(), QDialog::Accepted);
    const int id = e.fPlaceId;
    const auto row = rel::firstRow(QStringLiteral("SELECT PARENT_ID, GOOGLE_NAME, LATITUDE, LONGITUDE, IMAGE_INDEX, PLACE_TYPE_ID FROM PLACE "
                                                  "WHERE PLACE_ID = ?"),
                                   {{{}, id}});
    EXPECT_EQ(row[0].toInt(), russia);
    // The full name starts below the root: the chain is root, Россия, and the root's own name is
    // left out.
    EXPECT_EQ(row[1].toString(), QStringLiteral("Россия, Город на реке"));
    EXPECT_EQ(row[2].toDouble(), -33.5);
    EXPECT_EQ(row[3].toDouble(), 151.2);
    // The editor sets no picture index here; the stored one has to come from the row of the chosen
    // type, 6.
    EXPECT_EQ(row[4], scalar(QStringLiteral("SELECT IMAGE_ID FROM PLACE_TYPE WHERE PLACE_TYPE_ID = 6")));
    EXPECT_EQ(rows(QStringLiteral("SELECT ACTION_ID FROM PLACE_HIST WHERE PLACE_ID = ?"), {{{}, id}}).size(), 1u);
    const auto names = rows(QStringLiteral("SELECT DATE_START, DATE_END, LONG_NAME, SHORT_NAME FROM PLACE_NAME WHERE PLACE_ID = ? "
                                           "ORDER BY PLACE_NAME_ID"),
                            {{{}, id}});
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0][0].toString(), QStringLiteral("1700-01-02"));
    EXPECT_EQ(names[1][1].toString(), QStringLiteral("1900-05-06"));
    EXPECT_EQ(names[1][3].toString(), QStringLiteral("Ср"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_SOUR WHERE PLACE_ID = ? AND SOUR_ID = ?"), {{{}, id}, {{}, sour}}).toInt(), 1);

    // Editing: history action 1, a zero coordinate stored as null, the names rewritten.
    TfmPlace& e2 = open(true, -1, id);
    EXPECT_EQ(e2.edFullName->text(), QStringLiteral("Россия, Город на реке"));
    EXPECT_EQ(e2.dxPlaceName.size(), 2u);
    EXPECT_EQ(e2.dxPlaceName[0].DATE_START, QDate(1700, 1, 2));
    // The place was stored with -33.5, so a null afterwards proves that the edit cleared the old
    // value and did not just skip the column.
    e2.setLatitude(0);
    e2.accept();
    ASSERT_EQ(e2.result(), QDialog::Accepted);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT LATITUDE FROM PLACE WHERE PLACE_ID = ?"), {{{}, id}}).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ? AND ACTION_ID = 1"), {{{}, id}}).toInt(), 1);
    // Still two rows after the second save: the names loaded by the edit replace the stored ones,
    // where a plain insert would have left four.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_NAME WHERE PLACE_ID = ?"), {{{}, id}}).toInt(), 2);
}

TEST_F(PlaceEditorTest, missingValuesAndFailuresWriteNothing)
{
    // Each case leaves out one of the three required values and fills the other two. Two spaces as
    // the long name count as empty, so the text has to be trimmed before the check.
    struct Case {
        const char* name;
        QString longName, shortName;
        int type;
    } cases[] = {
        {"no long name", QStringLiteral("  "), QStringLiteral("Тула"), 6},
        {"no short name", QStringLiteral("Тула"), QString(), 6},
        {"no type", QStringLiteral("Тула"), QStringLiteral("Тула"), -1},
    };
    // The counts are taken once for the whole test, so each refused save and the failed one
    // further down are held to the same starting state.
    const QStringList before = counts();
    for (const Case& c : cases) {
        TfmPlace& e = open(false, region);
        e.edLongName->setText(c.longName);
        e.edShortName->setText(c.shortName);
        // findData gives -1 for a key that is not in the list, and index -1 leaves the combo box
        // without a choice, which is how the last case gets no type.
        e.cbType->setCurrentIndex(e.cbType->findData(c.type));
        e.accept();
        EXPECT_TRUE(e.isVisible()) << c.name;
        EXPECT_EQ(counts(), before) << c.name;
        // The tooltip is the visible sign of a refused field. One marked field of the three is
        // enough here, whichever it is.
        const bool marked = e.edLongName->toolTip() == QStringLiteral("Please enter a value")
                            || e.edShortName->toolTip() == QStringLiteral("Please enter a value")
                            || e.cbType->toolTip() == QStringLiteral("Please enter a value");
        EXPECT_TRUE(marked) << c.name;
    }
    // A failure inside the save rolls everything back and keeps the editor open.
    TfmPlace& e = open(false, region);
    fill(e, QStringLiteral("Тула"));
    e.addName({QVariant(), QDate(1700, 1, 1), QDate(1800, 1, 1), QString(), QStringLiteral("Старая Тула"), QString()});
    // The trigger refuses the historical name alone, while the place itself could be written.
    // Without one transaction around the whole save, rows could stay behind in the other tables
    // and the counts would differ.
    exec(QStringLiteral("CREATE TRIGGER fail_name BEFORE INSERT ON PLACE_NAME BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The report is modal, so its answer has to be queued before the save that fails.
    expectReport();
    e.accept();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(e.isVisible());
    // The key must be back at -1. The editor stays open for another try, and with a key kept from
    // the rolled back insert that try would address a row that does not exist.
    EXPECT_EQ(e.fPlaceId, -1);
    EXPECT_EQ(counts(), before);
    exec(QStringLiteral("DROP TRIGGER fail_name"));
    e.accept();
    EXPECT_EQ(e.result(), QDialog::Accepted);
}

// A plain TEST, since the conversions and the coordinate dialog need neither a project nor
// scripted answers.
TEST(PlaceCoordinates, decimalAndDmsConvertBothWays)
{
    // The sign is kept apart from the degrees, because -0.5 becomes 0 degrees 30 minutes and a
    // zero cannot carry a minus. 59.99999999 works out as 59° 59' 59.999964'', which has to carry
    // through minutes and degrees to 60° 0' 0''.
    struct Case {
        double value;
        int d, m;
        double sec;
        bool negative;
    } cases[] = {
        {-33.5, 33, 30, 0, true}, {0, 0, 0, 0, false}, {12.7, 12, 42, 0, false}, {-0.5, 0, 30, 0, true}, {59.99999999, 60, 0, 0, false},
    };
    for (const Case& c : cases) {
        const DmsValue d = decimalToDms(c.value);
        EXPECT_EQ(d.degrees, c.d) << c.value;
        EXPECT_EQ(d.minutes, c.m) << c.value;
        EXPECT_NEAR(d.seconds, c.sec, 1e-6) << c.value;
        EXPECT_EQ(d.negative, c.negative) << c.value;
    }
    EXPECT_DOUBLE_EQ(dmsToDecimal({33, 30, 0, true}), -33.5);
    // 55.755826 is 55° 45' 20.9736''. Seconds cut to the two decimals of the display would lose
    // 0.0036'', about 1e-6 degrees, and miss this tolerance of 1e-9.
    EXPECT_NEAR(dmsToDecimal(decimalToDms(55.755826)), 55.755826, 1e-9);
    // The locale is passed explicitly so that the decimal point does not depend on the default
    // locale, which the place fixture changes.
    EXPECT_EQ(LatLongToText(true, -33.5, QLocale::c()), QStringLiteral("33° 30' 0.00'' S"));

    // The dialog: a latitude and a longitude, each form following the other.
    TfmLatLng lat(true, -33.5);
    EXPECT_EQ(lat.edDMS1->value(), 33);
    EXPECT_EQ(lat.edDMS2->value(), 30);
    EXPECT_DOUBLE_EQ(lat.edDMS3->value(), 0);
    EXPECT_TRUE(lat.rbS->isChecked());
    EXPECT_EQ(lat.edDMS1->maximum(), 89);
    TfmLatLng lng(false, 0);
    // The same two buttons serve both kinds of coordinate: for a longitude rbN is the positive
    // side and rbS the negative one, labelled W. Zero counts as positive.
    EXPECT_TRUE(lng.rbN->isChecked());
    EXPECT_EQ(lng.rbS->text(), QStringLiteral("W"));
    EXPECT_EQ(lng.edDMS1->maximum(), 179);
    lng.edDMS1->setValue(37);
    lng.edDMS2->setValue(36);
    lng.rbS->click();
    // 37 + 36/60 is 37.6, and the W side makes it negative. Setting the degree, minute and side
    // fields is enough to change the decimal value.
    EXPECT_DOUBLE_EQ(lng.value(), -37.6);
    // Opening the dialog and reading it back must not round the value, or confirming a coordinate
    // unchanged would move the place.
    TfmLatLng precise(true, 55.755826);
    EXPECT_NEAR(precise.value(), 55.755826, 1e-9);
}

TEST_F(PlaceEditorTest, historicalNameDatesMustRise)
{
    TfmPlaceName d;
    d.show();
    d.edPlaceNameHistory->setText(QStringLiteral("Старое"));
    // Equal dates are the boundary case: the start must lie strictly before the end.
    d.setDates(QDate(1800, 1, 1), QDate(1800, 1, 1));
    messages.answer(ui::Button::Ok);
    d.accept();
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("The start date must be less than the end date."));
    EXPECT_TRUE(d.isVisible());
    // A missing date is a required field, no warning.
    d.setDates(QDate(), QDate(1900, 1, 1));
    // No answer is queued for this call, and the count of messages stays at 1: the missing start
    // is caught before the two dates are compared.
    d.accept();
    EXPECT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(d.edDateStart->toolTip(), QStringLiteral("Please enter a value"));
    d.setDates(QDate(1800, 1, 1), QDate(1900, 1, 1));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(PlaceEditorTest, fullNamesComposeFromTheNodeChain)
{
    // With no ancestors and an empty name the result is the bare separator, not an empty text. A
    // backslash inside a name is an ordinary character and neither splits nor escapes it.
    struct Case {
        QStringList ancestors;
        QString longName, want;
    } cases[] = {
        {{}, QStringLiteral("Россия"), QStringLiteral("Россия")},
        {{QStringLiteral("Россия"), QStringLiteral("Тульская область")}, QStringLiteral("Тула"),
         QStringLiteral("Россия, Тульская область, Тула")},
        {{}, QString(), QStringLiteral(", ")},
        {{QStringLiteral("A\\B")}, QStringLiteral("C"), QStringLiteral("A\\B, C")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(composeFullName(c.ancestors, c.longName), c.want);

    const int slash = place(russia, QStringLiteral("A\\B"));
    TfmPlace& e = open(false, region);
    e.edLongName->setText(QStringLiteral("Тула"));
    EXPECT_EQ(e.edFullName->text(), QStringLiteral("Россия, Тульская область, Тула"));
    // Place 1 is the root and adds nothing to the name, so the composed text shrinks to the long
    // name alone.
    e.setCurrentParent(1);
    EXPECT_EQ(e.edFullName->text(), QStringLiteral("Тула"));
    e.edLongName->clear();
    EXPECT_EQ(e.edFullName->text(), QStringLiteral(", "));
    // Asserted because a refused parent would leave the root current, and the name below would
    // then be wrong for another reason.
    ASSERT_TRUE(e.setCurrentParent(slash));
    e.edLongName->setText(QStringLiteral("C"));
    EXPECT_EQ(e.edFullName->text(), QStringLiteral("Россия, A\\B, C"));

    // The dialog shows a filled name unchanged until a change; all unticked gives "".
    e.setCurrentParent(region);
    e.edLongName->setText(QStringLiteral("Тула"));
    e.edFullName->setText(QStringLiteral("мой текст"));
    TfmPlaceFullName d;
    d.setParts({{1, true, QStringLiteral("Россия"), QStringLiteral("RU"), 0}, {2, true, QStringLiteral("Тульская область"), QStringLiteral("ТО"), 0},
                {3, true, QStringLiteral("Тула"), QStringLiteral("Тула"), 0}},
               QStringLiteral("мой текст"));
    EXPECT_EQ(d.edFullName->text(), QStringLiteral("мой текст"));
    // The first change composes the name anew from the rows, so the text given to setParts is
    // dropped and row 0 contributes RU in place of Россия.
    d.setUseShort(0, true);
    EXPECT_EQ(d.edFullName->text(), QStringLiteral("RU, Тульская область, Тула"));
    // Row 0 is already at the top, so moving it up must leave the order as it is.
    d.grdPlaces->setCurrentCell(0, 1);
    d.bnUpClick();
    EXPECT_EQ(d.edFullName->text(), QStringLiteral("RU, Тульская область, Тула"));
    // Row 2 changes places with row 1, and the name follows the order of the rows rather than the
    // order given to setParts.
    d.grdPlaces->setCurrentCell(2, 1);
    d.bnUpClick();
    EXPECT_EQ(d.edFullName->text(), QStringLiteral("RU, Тула, Тульская область"));
    for (int r = 0; r < 3; ++r)
        d.setShown(r, false);
    EXPECT_EQ(d.edFullName->text(), QString());
}

namespace {

// One geocoding answer for a town. Coordinates arrive as text and are turned into numbers by the
// editor; the address ends in a postal code that the long name lacks, so the tests can tell which
// of the two fills the full name.
MestoRow tulaResult()
{
    MestoRow r;
    r.MESTO_ID = 1;
    r.FORMATTED_ADDRESS = QStringLiteral("Тула, Тульская обл., Россия, 300000");
    r.TYPE = QStringLiteral("locality");
    r.LOCATION_LAT = QStringLiteral("54.193122");
    r.LOCATION_LNG = QStringLiteral("37.617348");
    return r;
}

// Parts of the answer from the nearest to the widest. The postal code has its flag false and must
// not become a place. The last row carries 2 where the others carry 1, the MESTO_ID of tulaResult,
// so it belongs to a different answer. The country is in lower case to try the match against the
// stored Россия.
std::vector<MestoDetailRow> tulaDetails()
{
    return {{1, 1, true, 4, QStringLiteral("Тула"), QStringLiteral("Тула"), QStringLiteral("locality")},
            {2, 1, true, 3, QStringLiteral("Тульская обл."), QStringLiteral("Тульская область"), QStringLiteral("administrative_area_level_1")},
            {3, 1, true, 2, QStringLiteral("россия"), QStringLiteral("Российская Федерация"), QStringLiteral("country")},
            {4, 1, false, 1, QStringLiteral("300000"), QStringLiteral("300000"), QStringLiteral("postal_code")},
            {5, 2, true, 1, QStringLiteral("Другое"), QStringLiteral("Другое"), QStringLiteral("country")}};
}

} // namespace

TEST_F(PlaceEditorTest, geocodingAnswerProposesAndCreatesTheChain)
{
    TfmPlace& e = open(false, 1);
    e.takeGeocodeResult(tulaResult(), tulaDetails(), true);
    // Tentative nodes with negative keys: Russia, then the region, the nearest current.
    EXPECT_EQ(e.currentParentId(), -3);
    // The keys run down from -2, widest part first; -1 is what an unsaved fPlaceId and the root's
    // PARENT_ID hold. The town gets no node, since it is the place being edited. The assert guards
    // the dereferences that follow.
    ASSERT_NE(e.node(-2), nullptr);
    EXPECT_TRUE(e.node(-2)->AG);
    EXPECT_EQ(e.node(-2)->PARENT_ID, 1);
    EXPECT_EQ(e.node(-2)->SHORT_NAME, QStringLiteral("россия"));
    EXPECT_EQ(e.node(-3)->PARENT_ID, -2);
    EXPECT_EQ(e.edShortName->text(), QStringLiteral("Тула"));
    EXPECT_EQ(e.edFullName->text(), QStringLiteral("Тула, Тульская обл., Россия, 300000"));
    EXPECT_DOUBLE_EQ(e.fLatitude, 54.193122);
    // A changed long name keeps the address once the components are held.
    e.edLongName->setText(QStringLiteral("Тула-город"));
    EXPECT_EQ(e.edFullName->text(), QStringLiteral("Тула, Тульская обл., Россия, 300000"));
    // Saving turns the tentative nodes into real places from the top down, as each needs the key
    // of its parent: -2 resolves to the stored country, then -3 is inserted under it.
    e.accept();
    ASSERT_EQ(e.result(), QDialog::Accepted);
    // "россия" matched the stored "Россия" without regard to case; the region is new under it.
    const int newRegion = scalar(QStringLiteral("SELECT PLACE_ID FROM PLACE WHERE PARENT_ID = ? AND SHORT_NAME = 'Тульская обл.'"),
                                 {{{}, russia}})
                              .toInt();
    // The fixture's region has the same long name as the proposed one, yet a new row appears,
    // because the short names differ: Тульская обл. against Тульская область.
    ASSERT_GT(newRegion, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, e.fPlaceId}}).toInt(), newRegion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE WHERE SHORT_NAME = '300000'")).toInt(), 0);
    // Places created along the way get no history row, unlike the edited place itself.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ?"), {{{}, newRegion}}).toInt(), 0);
}

TEST_F(PlaceEditorTest, chosenNodeDecidesWhatIsCreated)
{
    // A higher node: the chain down to it only.
    {
        const int before = count(QStringLiteral("PLACE"));
        TfmPlace& e = open(false, 1);
        // With the stored country gone, "россия" has nothing to match and must be inserted. The
        // count was taken before this, hence the -2 in the sum below.
        exec(QStringLiteral("DELETE FROM PLACE WHERE PLACE_ID IN (?, ?)"), {{{}, russia}, {{}, region}});
        e.takeGeocodeResult(tulaResult(), tulaDetails(), true);
        // Choosing the country leaves the region -3 outside the chain, so it is not created and
        // the town goes directly under the country.
        e.setCurrentParent(-2);
        e.accept();
        ASSERT_EQ(e.result(), QDialog::Accepted);
        EXPECT_EQ(count(QStringLiteral("PLACE")), before - 2 + 2); // the country and the place
        EXPECT_EQ(scalar(QStringLiteral("SELECT SHORT_NAME FROM PLACE WHERE PLACE_ID = (SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?)"),
                         {{{}, e.fPlaceId}})
                      .toString(),
                  QStringLiteral("россия"));
    }
    // A real place: nothing else is created. Stored places 99999 and 100000 change nothing.
    exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (99999, 1, 2, 'X', 'X')"));
    exec(QStringLiteral("INSERT INTO PLACE (PLACE_ID, PARENT_ID, PLACE_TYPE_ID, SHORT_NAME, LONG_NAME) VALUES (100000, 99999, 3, 'Y', 'Y')"));
    {
        const int before = count(QStringLiteral("PLACE"));
        TfmPlace& e = open(false, 1);
        e.takeGeocodeResult(tulaResult(), tulaDetails(), true);
        // A stored place as parent leaves both tentative nodes out of the chain, so the save adds
        // one row, the place itself.
        ASSERT_TRUE(e.setCurrentParent(100000));
        e.accept();
        EXPECT_EQ(count(QStringLiteral("PLACE")), before + 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, e.fPlaceId}}).toInt(), 100000);
        EXPECT_EQ(scalar(QStringLiteral("SELECT LONG_NAME FROM PLACE WHERE PLACE_ID = 99999")).toString(), QStringLiteral("X"));
    }
    // Cancel creates no place but keeps a new type.
    {
        const int before = count(QStringLiteral("PLACE"));
        TfmPlace& e = open(false, 1);
        MestoRow r = tulaResult();
        r.TYPE = QStringLiteral("colloquial_area");
        auto details = tulaDetails();
        // The country part becomes a continent, so the type of a chain part is covered as well as
        // the type of the result.
        details[2].TYPE = QStringLiteral("continent");
        e.takeGeocodeResult(r, details, true);
        // Closing a changed editor asks first, and No closes it without saving.
        messages.answer(ui::Button::No);
        e.reject();
        EXPECT_EQ(count(QStringLiteral("PLACE")), before);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_TYPE WHERE TYPE_NAME_EN IN ('colloquial_area', 'continent')")).toInt(), 2);
    }
    // A new search drops the old tentative nodes; none proposed: the opening parent.
    {
        // A parent other than the root, so that falling back to the opening parent can be told
        // from falling back to place 1.
        const int moscow = place(1, QStringLiteral("Москва"));
        TfmPlace& e = open(false, moscow);
        e.takeGeocodeResult(tulaResult(), tulaDetails(), true);
        // The last argument decides whether nodes are proposed. With false the nodes of the first
        // answer must go too, or the current parent would stay at a key that stands for no stored
        // place.
        e.takeGeocodeResult(tulaResult(), tulaDetails(), false);
        EXPECT_EQ(e.node(-2), nullptr);
        EXPECT_EQ(e.currentParentId(), moscow);
    }
}

TEST_F(PlaceEditorTest, aPlaceNeverBecomesItsOwnAncestor)
{
    const int town = place(region, QStringLiteral("Тула"));
    const int street = place(town, QStringLiteral("Улица"));
    // The region is edited with a town and a street below it, so the tree must leave out the place
    // itself, its child and its grandchild.
    TfmPlace& e = open(true, -1, region);
    EXPECT_FALSE(e.isOffered(region));
    EXPECT_FALSE(e.isOffered(town));
    EXPECT_FALSE(e.isOffered(street));
    EXPECT_TRUE(e.isOffered(russia));
    // A refused parent returns false and leaves the current one untouched.
    EXPECT_FALSE(e.setCurrentParent(street));
    EXPECT_EQ(e.currentParentId(), russia);
    // Forced into the tree all the same, the descendant is refused at the save.
    auto* forced = new QTreeWidgetItem;
    // The tree finds a node's place by the key in UserRole, so this item passes for the town
    // although it was not offered. The tree owns it once it is added.
    forced->setData(0, Qt::UserRole, town);
    e.edParentPlace->addTopLevelItem(forced);
    e.edParentPlace->setCurrentItem(forced);
    e.accept();
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = ?"), {{{}, region}}).toInt(), russia);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PLACE_HIST WHERE PLACE_ID = ?"), {{{}, region}}).toInt(), 0);
    // Clearing the flag lets the editor close without its question, for which no answer is queued.
    e.fModified = false;
    e.reject();

    // The root place can be renamed and stays the root.
    TfmPlace& root = open(true, -1, 1);
    root.edLongName->setText(QStringLiteral("Все места мира"));
    root.accept();
    EXPECT_EQ(root.result(), QDialog::Accepted);
    // A root moved under another place would leave the hierarchy without a top, so its parent has
    // to stay -1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT PARENT_ID FROM PLACE WHERE PLACE_ID = 1")).toInt(), -1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LONG_NAME FROM PLACE WHERE PLACE_ID = 1")).toString(), QStringLiteral("Все места мира"));
}

TEST_F(PlaceEditorTest, pictureIsKeptReplacedOrRemoved)
{
    const int tula = place(region, QStringLiteral("Тула"));
    // The picture is wider than the 400 pixel limit and already JPEG, so a save that scaled or
    // encoded it again would change the bytes compared below.
    QImage wide(800, 200, QImage::Format_RGB32);
    wide.fill(Qt::darkRed);
    const QByteArray stored = test::encodedPicture(wide, "jpeg", 80);
    exec(QStringLiteral("UPDATE PLACE SET IMAGE_FOTO = ? WHERE PLACE_ID = ?"), {{{}, stored}, {{}, tula}});
    // Reads the table at each call, so each block sees the result of its own save. The blocks
    // build on each other: the second replaces the picture the first kept, and the third removes
    // that one.
    const auto picture = [&] { return scalar(QStringLiteral("SELECT IMAGE_FOTO FROM PLACE WHERE PLACE_ID = ?"), {{{}, tula}}); };
    {
        // An edit that leaves the picture alone writes the stored bytes back.
        TfmPlace& e = open(true, -1, tula);
        EXPECT_TRUE(e.picture().present);
        e.edNotes->setPlainText(QStringLiteral("Оружейная слобода"));
        e.accept();
        EXPECT_EQ(picture().toByteArray(), stored);
    }
    {
        // A new picture past 400 pixels is stored scaled down as JPEG.
        TfmPlace& e = open(true, -1, tula);
        QImage big(1200, 600, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        e.setPicture(big);
        e.accept();
        QImage read;
        ASSERT_TRUE(read.loadFromData(picture().toByteArray(), "JPEG"));
        EXPECT_EQ(read.width(), 400);
    }
    {
        // "Delete" in the picture menu stores null.
        TfmPlace& e = open(true, -1, tula);
        // A null image is how the editor is told that there is no picture.
        e.setPicture(QImage());
        e.accept();
        EXPECT_TRUE(picture().isNull());
    }
}
