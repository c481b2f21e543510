#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace kl::page {

// The values of one page's placeholders, in the order they were added; the
// keys are the names between the "@" signs ("SITE_NAME").
class Placeholders {
public:
    // A value that is markup already (a fragment the writer built).
    Placeholders& markup(const QString& name, const QString& value);
    // A project text shown as HTML text or inside a double-quoted attribute.
    Placeholders& text(const QString& name, const QString& value);
    // A project text shown as HTML text, its CR LF breaks as "<br>".
    Placeholders& notes(const QString& name, const QString& value);
    const QString* find(QStringView name) const;
    bool empty() const { return values_.empty(); }

private:
    std::vector<std::pair<QString, QString>> values_;
};

// Appends a value the writer made (escaped markup already) for a
// single-quoted attribute: only the quote and the ampersand are escaped once
// more.
void appendSingleQuoted(QString& out, QStringView value);

// One pass over `page`: every "@NAME@" whose name has a value is replaced by
// it; inserted values are never scanned again, unknown tokens stay, and an
// "@" that starts no known name is copied and the scan goes on after it.
QString substitute(const QString& page, const Placeholders& values);

// A page file read as UTF-8 (a byte-order mark skipped), its line breaks as
// CR LF, LF or CR. Throws kl::Error naming the file when it cannot be read.
QString loadPage(const QString& file);
// Writes the page as UTF-8 with a byte-order mark, every line (the last one
// too) ending in CR LF. Throws kl::Error naming the file on failure.
void savePage(const QString& file, const QString& page);
// Writes the page as savePage does, into a new file in place of whatever had
// the name; no sync to disk, for output that is made many files at a time
// and can be made again (a generated site's pages).
void writeNewPage(const QString& file, const QString& page);
// Writes bytes into a new file the same way. Throws kl::Error naming the file.
void writeNewFile(const QString& file, const QByteArray& bytes);
// Reads, substitutes and writes back one file in place.
void fillPage(const QString& file, const Placeholders& values);

// HTML text (also good inside a double-quoted attribute).
QString html(const QString& s);
// HTML text with CR LF (and lone LF) as "<br>".
QString htmlNotes(const QString& s);
// An address from the project as an href: only http, https and mailto; else empty.
QString safeHref(const QString& url);
// A slide button link: a relative path inside the site or an http, https or
// mailto address; anything else gives "#".
QString safeSlideLink(const QString& link);

} // namespace kl::page
