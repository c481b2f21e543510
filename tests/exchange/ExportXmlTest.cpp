// The XML writer: the document's shape, characters XML cannot hold, privacy.
#include "ExportTestUtil.h"
#include "exchange/export/ExportXml.h"

#include <QXmlStreamReader>

using namespace kl;

namespace {

// What a test needs from one exported file. The id lists keep document order and any duplicates,
// so the order of the persons can be checked as well as their presence.
struct XmlFacts {
    QStringList rootChildren;
    QStringList personIds, familyIds, eventIds;
    QString author, notes17;
    bool ok = false;
    QString error;
};

// Walks the document once, with path_ as the stack of names of the elements now open. Each name is
// pushed at its start tag and popped at its end tag.
XmlFacts readXml(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    XmlFacts out;
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    QXmlStreamReader r(bytes);
    QStringList path_;
    QString currentPerson;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = r.name().toString();
            // The new name is pushed only further down, so path_ still holds just the ancestors
            // here: one entry means a child of the root, two a record inside a section.
            if (path_.size() == 1)
                out.rootChildren << name;
            if (path_.size() == 2 && path_.at(1) == QLatin1String("persons")) {
                currentPerson = r.attributes().value(QStringLiteral("id")).toString();
                out.personIds << currentPerson;
            }
            if (path_.size() == 2 && path_.at(1) == QLatin1String("families"))
                out.familyIds << r.attributes().value(QStringLiteral("id")).toString();
            if (path_.size() == 2 && path_.at(1) == QLatin1String("events"))
                out.eventIds << r.attributes().value(QStringLiteral("id")).toString();
            path_ << name;
            // readElementText() reads past the end tag, so the end branch below does not see it
            // and the name has to be popped here. Without that, every later path would be one
            // level too deep.
            if (path_.join(QLatin1Char('/')) == QLatin1String("xml/header/author/name"))
                out.author = r.readElementText(), path_.removeLast();
            else if (path_.join(QLatin1Char('/')) == QLatin1String("xml/persons/person/notes") && currentPerson == QLatin1String("17"))
                out.notes17 = r.readElementText(), path_.removeLast();
        } else if (r.isEndElement()) {
            path_.removeLast();
        }
    }
    // The loop also ends at malformed XML, since atEnd() is true after an error; only hasError()
    // tells the two apart.
    out.ok = !r.hasError();
    out.error = r.errorString();
    return out;
}

} // namespace

TEST(ExportXml, ShapeCharactersAndPrivacy)
{
    test::TempDir dir;
    const auto p = test::makeExchangeProject(dir.path());
    db::Connection c;
    c.open(p.database);
    // U+0001 and U+FFFE are not allowed in XML 1.0 even as character references, so they have to
    // go, while <&> only needs escaping. The blanks on both sides of U+FFFE remain, hence the two
    // blanks in the expected note.
    c.exec(QStringLiteral("UPDATE PERS SET NOTES = ? WHERE PERS_ID = 17"),
           {{{}, QString(QStringLiteral("bell\x01 here ") + QChar(0xFFFE) + QStringLiteral(" <&> end"))}});
    c.exec(QStringLiteral("DELETE FROM SUBMITTER"));
    c.exec(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME) VALUES ('O''Brien')"));
    c.exec(QStringLiteral("INSERT INTO PERS_EVEN (EVEN_TYPE_ID, PERS_ID) VALUES (67, ?)"), {{{}, p.privateOne}});
    // Read before the next INSERT, which would replace the id.
    const qint64 eventId = c.lastInsertId();
    c.exec(QStringLiteral("INSERT INTO PERS_SOUR (PERS_ID, SOUR_ID, PAGE, NAME_CITED) VALUES (17, ?, 'name page', 1)"),
           {{{}, p.sourceFirst}});

    // Both runs export the same database to the same path, so the second also has to replace the
    // first file.
    for (bool includePrivate : {true, false}) {
        SCOPED_TRACE(includePrivate);
        auto o = test::exportOptions(dir.file(QStringLiteral("out.xml")));
        o.includePrivate = includePrivate;
        ASSERT_TRUE(exchange::ExportXml(c, o));
        const XmlFacts x = readXml(o.target);
        ASSERT_TRUE(x.ok) << x.error.toStdString();
        EXPECT_EQ(x.rootChildren, (QStringList{QStringLiteral("header"), QStringLiteral("persons"), QStringLiteral("families"),
                                               QStringLiteral("events"), QStringLiteral("documents"), QStringLiteral("sources"),
                                               QStringLiteral("repositories"), QStringLiteral("places"),
                                               QStringLiteral("familyLines")}));
        EXPECT_EQ(x.author, QStringLiteral("O'Brien"));
        EXPECT_EQ(x.notes17, QStringLiteral("bell here  <&> end"));
        EXPECT_EQ(x.personIds.contains(QString::number(p.privateOne)), includePrivate);
        EXPECT_EQ(x.familyIds.contains(QString::number(p.famPrivate)), includePrivate);
        EXPECT_TRUE(x.personIds.contains(QString::number(p.resn2)));
        // The event belongs to the private person, yet it is expected in both runs.
        EXPECT_TRUE(x.eventIds.contains(QString::number(eventId)));
        // Persons in PERS_ID order.
        QList<int> ids;
        for (const QString& id : x.personIds)
            ids << id.toInt();
        // Compared as numbers, because as text "10" would sort before "9".
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        // A citation of the main name says so; the person's own stay as they were.
        QFile f(o.target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(f.readAll());
        // Only the citation inserted with NAME_CITED 1 may carry the attribute; the others leave
        // it out.
        EXPECT_EQ(xml.count(QStringLiteral("mainName=")), 1);
        const qsizetype marked = xml.indexOf(QStringLiteral("<citation mainName=\"true\">"));
        ASSERT_GE(marked, 0);
        EXPECT_LT(xml.indexOf(QStringLiteral("<pageURL>name page</pageURL>"), marked),
                  xml.indexOf(QStringLiteral("</citation>"), marked));
        EXPECT_TRUE(xml.contains(QStringLiteral("<pageURL>p. 12</pageURL>")));
    }

    // The chosen persons only.
    auto o = test::exportOptions(dir.file(QStringLiteral("some.xml")));
    // A QSet has no order of its own, so the order expected below comes from the writer.
    o.persons = QSet<qint64>{17, p.wife};
    ASSERT_TRUE(exchange::ExportXml(c, o));
    EXPECT_EQ(readXml(o.target).personIds, (QStringList{QStringLiteral("17"), QString::number(p.wife)}));
}

TEST(ExportXml, CharactersXmlCannotHoldAreStripped)
{
    // The "d" keeps U+D800 and U+DC00 from forming a valid pair, so each is a lone surrogate and
    // is dropped. The last character is a proper surrogate pair and stays, as do tab, CR and LF.
    const QString in = QStringLiteral("a\x01\tb\r\nc") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("d")
                     + QChar(0xDC00) + QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(exchange::xmlSafeText(in), QStringLiteral("a\tb\r\ncd") + QString::fromUtf8("\xF0\x9F\x98\x80"));
}
