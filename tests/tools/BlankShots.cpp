// Lists the pictures among its arguments that are of one colour (or cannot be
// read) and exits 1 when there is one: scripts/test runs it on the pictures a
// test run wrote into build/screenshots, since a blank picture shows nothing a
// reader can judge.

#include "support/PictureContent.h"

#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    int blank = 0;
    for (int i = 1; i < argc; ++i) {
        const QImage picture(QString::fromLocal8Bit(argv[i]));
        if (!kl::test::hasContent(picture)) {
            std::printf("  %s%s\n", argv[i], picture.isNull() ? " (unreadable)" : "");
            ++blank;
        }
    }
    return blank ? 1 : 0;
}
