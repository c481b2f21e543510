// "Other data from the file" with lines another program made megabytes long:
// the page shows each cut, saying how long it is, and stays responsive; the
// project keeps the line whole and the GEDCOM export writes it whole.
#include "ImportedProjectFixture.h"

#include "database/schema/GedcomLines.h"
#include "editors/panels/FileLinesPanel.h"
#include "exchange/export/ExportGedcom.h"
#include "support/Screenshot.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>

namespace kl::test {

namespace {

QString said(qsizetype characters)
{
    return QStringLiteral("\u2026 (Size: %1)").arg(characters);
}

} // namespace

TEST(FileLinesLong, LongLinesAreShownCutWithTheirLength)
{
    const qsizetype n = kShownLineChars;
    const QString big = QStringLiteral("1 _BIG ") + QString(8 << 20, u'x');
    const QString atLimit = QStringLiteral("1 _TXT ") + QString(n - 7, u'y');
    const QString overLimit = atLimit + u'z';
    // A character beyond the basic plane across the cut: never halved.
    const QString astral = QStringLiteral("1 _TXT ") + QString(n - 8, u'a') + QStringLiteral("\U0001F600") + QString(10, u'b');
    const struct {
        const char* what;
        std::vector<GedcomLinesRow> rows;
        QString shown;
    } cases[] = {
        {"a line of 8 MiB", {{QString(), big}}, big.left(n) + said(big.size())},
        {"a line at the limit", {{QString(), atLimit}}, atLimit},
        {"one character over", {{QString(), overLimit}}, atLimit + said(n + 1)},
        {"a pair of surrogates at the cut", {{QString(), astral}}, astral.left(n - 1) + said(astral.size() - 1)},
        {"under a holder, among short lines",
         {{QStringLiteral("BIRT:1"), QStringLiteral("2 _A short\n3 _B ") + QString(3 * n, u'c') + QStringLiteral("\n2 _C end")}},
         QStringLiteral("BIRT\n  2 _A short\n    3 _B ") + QString(n - 5, u'c') + said(3 * n + 5) + QStringLiteral("\n  2 _C end")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileLinesText(c.rows), c.shown) << c.what;
}

// A line of 8 MiB kept from a file: the editor's page shows it cut and says
// its length; the export writes it back whole.
TEST_F(ImportedProjectTest, AVeryLongKeptLineIsShownCutAndExportedWhole)
{
    const QByteArray value(8 << 20, 'q');
    const QByteArray line = "1 _HUGE " + value;
    ASSERT_TRUE(importAndOpen(gedcomFile("0 HEAD\n1 SOUR OTHER\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                                         "0 @I1@ INDI\n1 NAME Ada /Long/\n" + line + "\n1 _NEXT after\n0 TRLR\n"),
                              2));
    const int ada = scalar(QStringLiteral("SELECT PERS_ID FROM PERS WHERE SURN = 'Long'")).toInt();
    TfmPers& e = open(TfmPers::ModeEdit, {}, -1, -1, ada);
    ASSERT_TRUE(e.fileLines);
    const QString shown = e.fileLines->edFileLines->toPlainText();
    EXPECT_LT(shown.size(), 3 * kShownLineChars);
    EXPECT_TRUE(shown.startsWith(QString::fromLatin1(line.left(kShownLineChars)) + said(line.size())))
        << shown.left(200).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n1 _NEXT after"))) << shown.right(200).toStdString();
    e.lcPersGroup10->setCurrentWidget(e.fileLines);
    e.resize(900, 640);
    QApplication::processEvents();
    // Scrolled to the cut, where the line says how long it is.
    QScrollBar* across = e.fileLines->edFileLines->horizontalScrollBar();
    across->setValue(across->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(&e, QStringLiteral("person-editor-file-lines-cut")));
    e.fModified = false;
    e.reject();

    exchange::ExportOptions o;
    o.target = tempDir->path() + QStringLiteral("/out.ged");
    o.includeMedia = false;
    o.threads = 1;
    ASSERT_TRUE(exchange::ExportGedcom(conn(), o));
    QFile out(o.target);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Cut into CONC lines as GEDCOM 5.5.1 asks, and whole once they are joined.
    QByteArray written = out.readAll();
    EXPECT_GT(written.count("\r\n2 CONC "), 1000);
    written.replace("\r\n2 CONC ", "");
    EXPECT_TRUE(written.contains(QByteArray("\r\n" + line + "\r\n1 _NEXT after\r\n")));
}

} // namespace kl::test
