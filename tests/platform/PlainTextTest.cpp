// Text from data is shown as plain text: message boxes, labels, grid tooltips.
#include "platform/db/Connection.h"
#include "platform/db/DatasetModel.h"
#include "platform/db/Query.h"
#include "platform/ui/DataImage.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PlainText.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kl;

namespace {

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
    ui::setDialogProvider(nullptr);
    for (const QString& name : hostileNames()) {
        SCOPED_TRACE(name.toStdString());
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            format = box->textFormat();
            box->button(QMessageBox::No)->click();
        });
        const ui::Button answer = ui::messageBox(QStringLiteral("Is %1 the father?").arg(name), QStringLiteral("Q"),
                                                 ui::Button::Yes | ui::Button::No, ui::Icon::Question);
        EXPECT_EQ(answer, ui::Button::No);
        EXPECT_EQ(shown, QStringLiteral("Is %1 the father?").arg(name));
        EXPECT_EQ(format, Qt::PlainText);
    }
}

TEST(PlainText, LabelsAndTooltipsShowDataLiterally)
{
    for (const QString& name : hostileNames()) {
        SCOPED_TRACE(name.toStdString());
        QLabel label;
        label.setTextFormat(Qt::RichText);
        ui::setDataText(&label, name);
        EXPECT_EQ(label.text(), name);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        // The tooltip is rich text whose rendering is exactly the data.
        const QString tip = ui::plainToolTip(name);
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        QTextDocument doc;
        doc.setHtml(tip);
        EXPECT_EQ(doc.toPlainText(), name);
        EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
        EXPECT_FALSE(tip.contains(QStringLiteral("<a ")));
    }
}

TEST(PlainText, GridTooltipsAreEscaped)
{
    test::TempDir dir;
    db::Connection conn;
    conn.open(dir.file(QStringLiteral("m.db")), db::Connection::Mode::Create);
    conn.exec(QStringLiteral("CREATE TABLE PERS (PERS_ID INTEGER PRIMARY KEY, NAME TEXT)"));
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
        const QImage img = ui::decodeDataImage(encoded(format));
        EXPECT_EQ(img.size(), QSize(3, 2));
        EXPECT_STREQ(ui::dataImageFormat(encoded(format)), format);
    }
    // A GIF of one pixel.
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    EXPECT_EQ(ui::decodeDataImage(gif).size(), QSize(1, 1));
    // An SVG "photo" naming a local picture is never decoded, nor are other formats or damaged data.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                           "width=\"10\" height=\"10\"><image xlink:href=\"/etc/passwd\" width=\"10\" height=\"10\"/></svg>";
    const QByteArray xpm = "/* XPM */\nstatic char * x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};";
    for (const QByteArray& bad : {svg, xpm, encoded("PPM"), QByteArray("\xFF\xD8\xFF garbage"), QByteArray()}) {
        EXPECT_TRUE(ui::decodeDataImage(bad).isNull());
    }
    EXPECT_EQ(ui::dataImageFormat(svg), nullptr);
}
