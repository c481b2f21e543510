/*
 * Drives the family options dialog on its own and then through the commands that link two people,
 * checking the rows that reach FAM, DATES, PLACE and PERS_EVEN. A modal dialog would block the
 * test, so its answer is queued before the call that opens it; the queued callback fills in the
 * fields and returns the dialog's result. People have to be created first, because the link
 * commands take person ids.
 */
#include "RelationTestBase.h"

#include "common/dates/TcxDateEditM.h"
#include "database/relations/RelationOps.h"
#include "mainwindow/LinkPartnersCommand.h"

#include <QGroupBox>
#include <QLabel>
#include <QTest>

namespace kl::test {

namespace {
class FamilyParams : public RelationTest {};
} // namespace

TEST_F(FamilyParams, DivorceAndKindShapeTheDialog)
{
    TfmParamFam f;
    f.prepare(QStringLiteral("H"), QStringLiteral("W"));
    // The height tracks the divorce box in both directions: 336 with the divorce group hidden, 415
    // with it open.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Family options"));
    EXPECT_EQ(f.height(), 336);
    // The dialog is never shown here, so isVisible() would be false for every child; isHidden()
    // reads the group's own flag.
    EXPECT_TRUE(f.dxLayoutControl1Group7->isHidden());
    f.cbTypeRazvod->setChecked(true);
    EXPECT_EQ(f.height(), 415);
    EXPECT_FALSE(f.dxLayoutControl1Group7->isHidden());
    f.cbTypeRazvod->setChecked(false);
    EXPECT_EQ(f.height(), 336);

    f.cbType->setCurrentIndex(1);
    EXPECT_EQ(f.dxLayoutControl1Group1->title(), QStringLiteral("Civil marriage"));
    EXPECT_EQ(f.dxLayoutControl1Item9->text(), QStringLiteral("Date"));
    EXPECT_EQ(f.dxLayoutControl1Item10->text(), QStringLiteral("Place"));
    f.cbType->setCurrentIndex(0);
    EXPECT_EQ(f.dxLayoutControl1Group1->title(), QStringLiteral("Wedding"));
    EXPECT_EQ(f.dxLayoutControl1Item9->text(), QStringLiteral("Date of Registration"));
    EXPECT_EQ(f.dxLayoutControl1Item10->text(), QStringLiteral("Place of Registration"));
}

TEST_F(FamilyParams, LinkPartnersStoresTheDialogsValues)
{
    const int h = person(QStringLiteral("H"), QStringLiteral("M"));
    const int w = person(QStringLiteral("W"), QStringLiteral("F"));
    modals.push([](QDialog& d) {
        // The cast is unchecked and relies on the options dialog being the first one LinkPartners
        // opens.
        auto& f = static_cast<TfmParamFam&>(d);
        f.cbType->setCurrentIndex(1);
        f.edDateReg->setText(QStringLiteral("1990"));
        Q_EMIT f.edDateReg->typed(f.edDateReg->text());
        f.edPlaceReg->setText(QStringLiteral("Новгород"));
        // In Qt, setText does not raise textEdited, which is kept for the user's own edits, so the
        // test emits the signals by hand.
        Q_EMIT f.edPlaceReg->textEdited(f.edPlaceReg->text());
        f.cbTypeRazvod->setChecked(true);
        f.edDataRaz->setText(QStringLiteral("2000"));
        Q_EMIT f.edDataRaz->typed(f.edDataRaz->text());
        return static_cast<int>(QDialog::Accepted);
    });
    ASSERT_TRUE(LinkPartners(h, w));
    const auto fam = rows(QStringLiteral("SELECT TYPE_ID, IS_RAZVOD, DATE_START_ID, PLACE_START_ID, DATE_RAZ_ID, "
                                         "PLACE_RAZ_ID FROM FAM"));
    ASSERT_EQ(fam.size(), 1u);
    // The stored kind is the combo index plus one: index 1 gives TYPE_ID 2.
    EXPECT_EQ(fam[0][0].toInt(), 2);
    EXPECT_EQ(fam[0][1].toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Y1 FROM DATES WHERE DATE_ID = ?"), {{{}, fam[0][2]}}).toInt(), 1990);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LONG_NAME FROM PLACE WHERE PLACE_ID = ?"), {{{}, fam[0][3]}}).toString(),
              QStringLiteral("Новгород"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Y1 FROM DATES WHERE DATE_ID = ?"), {{{}, fam[0][4]}}).toInt(), 2000);
    EXPECT_TRUE(fam[0][5].isNull());
    EXPECT_EQ(events(), (QStringList{QStringLiteral("84 H/W [39=H 40=W]"), QStringLiteral("85 H/W [132=H 133=W]")}));
    // The event points at the same DATES row as the family, not at a second row with equal
    // content.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DATE_ID FROM PERS_EVEN WHERE EVEN_TYPE_ID = 84")), fam[0][2]);
}

TEST_F(FamilyParams, LinkCommandNeedsAKnownSex)
{
    const int n = person(QStringLiteral("N"), QStringLiteral("N"));
    const int w = person(QStringLiteral("W"), QStringLiteral("F"));
    messages.answer(ui::Button::Ok);
    EXPECT_EQ(linkPickedPartners(n, {w}), 0);
    ASSERT_EQ(messages.asked().size(), 1u);
    EXPECT_EQ(messages.asked()[0].text, QStringLiteral("Specify the sex of person"));
    EXPECT_EQ(messages.asked()[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(count(QStringLiteral("FAM")), 0);

    // One transaction per picked person: the cancelled one leaves nothing.
    const int h = person(QStringLiteral("H"), QStringLiteral("M"));
    const int w2 = person(QStringLiteral("W2"), QStringLiteral("F"));
    // Answers are used in the order of the picked list: w is accepted and w2 cancelled, which
    // gives a result of 1.
    acceptFamily();
    cancelFamily();
    EXPECT_EQ(linkPickedPartners(h, {w, w2}), 1);
    EXPECT_EQ(families(), QStringList{QStringLiteral("H/W")});
}

} // namespace kl::test
