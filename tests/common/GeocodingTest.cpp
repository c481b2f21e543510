/*
 * Runs the place lookup end to end against a local HTTP server, then checks the building of
 * request addresses on its own. The fixture stores the server's address template in the registry,
 * the tests read it back into settings and build a provider from them, and the lookup starts
 * either from keys typed into a place edit or from a direct call. What the server recorded and
 * what suggestions came back are then compared. The order matters: the registry values must be
 * written before the settings are read, and the answers queued before the lookup that uses them.
 */
#include "common/places/GeocodingProvider.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "support/HttpTestServer.h"
#include "support/PlaceLookupWait.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// One complete match. The typing test expects its formatted_address, not the shorter locality
// name, as the suggestion's FullName.
const QByteArray kAnswer = R"({"status":"OK","results":[{"formatted_address":"Невский пр., 1, Санкт-Петербург, Россия",
 "types":["street_address"],"geometry":{"location":{"lat":59.9368,"lng":30.3155}},
 "address_components":[{"long_name":"Санкт-Петербург","short_name":"СПб","types":["locality","political"]}]}]})";

class GeocodingTest : public ::testing::Test {
public:
    void SetUp() override
    {
        Registry reg;
        // Deleting before writing drops a GeocodingKey left by another test; the default key is
        // expected where none is stored.
        reg.deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        // The three %s places take address, language and key in that order, while sensor is fixed
        // text.
        reg.writeString(QStringLiteral("GeocodingURL"),
                        server.url(QStringLiteral("/maps/api/geocode/json?address=%s&sensor=false&language=%s&key=%s")));
        reg.sync();
    }
    void TearDown() override
    {
        Registry reg;
        reg.deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        reg.sync();
    }
    // Types the text with pauses shorter than the lookup delay, then waits for the lookup.
    void type(TcxPlaceEditM& edit, const QString& text)
    {
        // Key events carrying the text: the test library maps only Latin letters to keys.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&edit, &release);
            // What the key posted runs; no timer does, so the typing is
            // faster than the lookup's delay however busy the machine.
            QCoreApplication::sendPostedEvents();
        }
        // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_TRUE(kl::test::waitPlaceLookup(&edit));
    }

    test::HttpTestServer server;
    ui::ScriptedDialogs noBoxes; // any message box would throw
};

} // namespace

TEST_F(GeocodingTest, TypingSendsOneEncodedRequestWithLanguageAndDefaultKey)
{
    server.answer(200, kAnswer);
    GeocodingProvider provider(GeocodingSettings::fromRegistry(QStringLiteral("RU")));
    TcxPlaceEditM edit;
    // With 4 as the limit, a text of four characters sends nothing and one of five does. The
    // provider is declared before the edit, so it is destroyed after it.
    edit.setLookup(&provider, 4);
    edit.show();
    type(edit, QStringLiteral("Невский 1 & 2"));
    const auto requests = server.requests();
    // Thirteen characters were typed, yet one request is expected: the pauses never reach the
    // lookup delay.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query(QStringLiteral("address")), QStringLiteral("Невский 1 & 2"));
    // The raw target shows what the decoded query hides: spaces go as %20 and the typed ampersand
    // as %26, and the closing & proves that the value ends there.
    EXPECT_TRUE(requests[0].target.contains("address=%D0%9D%D0%B5%D0%B2%D1%81%D0%BA%D0%B8%D0%B9%201%20%26%202&"));
    EXPECT_EQ(requests[0].query(QStringLiteral("language")), QStringLiteral("RU"));
    EXPECT_EQ(requests[0].query(QStringLiteral("key")), QString::fromLatin1(kDefaultGeocodingKey));
    EXPECT_EQ(requests[0].query(QStringLiteral("sensor")), QStringLiteral("false"));
    ASSERT_EQ(edit.suggestions().size(), 1u);
    EXPECT_EQ(edit.suggestions()[0].FullName, QStringLiteral("Невский пр., 1, Санкт-Петербург, Россия"));
}

TEST_F(GeocodingTest, KeySettingAndShortTexts)
{
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        // Sent unencoded, this key would end at the ampersand and the rest would become a
        // parameter x with the value 1.
        reg.writeString(QStringLiteral("GeocodingKey"), QStringLiteral("my-own key&x=1"));
        reg.sync();
    }
    server.answer(200, kAnswer);
    GeocodingProvider provider(GeocodingSettings::fromRegistry(QStringLiteral("EN")));
    TcxPlaceEditM edit;
    edit.setLookup(&provider, 4);
    edit.show();
    type(edit, QStringLiteral("Тула"));
    EXPECT_TRUE(server.requests().isEmpty()); // four letters send nothing
    // The edit still holds the four letters, so this one makes five and passes the limit.
    type(edit, QStringLiteral("ь"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query(QStringLiteral("key")), QStringLiteral("my-own key&x=1"));
    EXPECT_EQ(requests[0].query(QStringLiteral("x")), QString());
}

TEST_F(GeocodingTest, FailuresGiveNoSuggestionAndNoMessage)
{
    test::HttpTestServer::Answer html;
    html.body = "<html>not json</html>";
    html.contentType = "text/html";
    // The body is a valid match, so it is the status 500 alone that must reject it.
    server.answer(500, kAnswer);
    server.answer(html);
    server.answer(200, R"({"status":"REQUEST_DENIED","results":[]})");
    server.answerSilently();
    GeocodingSettings settings = GeocodingSettings::fromRegistry(QStringLiteral("RU"));
    // The silent answer ends by timeout, so a short total keeps the fourth round from holding up
    // the test.
    settings.totalTimeoutMs = 800;
    GeocodingProvider provider(settings);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(provider.suggest(QStringLiteral("Москва")).empty());
    }
    // Four calls with the same text make four requests: a failed lookup is neither repeated by
    // itself nor remembered.
    EXPECT_EQ(server.requests().size(), 4);
    EXPECT_TRUE(noBoxes.asked().empty());
}

TEST(GeocodingUrl, ValuesAreEncodedAndTemplatesAreTakenAsTheyAre)
{
    // Each value holds characters that would change the address if left bare: "/", "?" and "#" in
    // the text, "+" in the key. Ü becomes its two UTF-8 bytes, %C3%9C, and a doubled percent sign
    // in the template gives a single one.
    struct {
        const char* tmpl;
        const char* expected;
    } cases[] = {
        {"https://g/json?address=%s&language=%s&key=%s", "https://g/json?address=a%2Fb%3Fc%23d&language=R%C3%9C&key=k%2B1"},
        {"https://g/json?address=%s", "https://g/json?address=a%2Fb%3Fc%23d"},   // fewer places: the rest unused
        {"https://g/%s/%s/%s/%s", "https://g/a%2Fb%3Fc%23d/R%C3%9C/k%2B1/"},     // a fourth stays empty
        {"https://g/100%%?q=%s", "https://g/100%?q=a%2Fb%3Fc%23d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeocodingProvider::requestUrl(QString::fromUtf8(c.tmpl), QStringLiteral("a/b?c#d"), QStringLiteral("RÜ"),
                                                QStringLiteral("k+1")),
                  QString::fromUtf8(c.expected));
}
