// The print preview tells the scale the user chose, and a PDF is proposed in
// the user's documents folder.
#include "ChartFixture.h"

#include "charts/export/PrintGrid.h"
#include "charts/export/TfmPrintPreview.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "platform/settings/Registry.h"
#include "platform/shell/Folders.h"
#include "platform/ui/Dialogs.h"
#include "support/TempDir.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QLabel>

using namespace kl;
using namespace kl::charts;

namespace kl::test {

namespace {

// A blank chart picture of `size` pixels, drawn at twice the screen's size.
PrintSource blankChart(QSize size)
{
    PrintSource s;
    s.size = size;
    s.factor = 2;
    s.draw = [](const QRect&, QSize target) {
        QImage img(target, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    };
    return s;
}

// One A4 portrait page at 100 %, in the picture's pixels.
constexpr int kPageHeight = 2 * 1123;

} // namespace

class PrintPreviewChoicesTest : public ::testing::Test {
protected:
    void SetUp() override { Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmPrintPreview")); }
};

// Whatever the chart's size, the scale shown is the one chosen, also where
// the chart is drawn a hair smaller so that no page carries a thin strip.
TEST_F(PrintPreviewChoicesTest, TheScaleShownIsTheScaleChosen)
{
    struct Case {
        int scale;
        int height;
        const char* what;
    };
    const Case cases[] = {
        {100, 2 * kPageHeight + 200, "a thin strip below two pages"},
        {100, 2 * kPageHeight - 400, "nearly two pages"},
        {75, 3 * kPageHeight * 100 / 75 + 150, "a thin strip at 75 %"},
        {50, kPageHeight, "one page's height at 50 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfmPrintPreview preview;
        ASSERT_TRUE(preview.open(blankChart(QSize(1200, c.height))));
        preview.setPrintScale(c.scale);
        for (QAction* a : preview.scaleGroup->actions())
            a->setChecked(false);
        preview.UpdatePreview();
        const QString expected = formatText(GetUIString(LocRes::sFormatScale),
                                            {QStringLiteral("A4"), GetUIString(LocRes::sPortrait), QString::number(c.scale)});
        EXPECT_EQ(preview.bnInfoPaper->text(), expected);
    }
}

// Save as PDF proposes the user's documents folder, not the folder the
// program was started from.
TEST_F(PrintPreviewChoicesTest, SaveAsPdfOpensInTheDocumentsFolder)
{
    TempDir start;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(start.path()));
    ui::ScriptedDialogs dialogs;
    dialogs.answer(QString()); // cancelled
    {
        TfmPrintPreview preview;
        ASSERT_TRUE(preview.open(blankChart(QSize(1200, 900))));
        preview.bnSaveToPDF->trigger();
    }
    QDir::setCurrent(before);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    const ui::ScriptedDialogs::Asked& asked = dialogs.asked().front();
    EXPECT_EQ(asked.kind, QStringLiteral("save"));
    const QString docs = QDir::cleanPath(shell::documentsDir());
    ASSERT_FALSE(docs.isEmpty());
    EXPECT_NE(docs, QDir::cleanPath(start.path()));
    const QString proposed = QDir::cleanPath(QDir(start.path()).absoluteFilePath(asked.text));
    EXPECT_TRUE(proposed == docs || proposed.startsWith(docs + QLatin1Char('/'))) << asked.text.toStdString();
}

} // namespace kl::test
