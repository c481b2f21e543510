// The map windows without the browser engine's helper program: the engine
// would end the program at its first page, so the user is told why instead.
#include "PlaceFixture.h"

#include "common/MainState.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "places_docs/places/PlaceWindows.h"
#include "places_docs/places/TfmLifePath.h"
#include "places_docs/places/TfmPlaceGoogleFind.h"

#include <cstdio>
#include <cstdlib>

using namespace kl;

namespace {

constexpr const char* kMissingHelper = "/nonexistent/kinloom/QtWebEngineProcess";

// What the user was told, as the chart window tells it.
bool toldMissingEngine(const ui::ScriptedDialogs::Asked& a)
{
    return a.icon == ui::Icon::Error && a.caption == GetUIString(LocRes::sError)
        && a.text == formatText(GetUIString(LocRes::sBrowserEngineMissing), {QString::fromLatin1(kMissingHelper)});
}

class MapWindowsDeathTest : public test::PlaceTest {
public:
    // Opens both windows with the helper missing, then ends the process with
    // 0 when each told the user and neither started the engine.
    [[noreturn]] void openBothWithoutTheHelper()
    {
        qputenv("QTWEBENGINEPROCESS_PATH", kMissingHelper);
        mainState().TypeMaps = 0;
        PlaceSearchPanel::setOnlineForTests(1);
        messages.answer(ui::Button::Ok);
        messages.answer(ui::Button::Ok);
        std::vector<LifePathRow> rows(1);
        rows[0] = {0, QStringLiteral("Birth"), QStringLiteral("1900"), true, QStringLiteral("Tula"), 54.193, 37.617, {}, {}};
        ShowLifePath(rows);
        const bool lifePathTold = messages.asked().size() == 1 && toldMissingEngine(messages.asked()[0]);
        bool withoutMap = false;
        modals.push([&withoutMap](QDialog& d) {
            auto* find = qobject_cast<TfmPlaceGoogleFind*>(&d);
            withoutMap = find && find->panel->map == nullptr;
            return int(QDialog::Rejected);
        });
        MestoRow result;
        std::vector<MestoDetailRow> details;
        const bool chosen = runPlaceGoogleFind(nullptr, result, details);
        const bool findTold = messages.asked().size() == 2 && toldMissingEngine(messages.asked()[1]);
        std::fprintf(stderr, "life path told %d, find told %d, map %d, chosen %d, windows %d\n", lifePathTold, findTold,
                     !withoutMap, chosen, modals.shown());
        std::fflush(stderr);
        std::_Exit(lifePathTold && findTold && withoutMap && !chosen && modals.shown() == 1 ? 0 : 1);
    }
};

} // namespace

// "Life path..." and Places' "Find and add" in a process whose engine never
// started: both tell the user, the life path does not open, the search opens
// without its map, and the program goes on to its own end.
TEST_F(MapWindowsDeathTest, LifePathAndFindAndAddTellAndTheProgramLivesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openBothWithoutTheHelper(), testing::ExitedWithCode(0),
                "life path told 1, find told 1, map 0, chosen 0, windows 1");
}
