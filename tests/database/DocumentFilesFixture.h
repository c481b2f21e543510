/*
 * Sets up a fresh project for each test and gives it helpers that write a source file, pass it to
 * AddDocumentFiles, and then read back the DOC row or look for the copy.
 */
#pragma once
// A project with a documents folder and a folder of source files.
#include "database/documents/DocumentFiles.h"
#include "support/DmTestProject.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFileInfo>

namespace kl::test {

class DocumentFilesTest : public DmTestProject {
public:
    void SetUp() override
    {
        DmTestProject::SetUp();
        // Only the path is set: the folder is not created here, so adding files also has to make
        // it, and tests that need it earlier call mkpath themselves.
        docs = tempDir->file(QStringLiteral("proj_files"));
        source = tempDir->file(QStringLiteral("source"));
        QDir().mkpath(source);
    }
    QString src(const QString& name, const QByteArray& bytes)
    {
        const QString p = QDir(source).filePath(name);
        EXPECT_TRUE(writeBytes(p, bytes));
        return p;
    }
    QList<int> add(const QStringList& files, int album = 1)
    {
        return AddDocumentFiles(conn(), {docs, 80}, files, album);
    }
    QString docText(int id, const char* column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM DOC WHERE DOC_ID = ?").arg(QString::fromLatin1(column)),
                      {{{}, id}})
            .toString();
    }
    bool inDocs(const QString& name) { return QFileInfo::exists(QDir(docs).filePath(name)); }

    QString docs;
    QString source;
};

// A plain picture of that size.
inline QImage picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    return img;
}

} // namespace kl::test
