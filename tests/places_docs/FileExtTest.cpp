/*
 * Checks the dialog that asks for a file extension and a document type, first by driving its
 * widgets directly and then through askFileType. The direct cases open a fresh dialog, load the
 * document types, fill in both inputs and press OK, then compare the result with the two error
 * flags. The calls through askFileType use scripted modal handlers, which have to be queued before
 * the call because it blocks on the dialog.
 */
#include "places_docs/documents/TfmFileExt.h"
#include "platform/ui/ModalRunner.h"
#include "support/DmTestProject.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kl;

namespace {

class FileExtTest : public test::DmTestProject {};

TEST_F(FileExtTest, OkNeedsAnExtensionBeyondBlanksAndADocumentType)
{
    struct Case {
        const char* ext;
        int typeIndex;
        bool accepted, extError, typeError;
    };
    const Case cases[] = {
        {"", 0, false, true, false},    {"   ", 0, false, true, false}, {"jpg", -1, false, false, true},
        {"", -1, false, true, true},    {" pdf ", 0, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        TfmFileExt d;
        d.openDocTypes(conn());
        ASSERT_GT(d.cbDocType->count(), 0);
        EXPECT_EQ(d.cbDocType->currentIndex(), -1);
        d.edExtName->setText(QString::fromLatin1(c.ext));
        // An index of -1 clears a combo box, so a case with it leaves the type unchosen.
        d.cbDocType->setCurrentIndex(c.typeIndex);
        d.bnOk->click();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(d.extInError(), c.extError);
        EXPECT_EQ(d.typeInError(), c.typeError);
    }
    TfmFileExt d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Add File Type"));
    EXPECT_EQ(d.bnCancel->text(), QStringLiteral("&Cancel"));
}

TEST_F(FileExtTest, TheCallerGetsTheExtensionAsTypedAndTheTypeId)
{
    ui::ScriptedModals modals;
    modals.push([](QDialog& dlg) {
        auto& d = static_cast<TfmFileExt&>(dlg);
        d.edExtName->setText(QStringLiteral("djvu"));
        d.cbDocType->setCurrentIndex(1);
        d.accept();
        return d.result();
    });
    // Answers the second askFileType call below, where cancelling must give an empty result.
    modals.push([](QDialog&) { return int(QDialog::Rejected); });
    const auto chosen = askFileType(conn());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->ext, QStringLiteral("djvu"));
    EXPECT_EQ(chosen->docTypeId,
              conn().scalar(QStringLiteral("SELECT DOC_TYPE_ID FROM DOC_TYPE ORDER BY DOC_TYPE_ID LIMIT 1 OFFSET 1")).toInt());
    EXPECT_FALSE(askFileType(conn()));
}

} // namespace
