#pragma once
// Pictures of windows for build/screenshots: a picture of one colour shows
// nothing a reader can judge, so saving one fails the test.

#include <gtest/gtest.h>

#include "support/PictureContent.h"

#include <QString>

class QWidget;

namespace kl::test {

// The folder build/screenshots, made when missing.
QString screenshotFolder();
// Saves the picture as build/screenshots/<name> (".png" added when the name
// has no suffix); fails when it is empty, of one colour or not written.
::testing::AssertionResult saveScreenshot(const QImage& picture, const QString& name);
// The same with a picture of the widget.
::testing::AssertionResult saveScreenshot(QWidget* widget, const QString& name);

} // namespace kl::test
