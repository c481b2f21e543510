/*
 * Checks the text built for calling a script function with given arguments. Calls and single
 * numbers are compared with fixed strings, under a default locale that writes numbers differently.
 * String literals are then compared with what Qt's own JSON writer gives for the same data, so the
 * two encodings have to agree character for character.
 */
#include "platform/text/ScriptCall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <gtest/gtest.h>

using namespace kl::text;

TEST(ScriptCall, stringsAreJsonLiteralsAndNumbersUseThePoint)
{
    // Russian number format has a decimal comma. Were the locale used, 55.7558 would come out as
    // 55,7558 and one argument would read as two.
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

// String literals are written without Qt's JSON writer: each reads exactly as
// the writer's own encoding would, whatever characters the data holds.
TEST(ScriptCall, jsonLiteralsEqualTheJsonWritersEncoding)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("a\"b\\c/d</script>"),
        QString::fromUtf8("Иван\t\n\r\b\f\x01\x1f\x7f end"),
        QString(QChar(0)) + QStringLiteral("x"),
        QString::fromUtf8("\xF0\x9F\x98\x80 pair"),
        QString(QChar(0xD800)),
        QString(QChar(0xDC00)) + QStringLiteral("a"),
        QString(QChar(0xD800)) + QChar(0xD800) + QChar(0xDC00),
        QString(QChar(0xD83D)) + QStringLiteral("\"") + QChar(0xDE00),
        QString(QChar(0xFFFE)) + QChar(0xFFFF) + QChar(0x2028) + QChar(0xA0),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const QString& s = cases[i];
        // A JSON document's top level is an array or an object here, so the string is wrapped in
        // an array and the two brackets are cut off again: ["plain"] is 9 bytes, and mid(1, 7)
        // leaves "plain" with its quotes.
        const QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(jsonLiteral(s), QString::fromUtf8(json.mid(1, json.size() - 2)));
    }
}
