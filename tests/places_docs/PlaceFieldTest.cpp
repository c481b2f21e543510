// The place fields of the editors: short texts, resolving a typed suggestion,
// and the pick dialog behind the field's button.
#include "PlaceFixture.h"

#include "common/places/TcxPlaceEditM.h"
#include "editors/EditorServices.h"
#include "editors/PlaceFieldController.h"
#include "places_docs/places/PlaceWindows.h"
#include "places_docs/places/TfmPlaceFind.h"
#include "support/PlaceLookupWait.h"

#include <QTest>
#include <QTreeWidget>

using namespace kl;

namespace {

// Gives the same single suggestion for whatever text and counts the calls, so a test can tell a
// new lookup from a list that was emptied without asking.
class CountingProvider : public PlaceLookupProvider {
public:
    std::vector<TPlaceData> suggest(const QString& text) override
    {
        ++asked;
        TPlaceData d;
        d.FullName = QStringLiteral("Тула, Россия");
        d.PlaceType = QStringLiteral("locality");
        d.Components = {{QStringLiteral("Тула"), QStringLiteral("Тула"), QStringLiteral("locality"), QString()}};
        return {d};
    }
    int asked = 0;
};

class PlaceFieldTest : public test::PlaceTest {};

} // namespace

TEST_F(PlaceFieldTest, shortTextsEmptyTheListAndTypedSuggestionsResolve)
{
    CountingProvider provider;
    TcxPlaceEditM edit;
    // The provider is held by address and has to outlive the field, which its place above the
    // field ensures.
    edit.setLookup(&provider, 4);
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("Tulaa"));
    ASSERT_TRUE(kl::test::waitPlaceLookup(&edit));
    EXPECT_EQ(provider.asked, 1);
    EXPECT_EQ(edit.suggestions().size(), 1u);
    // Typing five characters caused one lookup, so the shorter beginnings caused none. "Tula" has
    // four, still too short with the 4 given above: the list empties and the count stays at 1.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    ASSERT_TRUE(kl::test::waitPlaceLookup(&edit));
    EXPECT_EQ(provider.asked, 1);
    EXPECT_TRUE(edit.suggestions().empty());

    // A typed text equal to a suggestion's takes it on leaving; another stays plain text.
    edit.setSuggestions(provider.suggest(QString()));
    edit.setText(QStringLiteral("тула, россия"));
    edit.PlaceData.Modified = true;
    edit.resolveText();
    EXPECT_TRUE(edit.PlaceData.FromList);
    // The match ignores case. A suggestion has no stored key, so the id stays -1 and the
    // components are what is taken over.
    EXPECT_EQ(edit.PlaceData.Id, -1);
    EXPECT_EQ(edit.PlaceData.Components.size(), 1u);
    // Cleared by hand, so that the next check shows that an unmatched text does not set it.
    edit.PlaceData.FromList = false;
    edit.setText(QStringLiteral("Орёл"));
    edit.resolveText();
    EXPECT_FALSE(edit.PlaceData.FromList);
    EXPECT_EQ(edit.PlaceData.FullName, QStringLiteral("Орёл"));
    // A stored place is left alone.
    edit.setStoredPlace(7, QStringLiteral("Тула"));
    edit.resolveText();
    EXPECT_EQ(edit.PlaceData.Id, 7);
}

TEST_F(PlaceFieldTest, theFieldButtonPicksAStoredPlaceUnmodified)
{
    // The services are global and installPlaceWindows changes them, so the old entry is kept and
    // put back at the end, as is the online setting.
    const auto saved = editorServices().placeFind;
    installPlaceWindows();
    const int russia = place(1, QStringLiteral("Россия"), 2);
    // The full name differs from the long name, so the text in the field shows which column was
    // used.
    exec(QStringLiteral("UPDATE PLACE SET GOOGLE_NAME = 'Россия (страна)' WHERE PLACE_ID = ?"), {{{}, russia}});
    PlaceFieldController::setOnlineForTests(0);
    QDialog host;
    bool changed = false;
    PlaceFieldController controller(&host, [&] { changed = true; });
    TcxPlaceEditM field(&host);
    controller.attach(&field);
    modals.push([russia](QDialog& d) {
        auto& f = static_cast<TfmPlaceFind&>(d);
        f.locate(russia);
        f.accept();
        return f.result();
    });
    controller.pickPlace(&field);
    EXPECT_TRUE(changed);
    EXPECT_EQ(field.PlaceData.Id, russia);
    EXPECT_FALSE(field.PlaceData.Modified);
    EXPECT_EQ(field.text(), QStringLiteral("Россия (страна)"));
    PlaceFieldController::setOnlineForTests(-1);
    editorServices().placeFind = saved;
}
