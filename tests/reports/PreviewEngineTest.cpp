// The report preview without the browser engine's helper program: the user
// is told why and no preview opens (the engine would end the program).
#include "reports/preview/TfmPreview.h"
#include "support/web/MissingEngine.h"

#include <gtest/gtest.h>

using namespace kl;

TEST(ReportPreviewEngine, RefusesWithoutTheBrowserEngine)
{
    test::MissingEngineHelper missing;
    EXPECT_FALSE(ShowPreview(QStringLiteral("PERS"), 1, QStringLiteral("M")));
    missing.expectTold("report preview");
}
