#include "platform/text/ScriptCall.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kl::text;

TEST(ScriptCall, stringsAreJsonLiteralsAndNumbersUseThePoint)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        QString got;
        QString want;
    } cases[] = {
        {scriptCall(QStringLiteral("AddMarker"), {55.7558, 37.6173}), QStringLiteral("AddMarker(55.7558, 37.6173)")},
        {scriptCall(QStringLiteral("AddMarker"), {-33.5, 151.2, 3}), QStringLiteral("AddMarker(-33.5, 151.2, 3)")},
        {scriptCall(QStringLiteral("AddMarkerName"), {QStringLiteral("O'Hare \"Field\" \\\r\nx")}),
         QStringLiteral("AddMarkerName(\"O'Hare \\\"Field\\\" \\\\\\r\\nx\")")},
        {scriptCall(QStringLiteral("ShowMarkerAndLines"), {}), QStringLiteral("ShowMarkerAndLines()")},
        {scriptNumber(0.1 + 0.2), QStringLiteral("0.30000000000000004")},
        {scriptNumber(-0.0), QStringLiteral("0")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
    QLocale::setDefault(QLocale::c());
}
