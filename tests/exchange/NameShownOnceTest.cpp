// A name written with a part in parentheses reads once, as the file wrote it.
#include "ImportFixture.h"

namespace kl::test {

TEST_F(ImportFixture, NameWithItsBirthSurnameInParenthesesIsShownOnce)
{
    const QByteArray file = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                            "0 @I1@ INDI\n1 NAME Anna Maria /Miller (Baker)/\n2 GIVN Anna Maria\n2 SURN Miller (Baker)\n1 SEX F\n"
                            "0 @I2@ INDI\n1 NAME Anna Maria /Miller (Baker)/\n1 SEX F\n"
                            "0 TRLR\n";
    const gedcom::ImportResult r = import(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    for (const QString& name : rows(QStringLiteral("SELECT DISPLAY_NAME FROM PERS ORDER BY PERS_ID"))) {
        EXPECT_EQ(name.count(QStringLiteral("Baker")), 1) << name.toStdString();
        EXPECT_TRUE(name.contains(QStringLiteral("Miller (Baker)"))) << name.toStdString();
    }
}

} // namespace kl::test
