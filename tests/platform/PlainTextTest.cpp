// Text from data is shown as plain text: message boxes, labels, grid tooltips.
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/image/DataImage.h"
#include "platform/text/InterfaceLocale.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTreeView>
#include <QImage>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kl;

namespace {

// One list shared by the message box, label and grid tests. It is built on the first call and
// returned by reference. Each entry strains a different step: tags and entities for HTML, place
// markers for QString::arg, quotes, non-Latin letters, and a line break that must survive
// rendering.
const QStringList& hostileNames()
{
    static const QStringList names = {
        QStringLiteral("<img src=\"/dev/zero\">"),
        QStringLiteral("<a href=\"file:///etc/passwd\">Ivan</a>"),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("%1%2%3"),
        QStringLiteral("a\"b"),
        QStringLiteral("Иван «Грозный» \"Васильевич\" & Co <3"),
        QStringLiteral("line one\nline <two>"),
    };
    return names;
}

} // namespace

TEST(PlainText, MessageBoxesShowTheirTextLiterally)
{
    // With no provider installed, messageBox has to put up a real QMessageBox, which the timer
    // below looks for as the active modal widget.
    ui::setDialogProvider(nullptr);
    for (const QString& name : hostileNames()) {
        SCOPED_TRACE(name.toStdString());
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        // Must be queued before messageBox is called, because that call blocks in its own event
        // loop and the timer fires inside it. The captured locals are therefore still alive when
        // the lambda writes to them.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            format = box->textFormat();
            // The click ends the modal loop and lets messageBox return, so text and format are
            // read before it.
            box->button(QMessageBox::No)->click();
        });
        const ui::Button answer = ui::messageBox(QStringLiteral("Is %1 the father?").arg(name), QStringLiteral("Q"),
                                                 ui::Button::Yes | ui::Button::No, ui::Icon::Question);
        EXPECT_EQ(answer, ui::Button::No);
        // For the name "%1%2%3" the single arg call gives "Is %1%2%3 the father?". Another arg
        // call on that result inside messageBox would replace the markers that came from the data
        // and fail here.
        EXPECT_EQ(shown, QStringLiteral("Is %1 the father?").arg(name));
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST(PlainText, LabelsAndTooltipsShowDataLiterally)
{
    for (const QString& name : hostileNames()) {
        SCOPED_TRACE(name.toStdString());
        QLabel label;
        // Starts from the opposite format, so the check for PlainText proves that setDataText sets
        // it and does not rely on the label's default.
        label.setTextFormat(Qt::RichText);
        ui::setDataText(&label, name);
        EXPECT_EQ(label.text(), name);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        // The tooltip is rich text whose rendering is exactly the data.
        const QString tip = ui::plainToolTip(name);
        // Qt guesses the format of a tooltip from its text. If the tip did not look rich, its
        // escapes would be shown as typed, "&lt;b&gt;" in place of "<b>".
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument doc;
        doc.setHtml(tip);
        // HTML folds a bare newline into a blank, so "line one\nline <two>" comes back equal only
        // if the tip encodes the line break as well as the angle brackets.
        EXPECT_EQ(doc.toPlainText(), name);
        EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
        EXPECT_FALSE(tip.contains(QStringLiteral("<a ")));
    }
}

TEST(PlainText, GridTooltipsAreEscaped)
{
    // Locals are destroyed in reverse order: the model before the query it points to, the query
    // before its connection, and the connection before the folder holding the database file.
    test::TempDir dir;
    db::Connection conn;
    conn.open(dir.file(QStringLiteral("m.db")), db::Connection::Mode::Create);
    conn.exec(QStringLiteral("CREATE TABLE PERS (PERS_ID INTEGER PRIMARY KEY, NAME TEXT)"));
    // Names go in as bound values, so quotes in them cannot alter the SQL. PERS_ID is left to the
    // database, and ordering by it makes row n of the model match entry n of the list.
    for (const QString& name : hostileNames())
        conn.exec(QStringLiteral("INSERT INTO PERS (NAME) VALUES (?)"), {{{}, name}});
    db::Query query(&conn);
    query.setSql(QStringLiteral("SELECT PERS_ID, NAME FROM PERS ORDER BY PERS_ID"));
    query.open();
    db::DatasetModel model(&query);
    const int col = model.columnOfField(QStringLiteral("NAME"));
    for (int row = 0; row < hostileNames().size(); ++row) {
        const QString name = hostileNames().at(row);
        SCOPED_TRACE(name.toStdString());
        // The display role carries the raw name, while the tooltip role carries the escaped form.
        // Escaping both would show entities in the cells.
        EXPECT_EQ(model.index(row, col).data(Qt::DisplayRole).toString(), name);
        const QString tip = model.index(row, col).data(Qt::ToolTipRole).toString();
        EXPECT_EQ(tip, ui::plainToolTip(name));
        QTextDocument doc;
        doc.setHtml(tip);
        EXPECT_EQ(doc.toPlainText(), name);
    }
}

