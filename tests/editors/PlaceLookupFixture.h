#pragma once

#include "PersonEditorFixture.h"

#include "editors/PlaceFieldController.h"
#include "support/HttpTestServer.h"
#include "support/PlaceLookupWait.h"

#include <QCoreApplication>

namespace kl::test {

// The person editor's fixture with online place lookups answered by a
// geocoder on this machine, in Russian.
class PlaceLookupTest : public PersonEditorTest {
public:
    void SetUp() override
    {
        PersonEditorTest::SetUp();
        setup(true);
        PlaceFieldController::setOnlineForTests(1);
        PlaceFieldController::setLangForTests(QStringLiteral("RU"));
    }
    void TearDown() override
    {
        PlaceFieldController::setOnlineForTests(-1);
        PlaceFieldController::setLangForTests({});
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        PersonEditorTest::TearDown();
    }
    // The settings that send lookups to `server`, and whether typed places
    // are looked up at all.
    void setup(bool searchGoogle)
    {
        Registry reg;
        reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"));
        reg.writeString(QStringLiteral("GeocodingURL"), server.url(QStringLiteral("/geo?address=%s&language=%s&key=%s")));
        reg.writeBool(QStringLiteral("SearchGoogle"), searchGoogle);
        reg.sync();
    }
    // Types `text` into `field` and waits for the lookup after the pause.
    void typeAndWait(QWidget* field, const QString& text)
    {
        // Each key restarts the lookup's delay: between keys only what they
        // posted runs (no timer), so the typing is faster than the delay
        // however busy the machine.
        for (QChar ch : text) {
            type(field, QString(ch));
            QCoreApplication::sendPostedEvents();
        }
        ASSERT_TRUE(kl::test::waitPlaceLookup(field));
    }
    HttpTestServer server;
};

} // namespace kl::test
