#pragma once

#include "exchange/import/GedcomParseState.h"
#include "exchange/import/GedcomParser.h"

#include <type_traits>

namespace kl::gedcom {

// The structures that stand below records of many kinds: values, pointers,
// notes, citations, media links, addresses and change times. The readers of
// each kind of record build on it.
class GedcomStructureReader {
public:
    explicit GedcomStructureReader(GedcomParseState& state);

    // The text in upper case: the view itself when it has no lower-case
    // letter, else a copy in `buffer`.
    static QStringView upperView(QStringView v, QString& buffer);
    static bool isPointer(QStringView v);

protected:
    const GedcomRow& row(int i) const { return rows_.row(i); }
    int end(int i) const { return rows_.end(i); }
    void use(int i) { rows_.use(i); }
    void useTree(int i) { rows_.useTree(i); }
    size_t countChildren(int i, bool (*test)(QStringView)) const { return rows_.countChildren(i, test); }
    template <class F>
    void children(int i, F&& f) const
    {
        rows_.children(i, std::forward<F>(f));
    }

    // The line at row `j` with all below it, as a kept line holds them.
    QString keptText(int j) const;
    // Keeps a document's lines (row `j` and all below it) in case its file
    // is not found: their Held row.
    int keepDocumentLines(int j);
    void take(int j, QString& field);
    void takeShared(int j, QString& field);
    void takeDate(int j, QString& field);
    static QString shared(TextTable<char>& pool, QStringView v);
    QString sharedWord(QStringView v) { return shared(state_.words, v); }
    bool isMyHeritage() const;
    // A 7.0 file's pointer to no one.
    bool isVoid(QStringView value) const;

    // A pointer to a record of the list's kind: its position, or -1 with the
    // broken link listed when the file does not define it.
    template <class T>
    int pointer(RecordList<T>& list, int j)
    {
        const GedcomRow& r = row(j);
        QString buffer;
        const QStringView key = upperView(r.value, buffer);
        if (isVoid(key))
            return -1; // no one: the line stays the file's own
        if (!list.defines(key)) {
            listBrokenPointer(r);
            return -1;
        }
        return list.getOrCreate(key);
    }
    void listBrokenPointer(const GedcomRow& r);

    void noteValue(int j, int& noteIndex, QString& text);
    TNoteStr note(int j);
    bool common(int j, const GedcomRow& r, RecordBase* rec = nullptr);
    // A "_UID" line right below a person's, a family's or a NOTE record's level-0 line.
    bool isRecordUid(int j) const;
    TSourceCitation citation(int j);
    int inlineSource(QStringView text);
    void citationsBelow(int j, std::vector<TSourceCitation>& out);
    void mediaFields(int j, TMultimediaLink& link);
    TMultimediaLink media(int j);
    // The parts below the ADDR line at row `j`; a third street line is
    // read where `adr3` gives it a place, else left unread where the record
    // keeps its unread lines (`keepsUnread`), and each part taken is added
    // to `held` (as the file wrote it) where that is given.
    void address(int j, QString& adr1, QString& adr2, QString& city, QString& stae, QString& post, QString& ctry,
                 QString* adr3 = nullptr, QString* held = nullptr, bool keepsUnread = false);

    // The record at row i, made or found by its cross-reference; a record
    // defined again starts afresh.
    template <class T>
    T& record(RecordList<T>& list, int i)
    {
        const GedcomRow& r = row(i);
        use(i);
        const int at = list.getOrCreate(r.xref);
        // A person the writer may hold already: never touched again here.
        if constexpr (std::is_same_v<T, TIndi>)
            if (share_ && at < share_->ready)
                throw WrittenTooEarly(QStringLiteral("INDI ") + r.xref.toString());
        T& rec = list.items[static_cast<size_t>(at)];
        if (rec.defined) {
            T fresh;
            fresh.Xref = rec.Xref;
            rec = std::move(fresh);
        }
        rec.defined = true;
        rec.line = r.line;
        return rec;
    }

    GedcomModel& m_;
    std::vector<ImportNote>& notes_;
    const ParseShare* share_ = nullptr;
    GedcomRecordRows& rows_;
    GedcomParseState& state_;
};

} // namespace kl::gedcom
