#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

namespace kl::test {

// Writes `bytes` to `path`, making its folder; false when it cannot.
inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The working folder for one test (a relative name a stranger sends resolves
// against it), set back afterwards.
struct WorkingFolder {
    explicit WorkingFolder(const QString& path) : before(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(before); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    QString before;
};

inline void putBigEndian32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// A hot rollback journal as SQLite's file format describes it: a header
// (magic, no page records, the database's size before the "transaction" in
// pages, sector and page size) padded to one sector and, when `superJournal`
// is not empty, the record naming a super-journal. SQLite cuts the database
// to `originalPages` pages when it plays it back, then deletes the
// super-journal when no journal of it is left.
inline QByteArray hostileJournal(const QByteArray& superJournal, quint32 originalPages = 1)
{
    const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QByteArray out = magic;
    putBigEndian32(out, 0);             // page records: none
    putBigEndian32(out, 0x12345678);    // checksum nonce
    putBigEndian32(out, originalPages); // the database's size before
    putBigEndian32(out, 512);           // sector size
    putBigEndian32(out, 4096);          // page size
    out.append(QByteArray(512 - out.size(), '\0'));
    if (superJournal.isEmpty())
        return out;
    putBigEndian32(out, 0x40000000 / 4096 + 1); // the lock-byte page
    out.append(superJournal);
    quint32 sum = 0;
    for (const char c : superJournal)
        sum += quint8(c);
    putBigEndian32(out, quint32(superJournal.size()));
    putBigEndian32(out, sum);
    out.append(magic);
    return out;
}

// A write-ahead log header with a frame of junk: any log a stranger sends.
inline QByteArray strangerLog()
{
    QByteArray out;
    putBigEndian32(out, 0x377f0682);
    putBigEndian32(out, 3007000);
    putBigEndian32(out, 4096);
    out.append(QByteArray(20, '\x5a'));
    out.append(QByteArray(24 + 4096, '\x33'));
    return out;
}

// Every file below `root` (links included, by their target's path) with a
// hash of its bytes and its size: two equal maps mean nothing there changed.
inline QMap<QString, QByteArray> treeHashes(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink()) {
            out.insert(path, "link:" + info.symLinkTarget().toUtf8());
            continue;
        }
        if (info.isDir()) {
            out.insert(path, "dir");
            continue;
        }
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

} // namespace kl::test
