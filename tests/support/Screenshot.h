#pragma once

#include "support/ProjectFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace kl::test {

// Grabs a shown window into build/screenshots/<name>.png. A picture of one
// colour is a window that drew nothing: the test fails on it.
inline void saveScreenshot(QWidget& window, const QString& name)
{
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    const QRgb first = image.pixel(0, 0);
    bool several = false;
    for (int y = 0; y < image.height() && !several; y += 2)
        for (int x = 0; x < image.width() && !several; x += 2)
            several = image.pixel(x, y) != first;
    EXPECT_TRUE(several) << name.toStdString() << " is one colour";
    const QString folder = binDir() + QStringLiteral("../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

} // namespace kl::test
