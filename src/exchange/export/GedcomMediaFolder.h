#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace kl::exchange::gedcomout {

// Copies media files into the export's media folder under unique names.
class MediaFolder {
public:
    MediaFolder(const QString& folder, const QString& relative, const QString& docFolder, bool behindLink)
        : folder_(folder), relative_(relative), docFolder_(docFolder), behindLink_(behindLink)
    {
    }

    // The FILE path of a document's copy; "" when the document names no file
    // or nothing was copied.
    QString document(const QString& fileName, const QString& source);

    // The document's file can be copied: document() will give it a path.
    bool available(const QString& fileName, const QString& source) const;

    QString bytes(const QString& name, const QByteArray& content);

private:
    // Made with the first file: an export that copies nothing leaves no folder.
    void makeFolder();
    QString unique(const QString& name) const;

    QString folder_, relative_, docFolder_;
    bool behindLink_ = false;
    bool made_ = false;
    QHash<QString, QString> copies_;
    QSet<QString> used_;
};

} // namespace kl::exchange::gedcomout