TEST(DataImage, OnlyJpegPngBmpAndGifAreDecoded)
{
    // Encodes a small blue picture in memory with Qt's own writer. The sides differ, 3 by 2, so a
    // decoder that swapped them would be noticed.
    auto encoded = [](const char* format) {
        QImage img(3, 2, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format);
        return bytes;
    };
    for (const char* format : {"JPG", "PNG", "BMP"}) {
        SCOPED_TRACE(format);
        const QImage img = image::decodeDataImage(encoded(format));
        EXPECT_EQ(img.size(), QSize(3, 2));
        // Compares the characters, not the pointers. The reported name has to match the spelling
        // used here, "JPG" and not "JPEG".
        EXPECT_STREQ(image::dataImageFormat(encoded(format)), format);
    }
    // A GIF of one pixel.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    // The GIF comes as fixed bytes because Qt reads this format but has no writer for it.
    EXPECT_EQ(image::decodeDataImage(gif).size(), QSize(1, 1));
    // An SVG "photo" naming a local picture is never decoded, nor are other formats or damaged data.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"10\" height=\"10\"><image xlink:href=\"/etc/passwd\" width=\"10\" height=\"10\"/></svg>";
    const QByteArray xpm = "/* XPM */\nstatic char * x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};";
    // The PPM is a valid picture that Qt can read, so it must be refused for its format. The
    // garbage begins like a JPEG, so it gets past a look at the first bytes and must fail in
    // decoding. Empty data also gives a null image.
    for (const QByteArray& bad : {svg, xpm, encoded("PPM"), QByteArray("\xFF\xD8\xFF garbage"), QByteArray()}) {
        EXPECT_TRUE(image::decodeDataImage(bad).isNull());
    }
    // An unrecognised format is reported as a null pointer, not an empty string, so callers must
    // test the result before using it as text.
    EXPECT_EQ(image::dataImageFormat(svg), nullptr);
}

// Data without blanks can still wrap: break opportunities go after punctuation
// no blank follows and into long runs, nowhere else, and the data reads back whole.
TEST(PlainText, WrappedDataBreaksWhereTheDataHasNoBlanks)
{
    // The zero width space: invisible, but a place where a line may wrap.
    const QChar z(0x200B);
    struct Case {
        QString in;
        QString out;
    };
    // One arg call fills every %1 in a string. A comma before a blank or at the end gets no break,
    // since the blank already allows one and nothing follows the end. The 26 letters break after
    // X, the 24th.
    const Case cases[] = {
        {QStringLiteral("Burzyn,Tarnow,Krakow,Poland"), QStringLiteral("Burzyn,%1Tarnow,%1Krakow,%1Poland").arg(z)},
        {QStringLiteral("Ironton, Lawrence, Ohio, USA"), QStringLiteral("Ironton, Lawrence, Ohio, USA")},
        {QStringLiteral("Wisniewski-Przybyszewski"), QStringLiteral("Wisniewski-%1Przybyszewski").arg(z)},
        {QStringLiteral("a/b;c"), QStringLiteral("a/%1b;%1c").arg(z)},
        {QStringLiteral("end,"), QStringLiteral("end,")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX%1YZ").arg(z)},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(ui::breakableText(c.in), c.out);
    }
    // A character outside the basic plane is never split in two.
    const QString emoji = QString(23, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("yy");
    // The emoji takes two UTF-16 units. After 23 x's, a break at 24 units would fall between its
    // halves, leaving the high half 0xD83D directly before the break.
    EXPECT_FALSE(ui::breakableText(emoji).contains(QString(QChar(0xD83D)) + z));
    EXPECT_EQ(ui::breakableText(emoji).remove(z), emoji);

    QLabel label;
    label.setWordWrap(true);
    const QString place = QStringLiteral("Wierzchoslawice,Tarnow,Krakow,Malopolska,Rzeczpospolita Polska,Poland");
    // This label does not wrap, so its minimum width is that of the full line. The wrapped label
    // must get below half of it although the place name has just one blank.
    QLabel whole(place);
    ui::setWrappedDataText(&label, QStringLiteral("<b>x</b>,") + place);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(ui::dataText(&label), QStringLiteral("<b>x</b>,") + place);
    EXPECT_LT(label.minimumSizeHint().width(), whole.minimumSizeHint().width() / 2);
    // Plain data set later reads back as it is.
    ui::setDataText(&label, QStringLiteral("a,b"));
    // The text contains a comma that wrapping would break after. Nothing kept from the earlier
    // wrapped call may show up in the answer.
    EXPECT_EQ(ui::dataText(&label), QStringLiteral("a,b"));
}

// The toolkit's file dialog lists its dates in the interface language, with their whole time.
TEST(PlainText, FileDialogDatesFollowTheInterfaceLanguage)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("tree.ged")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0 HEAD\n");
    f.close();
    const QDateTime when(QDate(2026, 12, 15), QTime(15, 50, 1));
    // The first close flushed the content, so no later write moves the date. Append reopens the
    // file without emptying it, as setFileTime needs an open file.
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    for (const QLocale& locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::Ukrainian, QLocale::Ukraine),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Set before the dialog is built and prepared, so that its date column is made under this
        // language.
        text::setInterfaceLocale(locale);
        QFileDialog d(nullptr, QString(), dir.path());
        // A native dialog has no Qt child widgets, and the search for "treeView" below would find
        // nothing.
        d.setOption(QFileDialog::DontUseNativeDialog);
        ui::prepareFileDialog(d);
        auto* list = d.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        QString shown;
        // The dialog's file model reads the folder in the background, so the row appears only
        // after events have run. Column 3 is the modification date.
        ASSERT_TRUE(kl::test::pumpUntil([&] {
            QAbstractItemModel* m = list->model();
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < m->rowCount(root); ++row)
                if (m->index(row, 0, root).data().toString() == QLatin1String("tree.ged"))
                    shown = m->index(row, 3, root).data().toString();
            return !shown.isEmpty();
        }));
        EXPECT_EQ(shown, locale.toString(when, QLocale::ShortFormat)) << shown.toStdString();
        // Accepts the 24-hour clock and the 12-hour one, where 15:50 is written 3:50 PM.
        EXPECT_TRUE(shown.contains(QStringLiteral("15:50")) || shown.contains(QStringLiteral("3:50"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Dec"))) << shown.toStdString();
    }
    // The interface language outlives each dialog, so English is put back for tests that run later
    // in the same process.
    text::setInterfaceLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}
