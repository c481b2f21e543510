#include "platform/ui/ThemeIcon.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace kl::ui;

namespace {

// The icon theme is installed by scripts/setup; its icons are found by their
// plain freedesktop names, also where the theme ships only the "-symbolic" form.
TEST(ThemeIconTest, ThemeIconsAreFoundAndMissingOnesFallBack)
{
    ensureIconTheme();
    EXPECT_FALSE(QIcon::themeName().isEmpty());
    const QIcon add = fromTheme({QStringLiteral("no-such-icon-here"), QStringLiteral("list-add")});
    ASSERT_FALSE(add.isNull());
    EXPECT_FALSE(add.pixmap(16, 16).isNull());

    EXPECT_TRUE(fromTheme({QStringLiteral("no-such-icon-here")}).isNull());
    const QIcon fallback = badgeIcon(QStringLiteral("K"), Qt::darkGreen);
    const QIcon chosen = themedIcon({QStringLiteral("no-such-icon-here")}, fallback);
    EXPECT_EQ(chosen.cacheKey(), fallback.cacheKey());
}

TEST(ThemeIconTest, DrawnIconsCoverTheirSizes)
{
    const QIcon icon = badgeIcon(QStringLiteral("A"), Qt::red, {QSize(16, 16), QSize(32, 32)});
    for (const int size : {16, 32}) {
        const QImage img = icon.pixmap(size, size).toImage();
        EXPECT_EQ(img.size(), QSize(size, size));
        EXPECT_GT(qAlpha(img.pixel(size / 2, size / 4)), 0);
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0); // rounded corner
    }
}

} // namespace
