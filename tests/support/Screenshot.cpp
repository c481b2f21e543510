/*
 * Writes an image, or a picture taken of a widget, into the screenshots folder and reports as a
 * gtest result whether it had content and could be saved.
 */
#include "support/Screenshot.h"

#include "support/ProjectFixture.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace kl::test {

QString screenshotFolder()
{
    const QString folder = QDir::cleanPath(binDir() + QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    return folder;
}

::testing::AssertionResult saveScreenshot(const QImage& picture, const QString& name)
{
    QString file = name;
    // A dot anywhere in the name counts as a suffix, and QImage::save() picks the format from the
    // suffix.
    if (!file.contains(QLatin1Char('.')))
        file += QStringLiteral(".png");
    const QString path = screenshotFolder() + QLatin1Char('/') + file;
    if (!hasContent(picture)) {
        // Kept for a look at what went wrong, under a name that says so.
        if (!picture.isNull())
            picture.save(path + QStringLiteral(".blank.png"));
        return ::testing::AssertionFailure() << "the picture " << file.toStdString() << " is "
                                             << (picture.isNull() ? "empty" : "of one colour");
    }
    if (!picture.save(path))
        return ::testing::AssertionFailure() << "could not write " << path.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult saveScreenshot(QWidget* widget, const QString& name)
{
    // grab() has the widget paint itself into a pixmap, so it need not be visible on a screen.
    return saveScreenshot(widget->grab().toImage(), name);
}

} // namespace kl::test
