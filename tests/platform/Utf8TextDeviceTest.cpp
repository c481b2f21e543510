#include "platform/text/Utf8TextDevice.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace kl::text;

namespace {

// The device's stretch: texts below reach past it, so that pairs of
// surrogates and multi-byte characters fall on its edges.
constexpr qsizetype kStretch = 64 * 1024;

QString padded(qsizetype length, const QString& tail)
{
    return QString(length, QLatin1Char('a')) + tail;
}

QByteArray readAllIn(QIODevice& device, qint64 step)
{
    QByteArray out;
    QByteArray buffer(static_cast<qsizetype>(step), '\0');
    for (;;) {
        const qint64 n = device.read(buffer.data(), step);
        if (n <= 0)
            break;
        out.append(buffer.constData(), static_cast<qsizetype>(n));
    }
    return out;
}

} // namespace

// Whatever the text and however it is read, the bytes are those of the whole
// text encoded at once, and the device ends exactly at its end.
TEST(Utf8TextDevice, GivesTheBytesOfTheWholeText)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x8C\xB3"); // one character, two surrogates
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"empty", QString()},
        {"plain", QStringLiteral("<svg><text>Ann</text></svg>")},
        {"Cyrillic and a pair", QString::fromUtf8("Анна ") + pair},
        {"a pair across the stretch's edge", padded(kStretch - 1, pair + QStringLiteral("b"))},
        {"a pair ending the first stretch", padded(kStretch - 2, pair + QStringLiteral("b"))},
        {"a pair ending the text at the edge", padded(kStretch - 1, pair)},
        {"a lone high surrogate at the end", padded(kStretch - 1, QString(QChar(0xD83C)))},
        {"a lone low surrogate", QStringLiteral("a") + QChar(0xDF33) + QStringLiteral("b")},
        {"several stretches of two-byte characters", QString(3 * kStretch + 5, QChar(0x0416))},
    };
    for (const Case& c : cases)
        for (const qint64 step : {qint64(1), qint64(7), qint64(8192), qint64(1) << 20}) {
            if (step == 1 && c.text.size() > 1000)
                continue;
            Utf8TextDevice device(c.text);
            EXPECT_EQ(device.bytesAvailable() > 0, !c.text.isEmpty()) << c.name;
            EXPECT_EQ(readAllIn(device, step), c.text.toUtf8()) << c.name << " read by " << step;
            EXPECT_TRUE(device.atEnd()) << c.name;
            EXPECT_EQ(device.bytesAvailable(), 0) << c.name;
        }
}

// An XML reader fed from the device reads what it reads from the whole text,
// texts split over stretches and all; the device is read only.
TEST(Utf8TextDevice, FeedsAnXmlReader)
{
    QString xml = QStringLiteral("<svg>");
    for (int i = 0; i < 4000; ++i)
        xml += QStringLiteral("<text x=\"%1\">Анна &amp; ").arg(i) + QString::fromUtf8("\xF0\x9F\x8C\xB3")
            + QStringLiteral("</text><style><![CDATA[.a > b {}]]></style>");
    xml += QStringLiteral("</svg>");
    ASSERT_GT(xml.size(), 3 * kStretch);
    const auto tokens = [](QXmlStreamReader& in) {
        QStringList out;
        while (!in.atEnd()) {
            in.readNext();
            // A reader may hand a text over in pieces: they are joined.
            if (in.isCharacters() && !out.isEmpty() && out.back().startsWith(QLatin1Char('T')))
                out.back() += in.text();
            else if (in.isCharacters())
                out << QStringLiteral("T") + in.text().toString();
            else if (in.isStartElement())
                out << QStringLiteral("S") + in.name().toString() + in.attributes().value(QStringLiteral("x")).toString();
        }
        out << in.errorString();
        return out;
    };
    QXmlStreamReader whole(xml);
    Utf8TextDevice device(xml);
    QXmlStreamReader streamed(&device);
    EXPECT_EQ(tokens(streamed), tokens(whole));
    EXPECT_FALSE(streamed.hasError());
    EXPECT_EQ(device.write("x", 1), -1);
}
