/*
 * Checks the address lookup behind the place fields of both family dialogs against a scripted
 * server. Each answer is queued before the typing that triggers a request; the test then reads the
 * recorded requests and the field's suggestion list.
 */
#include "PlaceLookupFixture.h"

#include "editors/PlaceFieldController.h"
#include "editors/TfmParamFam.h"
#include "editors/family/TfmFam.h"

namespace kl::test {

namespace {

// Holds a single result, which is why each field is expected to offer exactly one suggestion.
const QByteArray kAnswer = R"({"status":"OK","results":[{"formatted_address":"Санкт-Петербург, Россия",
 "types":["locality"],"geometry":{"location":{"lat":59.93,"lng":30.31}},
 "address_components":[{"long_name":"Санкт-Петербург","short_name":"СПб","types":["locality","political"]}]}]})";

// The place fields of the family editor and of the family parameters dialog
// look typed names up through the shared controller.
class FamilyPlaceLookupTest : public PlaceLookupTest {};

} // namespace

TEST_F(FamilyPlaceLookupTest, BothFamilyDialogsSendOneEncodedRequest)
{
    const QString text = QStringLiteral("Санкт-Петербург");
    server.answer(200, kAnswer);
    TfmFam fam;
    fam.prepare(TfmFam::ModeNew, -1);
    fam.show();
    typeAndWait(fam.edFamRegPlace, text);
    // Every request uses up its own answer, and the same text typed in a second dialog is expected
    // to go out again, giving two requests.
    server.answer(200, kAnswer);
    TfmParamFam params;
    params.prepare(QStringLiteral("A"), QStringLiteral("B"));
    params.show();
    typeAndWait(params.edPlaceReg, text);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto& r : requests) {
        EXPECT_EQ(r.query(QStringLiteral("address")), text);
        EXPECT_TRUE(r.target.contains("%D0%A1")) << r.target.toStdString(); // "С" percent-encoded
        EXPECT_FALSE(r.query(QStringLiteral("key")).isEmpty());
    }
    EXPECT_EQ(fam.edFamRegPlace->suggestions().size(), 1u);
    EXPECT_EQ(params.edPlaceReg->suggestions().size(), 1u);
}

TEST_F(FamilyPlaceLookupTest, BadAnswersLeaveTheListEmptyWithoutABox)
{
    struct Case {
        int status;
        QByteArray body;
    };
    // One case fails by status, the other has a good status with a body that is not JSON, so
    // checking the status alone would not be enough.
    const Case cases[] = {{500, "oops"}, {200, "<html>not json</html>"}};
    for (const Case& c : cases) {
        server.answer(c.status, c.body);
        TfmFam fam;
        fam.prepare(TfmFam::ModeNew, -1);
        fam.show();
        typeAndWait(fam.edFamRegPlace, QStringLiteral("Москва река"));
        EXPECT_TRUE(fam.edFamRegPlace->suggestions().empty()) << c.status;
    }
    // Checked after the loop, so it covers both cases.
    EXPECT_TRUE(messages.asked().empty());
}

} // namespace kl::test
