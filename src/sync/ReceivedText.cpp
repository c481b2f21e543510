#include "sync/ReceivedText.h"

#include "sync/SyncWire.h"


#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kl::sync {

namespace {

// The most differences looked for character by character, and the most
// comparisons the search may make: a text rewritten past them (or a hostile
// one) counts, between its common start and end, as one change.
constexpr qsizetype kMaxDifferences = 1000;
constexpr qint64 kMaxSteps = 20'000'000;

// outText(desktop) with, for each of its characters, where it stands in
// `desktop` (one more entry: the desktop text's length).
struct SentText {
    QString text;
    std::vector<qsizetype> from;
};

SentText sentWithOrigins(const QString& desktop)
{
    SentText s;
    s.text.reserve(desktop.size());
    s.from.reserve(size_t(desktop.size()) + 1);
    for (qsizetype i = 0; i < desktop.size(); ++i) {
        const QChar c = desktop[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        s.text += wireChar(c);
        s.from.push_back(i);
    }
    s.from.push_back(desktop.size());
    return s;
}

// The held characters [aBegin, aEnd) came back as [bBegin, bEnd).
struct Change {
    qsizetype aBegin, aEnd, bBegin, bEnd;
};

struct Diff {
    std::vector<Change> changes; // in order, apart
    qsizetype cost = 0;          // characters deleted and inserted
};

using Kept = std::pair<std::vector<bool>, std::vector<bool>>;

// Which characters of `a` and `b` are kept (the same in both, in order) by
// the fewest deletions and insertions (Myers' search); nullopt past the limits.
std::optional<Kept> keptCharacters(QStringView a, QStringView b)
{
    const qsizetype n = a.size(), m = b.size();
    if (std::abs(n - m) > kMaxDifferences)
        return std::nullopt;
    const qsizetype maxD = std::min<qsizetype>(n + m, kMaxDifferences);
    const qsizetype off = maxD + 1;
    // v[off + k]: the furthest x reached on diagonal k = x - y; trace[d] keeps
    // diagonals -d..d as they stood after d differences.
    std::vector<qsizetype> v(size_t(2 * maxD + 3), 0);
    std::vector<std::vector<qsizetype>> trace;
    qint64 steps = 0;
    for (qsizetype d = 0; d <= maxD; ++d) {
        bool done = false;
        for (qsizetype k = -d; k <= d && !done; k += 2) {
            const bool down = k == -d || (k != d && v[size_t(off + k - 1)] < v[size_t(off + k + 1)]);
            qsizetype x = down ? v[size_t(off + k + 1)] : v[size_t(off + k - 1)] + 1;
            const qsizetype x0 = x;
            while (x < n && x - k < m && a[x] == b[x - k])
                ++x;
            steps += x - x0 + 1;
            v[size_t(off + k)] = x;
            done = x >= n && x - k >= m;
        }
        trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
        if (!done) {
            if (steps > kMaxSteps)
                return std::nullopt;
            continue;
        }
        Kept kept{std::vector<bool>(size_t(n), false), std::vector<bool>(size_t(m), false)};
        qsizetype x = n, y = m;
        for (qsizetype e = d; e > 0; --e) {
            const std::vector<qsizetype>& prev = trace[size_t(e - 1)];
            const auto at = [&](qsizetype k) { return prev[size_t(k + e - 1)]; };
            const qsizetype k = x - y;
            const bool down = k == -e || (k != e && at(k - 1) < at(k + 1));
            const qsizetype prevK = down ? k + 1 : k - 1;
            const qsizetype prevX = at(prevK);
            for (qsizetype i = down ? prevX : prevX + 1; i < x; ++i) {
                kept.first[size_t(i)] = true;
                kept.second[size_t(i - k)] = true;
            }
            x = prevX;
            y = prevX - prevK;
        }
        for (qsizetype i = 0; i < x; ++i)
            kept.first[size_t(i)] = kept.second[size_t(i)] = true;
        return kept;
    }
    return std::nullopt;
}

Diff diffOf(QStringView held, QStringView got)
{
    Diff out;
    const qsizetype shorter = std::min(held.size(), got.size());
    qsizetype p = 0, s = 0;
    while (p < shorter && held[p] == got[p])
        ++p;
    while (s < shorter - p && held[held.size() - 1 - s] == got[got.size() - 1 - s])
        ++s;
    const QStringView a = held.sliced(p, held.size() - p - s);
    const QStringView b = got.sliced(p, got.size() - p - s);
    if (a.isEmpty() && b.isEmpty())
        return out;
    const std::optional<Kept> kept = a.isEmpty() || b.isEmpty() ? std::nullopt : keptCharacters(a, b);
    if (!kept) {
        out.changes.push_back({p, p + a.size(), p, p + b.size()});
        out.cost = a.size() + b.size();
        return out;
    }
    qsizetype i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && kept->first[size_t(i)] && kept->second[size_t(j)]) {
            ++i;
            ++j;
            continue;
        }
        Change c{p + i, 0, p + j, 0};
        while (i < a.size() && !kept->first[size_t(i)])
            ++i;
        while (j < b.size() && !kept->second[size_t(j)])
            ++j;
        c.aEnd = p + i;
        c.bEnd = p + j;
        out.cost += (c.aEnd - c.aBegin) + (c.bEnd - c.bBegin);
        out.changes.push_back(c);
    }
    return out;
}

// Two deletions with kept text between them that either could take in read
// as one ("10, Ivanov Entry 11" less "0, Ivanov Entry 1" keeps a "1" that
// the search may as well keep from the middle): joined, so that the one
// deletion can be moved onto line breaks as a whole.
void joinDeletions(std::vector<Change>& changes, QStringView held)
{
    std::vector<Change> out;
    for (const Change& c : changes) {
        if (!out.empty() && out.back().bBegin == out.back().bEnd && c.bBegin == c.bEnd) {
            Change& last = out.back();
            const QStringView kept = held.sliced(last.aEnd, c.aBegin - last.aEnd);
            if (kept == held.sliced(c.aEnd - kept.size(), kept.size())) {
                last.aEnd = c.aEnd - kept.size();
                continue;
            }
            if (kept == held.sliced(last.aBegin, kept.size())) {
                last.aBegin += kept.size();
                last.aEnd = c.aEnd;
                last.bBegin = last.bEnd = last.bBegin + kept.size();
                continue;
            }
        }
        out.push_back(c);
    }
    changes = std::move(out);
}

// Whether text the client added under `diff` goes on with the sent text
// that follows its cut: then it held more than the cut (a client that
// deleted a long end), and taking it for a cut client would give that text
// twice.
// The characters of the sent text, past a phone's cut, that tell that the
// phone held them (too many to be typed again by chance).
constexpr qsizetype kWholeEvidence = 8;

bool typesOn(const Diff& diff, QStringView received, QStringView afterCut)
{
    if (afterCut.size() < kWholeEvidence)
        return false;
    const QStringView next = afterCut.first(kWholeEvidence);
    return std::any_of(diff.changes.begin(), diff.changes.end(), [&](const Change& c) {
        return received.sliced(c.bBegin, c.bEnd - c.bBegin).contains(next);
    });
}

// How many characters `a` and `b` share at their ends.
qsizetype sharedEnd(QStringView a, QStringView b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

// How a text sent longer than a phone may keep reads, once its cut reading
// costs less: the phone's text ends as the whole sent text does, more than it
// ends as its cut part does, when it held the whole text and changed across
// the cut. With `kWholeEvidence` characters past the cut so ended it held the
// whole text; with fewer the two readings stay in doubt.
enum class CutReading { Cut, Whole, Doubt };

CutReading readCut(QStringView received, QStringView whole, qsizetype clientChars)
{
    const qsizetype asWhole = sharedEnd(received, whole);
    const qsizetype asCut = sharedEnd(received, whole.first(clientChars));
    if (asWhole <= asCut)
        return CutReading::Cut;
    return std::min(asWhole, whole.size() - clientChars) >= kWholeEvidence ? CutReading::Whole : CutReading::Doubt;
}

// The desktop's value with the changes `diff` (positions in the first
// `held` characters of `sent`, texts in `received`) made to it.
QString applyChanges(const QString& desktop, const SentText& sent, qsizetype held, Diff diff, const QString& received)
{
    // Gap g holds the line breaks the wire dropped between sent characters
    // g - 1 and g (gap `held`: those after the last held one).
    const auto gapBegin = [&](qsizetype g) { return g == 0 ? 0 : sent.from[size_t(g) - 1] + 1; };
    const auto gapEnd = [&](qsizetype g) { return sent.from[size_t(g)]; };
    const auto breakAt = [&](qsizetype g) { return g == 0 || g == held || gapEnd(g) > gapBegin(g); };

    joinDeletions(diff.changes, QStringView(sent.text).first(held));
    // Where the text repeats, a deletion may stand at several places alike
    // (dropping "Entry 20 " from "Entry 20 Entry 21" reads as dropping
    // "20 Entry 2"... too); the place whose edges fall on line breaks is
    // taken, so that the breaks stay where they were.
    for (size_t n = 0; n < diff.changes.size(); ++n) {
        Change& c = diff.changes[n];
        if (c.bEnd != c.bBegin)
            continue;
        const qsizetype lo = n == 0 ? 0 : diff.changes[n - 1].aEnd;
        const qsizetype hi = n + 1 == diff.changes.size() ? held : diff.changes[n + 1].aBegin;
        const QStringView t(sent.text);
        qsizetype left = 0, right = 0;
        while (c.aBegin - left > lo && t[c.aBegin - left - 1] == t[c.aEnd - left - 1])
            ++left;
        while (c.aEnd + right < hi && t[c.aBegin + right] == t[c.aEnd + right])
            ++right;
        const auto score = [&](qsizetype shift) { return int(breakAt(c.aBegin + shift)) + int(breakAt(c.aEnd + shift)); };
        qsizetype best = 0;
        for (qsizetype shift = -left; shift <= right; ++shift)
            if (score(shift) > score(best))
                best = shift;
        c.aBegin += best;
        c.aEnd += best;
        c.bBegin += best;
        c.bEnd += best;
    }

    // Kept characters come back as the desktop holds them, with the breaks
    // before them; a changed place keeps the breaks at its edges (those
    // before an insertion come first) and loses those between characters
    // the client deleted.
    QString out;
    out.reserve(desktop.size() + received.size());
    qsizetype k = 0;
    bool gapDone = false;
    const auto gap = [&] {
        if (!gapDone)
            out += QStringView(desktop).sliced(gapBegin(k), gapEnd(k) - gapBegin(k));
        gapDone = true;
    };
    const auto keepUntil = [&](qsizetype until) {
        for (; k < until; ++k) {
            gap();
            out += desktop[sent.from[size_t(k)]];
            gapDone = false;
        }
    };
    // Whether line breaks stand before sent character g (g = held: after
    // the last held one).
    const auto breaksAt = [&](qsizetype g) { return g <= held && gapEnd(g) > gapBegin(g); };
    for (const Change& c : diff.changes) {
        keepUntil(c.aBegin);
        // A deletion of whole lines takes their line breaks along, so that
        // no empty line is left where they stood: the breaks after them, or
        // those before the last lines.
        const bool wholeLines = c.bBegin == c.bEnd && c.aEnd > c.aBegin
                             && (c.aBegin == 0 || breaksAt(c.aBegin))
                             && (c.aEnd == sent.text.size() || breaksAt(c.aEnd));
        const bool atEnd = c.aEnd == sent.text.size();
        // Text a cut client added at the end of its part ends that part: the
        // line breaks before the part it never held follow it.
        if ((c.aBegin < held || held == sent.text.size()) && !(wholeLines && atEnd))
            gap();
        out += QStringView(received).sliced(c.bBegin, c.bEnd - c.bBegin);
        if (c.aEnd > c.aBegin) {
            k = c.aEnd;
            gapDone = wholeLines && !atEnd;
        }
    }
    keepUntil(held);
    gap();
    out += QStringView(desktop).sliced(sent.from[size_t(held)]);
    if (out.trimmed().isEmpty())
        return QString();
    return out;
}

// A reading of what the phone held: `base` (wire form), and the characters
// past it the desktop had then (count and digest).
struct Reading {
    QString base;
    qsizetype tail = 0;
    QByteArray tailDigest;
};

// For each character of the desktop's wire text, how many line breaks stand
// before it in the desktop's value.
std::vector<qsizetype> linesOf(const SentText& sent)
{
    std::vector<qsizetype> line(sent.text.size());
    qsizetype n = 0;
    for (qsizetype i = 0; i < sent.text.size(); ++i) {
        const qsizetype begin = i == 0 ? 0 : sent.from[size_t(i) - 1] + 1;
        if (i > 0 && sent.from[size_t(i)] > begin)
            ++n;
        line[size_t(i)] = n;
    }
    return line;
}

// The lines a change of the characters [b0, b1) touches (an insertion: the
// lines on both sides of it).
std::pair<qsizetype, qsizetype> linesTouched(const std::vector<qsizetype>& line, qsizetype b0, qsizetype b1)
{
    if (line.empty())
        return {0, 0};
    const auto at = [&](qsizetype i) { return line[size_t(std::clamp<qsizetype>(i, 0, qsizetype(line.size()) - 1))]; };
    return b1 > b0 ? std::pair{at(b0), at(b1 - 1)} : std::pair{at(b0 - 1), at(b0)};
}

// The base's lines a change of its characters [a0, a1) touches (an
// insertion: the lines on both sides of it); `starts`: where its lines begin.
std::pair<qsizetype, qsizetype> baseLinesTouched(const std::vector<qsizetype>& starts, qsizetype a0, qsizetype a1)
{
    const auto lineAt = [&](qsizetype a) {
        return qsizetype(std::upper_bound(starts.begin(), starts.end(), std::max<qsizetype>(a, 0)) - starts.begin()) - 1;
    };
    return a1 > a0 ? std::pair{lineAt(a0), lineAt(a1 - 1)} : std::pair{lineAt(a0 - 1), lineAt(a0)};
}

// For each change of `diff` (of `base` into `other`), the base's lines it
// touches where it touches the fewest. Where the text repeats, an insertion
// or a deletion stands as well a few characters on, up to its neighbours:
// a line's last "1" made "21" reads as well as "2" typed before the "1" as
// "1" typed after it, at the next line's start. Taken where the search put
// it, it would touch a line it never changed.
std::vector<std::pair<qsizetype, qsizetype>> fewestBaseLinesTouched(const std::vector<qsizetype>& starts, const Diff& diff,
                                                                    QStringView base, QStringView other)
{
    std::vector<std::pair<qsizetype, qsizetype>> out;
    out.reserve(diff.changes.size());
    for (size_t n = 0; n < diff.changes.size(); ++n) {
        const Change& c = diff.changes[n];
        const qsizetype lo = n == 0 ? 0 : diff.changes[n - 1].aEnd;
        const qsizetype hi = n + 1 == diff.changes.size() ? base.size() : diff.changes[n + 1].aBegin;
        qsizetype left = 0, right = 0;
        if (c.aBegin == c.aEnd && c.bBegin < c.bEnd) {
            while (c.aBegin - left > lo && c.bEnd - left > c.bBegin && base[c.aBegin - left - 1] == other[c.bEnd - left - 1])
                ++left;
            while (c.aBegin + right < hi && c.bBegin + right < c.bEnd && base[c.aBegin + right] == other[c.bBegin + right])
                ++right;
        } else if (c.bBegin == c.bEnd && c.aBegin < c.aEnd) {
            while (c.aBegin - left > lo && base[c.aBegin - left - 1] == base[c.aEnd - left - 1])
                ++left;
            while (c.aEnd + right < hi && base[c.aBegin + right] == base[c.aEnd + right])
                ++right;
        }
        auto best = baseLinesTouched(starts, c.aBegin, c.aEnd);
        for (qsizetype shift = -left; shift <= right; ++shift) {
            const auto lines = baseLinesTouched(starts, c.aBegin + shift, c.aEnd + shift);
            if (lines.second - lines.first < best.second - best.first)
                best = lines;
        }
        out.push_back(best);
    }
    return out;
}

// The phone's changes against the base moved onto the desktop's text, or
// nullopt when one of them touches a place or line the desktop changed too.
// Lines are the base's where known (`baseStarts`; `base` read into
// `received` and `desk`), else the desktop's now.
std::optional<Diff> besideDesktopChanges(const Diff& phone, const Diff& desktop, const std::vector<qsizetype>& line,
                                         const std::vector<qsizetype>& baseStarts, QStringView base,
                                         QStringView received, QStringView desk)
{
    Diff out;
    out.cost = phone.cost;
    std::vector<std::pair<qsizetype, qsizetype>> phoneLines, deskLines;
    if (!baseStarts.empty()) {
        phoneLines = fewestBaseLinesTouched(baseStarts, phone, base, received);
        deskLines = fewestBaseLinesTouched(baseStarts, desktop, base, desk);
    }
    for (size_t n = 0; n < phone.changes.size(); ++n) {
        const Change& p = phone.changes[n];
        qsizetype shift = 0;
        for (const Change& d : desktop.changes) {
            if (p.aBegin <= d.aEnd && d.aBegin <= p.aEnd)
                return std::nullopt;
            if (d.aEnd < p.aBegin)
                shift += (d.bEnd - d.bBegin) - (d.aEnd - d.aBegin);
        }
        const Change moved{p.aBegin + shift, p.aEnd + shift, p.bBegin, p.bEnd};
        if (!baseStarts.empty()) {
            const auto mine = phoneLines[n];
            for (const auto& theirs : deskLines) {
                if (mine.first <= theirs.second && theirs.first <= mine.second)
                    return std::nullopt;
            }
            out.changes.push_back(moved);
            continue;
        }
        const auto mine = linesTouched(line, moved.aBegin, moved.aEnd);
        for (const Change& d : desktop.changes) {
            const auto theirs = linesTouched(line, d.bBegin, d.bEnd);
            if (mine.first <= theirs.second && theirs.first <= mine.second)
                return std::nullopt;
        }
        out.changes.push_back(moved);
    }
    return out;
}

// What the phone held, found again from the desktop's value (wire form)
// where that value is still as it was when the digests were taken: whole, all
// but its tail, or (sent only) the start a phone keeping `clientChars`
// characters held while the rest changed. nullopt when the desktop changed
// the part the phone held.
std::optional<HeldText> heldFromDesktop(const HeldText& held, const QString& wire, const QString& received,
                                        int clientChars)
{
    const auto digestOf = [](QStringView s) { return heldDigest(s.trimmed()); };
    HeldText out = held;
    out.known = true;
    if (!held.confirmed) {
        if (digestOf(wire) == held.digest) {
            out.text = wire;
            return out;
        }
        // Only the part past the cut changed: the phone read as one that
        // keeps its start, unless what it sent goes on past the cut.
        if (clientChars > 0 && !held.cutDigest.isEmpty() && wire.size() > clientChars
            && digestOf(QStringView(wire).first(clientChars)) == held.cutDigest) {
            const QStringView next = QStringView(wire).sliced(clientChars).first(std::min<qsizetype>(16, wire.size() - clientChars));
            if (next.size() >= 8 && received.contains(next))
                return std::nullopt;
            out.text = wire.first(clientChars);
            out.confirmed = true;
            out.tail = wire.size() - clientChars;
            out.tailDigest = heldDigest(QStringView(wire).sliced(clientChars));
            return out;
        }
        return std::nullopt;
    }
    qsizetype area = wire.size();
    if (held.tail > 0) {
        if (held.tail > wire.size() || heldDigest(QStringView(wire).last(held.tail)) != held.tailDigest)
            return std::nullopt;
        area = wire.size() - held.tail;
    }
    if (digestOf(QStringView(wire).first(area)) != held.digest)
        return std::nullopt;
    out.text = wire.first(area);
    return out;
}

// Where the lines of the desktop's wire text begin (0 first): after each
// place the wire dropped line breaks.
std::vector<qsizetype> lineStarts(const SentText& sent)
{
    std::vector<qsizetype> out{0};
    for (qsizetype i = 1; i < sent.text.size(); ++i)
        if (sent.from[size_t(i)] > sent.from[size_t(i) - 1] + 1)
            out.push_back(i);
    return out;
}

// What the phone held, found again line by line (HeldText::lines): each line
// where the desktop still has it as it was, else where the phone sent it back
// as it was. Of a sent text a phone keeping `clientChars` characters held
// only the lines before its cut: when only lines past it are found nowhere,
// the part before it is what the phone held. nullopt when a line the phone
// may hold is found on neither side.
// `deskEnd`: where the last line ends on the desktop's wire text when it was
// found there, or where a cut phone's part ends there (else -1), so that a
// tail the desktop changed since is still told from the part the phone held.
std::optional<HeldText> heldFromLines(const HeldText& held, const SentText& sent, QStringView received,
                                      int clientChars, qsizetype& deskEnd)
{
    deskEnd = -1;
    if (held.lines.size() < 2)
        return std::nullopt;
    const QStringView desk(sent.text);
    const std::vector<qsizetype> starts = lineStarts(sent);
    qint64 steps = 0;
    const auto at = [&](QStringView in, qsizetype from, const HeldLine& l) {
        steps += l.size;
        return from >= 0 && from + l.size <= in.size() && heldDigest(in.sliced(from, l.size)) == l.digest;
    };
    QString out;
    qsizetype deskNext = -1, phoneNext = 0, begin = 0;
    // Where the next line may stand on the desktop when the lines are where
    // they were: past the line before. A short line ("L", the start of the
    // line a cut falls in) is found at many lines' starts; taken at the first
    // of them it puts the lines after it out of place.
    qsizetype deskFloor = 0;
    bool cut = false;
    // Where a cut phone's part ends on the desktop: after the line before
    // the cut when the desktop has that line as it was, else where the
    // desktop has the line after the cut as it was (-1: not known).
    qsizetype deskDone = 0, cutDeskNext = -1, cutDeskDone = 0;
    const HeldLine* afterCut = nullptr;
    for (const HeldLine& l : held.lines) {
        if (l.size <= 0 || steps > kMaxSteps)
            return std::nullopt;
        if (begin == clientChars) {
            afterCut = &l;
            cutDeskNext = deskNext;
            cutDeskDone = deskDone;
        }
        qsizetype found = -1;
        // On the desktop: where the line before ended, or at a line's start,
        // first past the line before, then anywhere (the desktop may have
        // moved lines).
        if (at(desk, deskNext, l))
            found = deskNext;
        const auto ordered = std::lower_bound(starts.begin(), starts.end(), deskFloor);
        for (auto i = ordered; found < 0 && i != starts.end() && steps <= kMaxSteps; ++i)
            if (at(desk, *i, l))
                found = *i;
        for (auto i = starts.begin(); found < 0 && i != ordered && steps <= kMaxSteps; ++i)
            if (at(desk, *i, l))
                found = *i;
        if (found >= 0) {
            out += desk.sliced(found, l.size);
            deskNext = found + l.size;
            deskFloor = deskDone = deskNext;
        } else {
            // The desktop changed this line: its line on the desktop is the
            // one at the floor, and the next one follows it.
            const auto next = std::upper_bound(starts.begin(), starts.end(), deskFloor);
            deskFloor = next == starts.end() ? desk.size() : *next;
            for (qsizetype p = phoneNext; found < 0 && p + l.size <= received.size() && steps <= kMaxSteps; ++p)
                if (at(received, p, l))
                    found = p;
            if (found < 0) {
                if (held.confirmed || clientChars <= 0 || begin < clientChars)
                    return std::nullopt;
                cut = true;
                break;
            }
            out += received.sliced(found, l.size);
            phoneNext = found + l.size;
            deskNext = -1;
        }
        begin += l.size;
    }
    if (!cut) {
        deskEnd = deskNext;
    } else if (cutDeskNext >= 0) {
        deskEnd = cutDeskNext;
    } else if (afterCut) {
        for (qsizetype p = cutDeskDone; deskEnd < 0 && p + afterCut->size <= desk.size() && steps <= kMaxSteps; ++p)
            if (at(desk, p, *afterCut))
                deskEnd = p;
    }
    HeldText h = held;
    h.known = true;
    if (cut) {
        qsizetype total = 0;
        for (const HeldLine& l : held.lines)
            total += l.size;
        if (out.size() < clientChars || heldDigest(QStringView(out).first(clientChars).trimmed()) != held.cutDigest)
            return std::nullopt;
        h.text = out.first(clientChars);
        h.confirmed = true;
        h.tail = total - clientChars;
        h.tailDigest.clear();
        return h;
    }
    if (heldDigest(QStringView(out).trimmed()) != held.digest)
        return std::nullopt;
    h.text = std::move(out);
    return h;
}

// The lines of `held` (a phone's text, wire form) parted where the desktop's
// `value` has line breaks, the phone's text read against it: a line the
// phone changed is parted where the desktop's changed line begins. The
// desktop's last `tail` characters are those the phone never held: read
// against them too, the phone's text may line up a line off where its cut
// end repeats the text that follows (the fewest changes then drop a line
// in the middle rather than the tail), and its lines are parted wrongly.
std::vector<HeldLine> linesAlong(QStringView held, const QString& value, qsizetype tail)
{
    const SentText sent = sentWithOrigins(value);
    const std::vector<qsizetype> starts = lineStarts(sent);
    if (starts.size() < 2 || held.isEmpty())
        return {};
    const QStringView area = QStringView(sent.text).first(sent.text.size() - std::clamp<qsizetype>(tail, 0, sent.text.size()));
    const Diff d = diffOf(area, held);
    std::vector<qsizetype> ends;
    for (size_t i = 1; i < starts.size(); ++i) {
        const qsizetype s = starts[i];
        const qsizetype lineEnd = i + 1 < starts.size() ? starts[i + 1] : sent.text.size();
        qsizetype shift = 0, at = -1;
        for (size_t n = 0; n < d.changes.size(); ++n) {
            const Change& c = d.changes[n];
            if (c.aEnd <= s && !(c.aBegin == c.aEnd && c.aBegin == s)) {
                shift += (c.bEnd - c.bBegin) - (c.aEnd - c.aBegin);
            } else {
                if (c.aBegin < s)
                    at = c.bBegin;
                // Text the phone has where the desktop's line begins may end
                // the line before as well (the search keeps either of two
                // like characters): followed by the desktop's line as it
                // stands, it ends the line before, so that this line is found
                // again on the desktop.
                else if (c.aBegin == s && c.aEnd == s && (n + 1 == d.changes.size() || d.changes[n + 1].aBegin >= lineEnd))
                    at = c.bEnd;
                break;
            }
        }
        if (at < 0)
            at = s + shift;
        if (at > (ends.empty() ? 0 : ends.back()) && at < held.size())
            ends.push_back(at);
    }
    if (ends.empty())
        return {};
    ends.push_back(held.size());
    std::vector<HeldLine> out;
    qsizetype b = 0;
    for (const qsizetype e : ends) {
        out.push_back({e - b, heldDigest(held.sliced(b, e - b))});
        b = e;
    }
    return out;
}

// A conflict's value: the desktop's, then for a note the phone's text on a
// line of its own below the mark.
QString conflictValue(const QString& desktop, const QString& received, MergeKind kind, const QString& conflictMark)
{
    QString out = desktop;
    if (kind == MergeKind::Note) {
        const QString br = desktop.contains(QLatin1Char('\r')) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        if (!desktop.isEmpty() && !desktop.endsWith(QLatin1Char('\n')) && !desktop.endsWith(QLatin1Char('\r')))
            out += br;
        out += conflictMark + br + phoneTextAsWritten(received, desktop);
    }
    return out;
}

// Both the phone's text and the desktop's changed past finding what the
// phone held: the phone's text held as it was, or the same as the
// desktop's, leaves the desktop's value; any other is a conflict.
MergedText mergeByDigests(const QString& received, const QString& desktop, const QString& wire, const HeldText& held,
                          int clientChars, MergeKind kind, const QString& conflictMark)
{
    const QByteArray got = heldDigest(QStringView(received).trimmed());
    MergedText out;
    out.held = heldText(received, true);
    out.value = desktop;
    // A phone that sent back exactly what it had confirmed holding still
    // holds that: its row stays as it was, so that the same exchange again
    // changes nothing (the desktop's value moved on without it).
    if (held.confirmed && got == held.digest) {
        out.held = held;
        out.held.derived = true;
        out.asHeld = true;
        return out;
    }
    const bool unchanged = got == held.digest || (!held.confirmed && clientChars > 0 && got == held.cutDigest);
    if (unchanged || received.trimmed() == wire.trimmed())
        return out;
    out.conflict = true;
    out.value = conflictValue(desktop, received, kind, conflictMark);
    return out;
}

} // namespace

// FNV-1a over the UTF-16 code units: short, fast and the same in every run.
constexpr quint64 kDigestBasis = 14695981039346656037ULL;
constexpr quint64 kDigestPrime = 1099511628211ULL;

QByteArray heldDigest(QStringView wireText)
{
    quint64 h = kDigestBasis;
    for (const QChar c : wireText) {
        h ^= c.unicode();
        h *= kDigestPrime;
    }
    return QByteArray::number(h, 16);
}

QByteArray heldDigestOfValue(QStringView desktop)
{
    // Line breaks are blanks, so the ends trimmed here are those the wire
    // form's trim drops; inside, the wire drops them.
    qsizetype b = 0, e = desktop.size();
    while (b < e && desktop[b].isSpace())
        ++b;
    while (e > b && desktop[e - 1].isSpace())
        --e;
    quint64 h = kDigestBasis;
    for (qsizetype i = b; i < e; ++i) {
        const QChar c = desktop[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        h ^= wireChar(c).unicode();
        h *= kDigestPrime;
    }
    return QByteArray::number(h, 16);
}

namespace {

// What a received text is merged against: the desktop's value as it stands,
// what the phone held of it, and where that held text's lines began.
struct MergeBase {
    const QString& received;
    const QString& desktop;
    const SentText& sent;
    const HeldText* held;
    qsizetype linesEnd;
    const std::vector<qsizetype>& baseStarts;
    MergeKind kind;
    const QString& conflictMark;
};

// The desktop's characters standing for what the phone held under reading
// `r`: all of them but a tail the phone never held, while that tail is as it
// was.
qsizetype areaOf(const MergeBase& b, const Reading& r)
{
    const QString& wire = b.sent.text;
    if (r.tail > 0 && r.tail <= wire.size() && heldDigest(QStringView(wire).last(r.tail)) == r.tailDigest)
        return wire.size() - r.tail;
    // The desktop changed the tail only: it still follows the phone's part.
    if (r.tail > 0 && wire.size() > r.base.size() && wire.startsWith(r.base))
        return r.base.size();
    // The desktop changed the tail and the part the phone held: the held
    // part's last line tells where it ends on the desktop.
    if (r.tail > 0 && b.held && b.held->confirmed && b.linesEnd > 0 && b.linesEnd < wire.size())
        return b.linesEnd;
    return wire.size();
}

// The phone holds the received text now, the desktop's characters past
// `area` being the tail it never held.
HeldText heldAfter(const MergeBase& b, qsizetype area)
{
    const QString& wire = b.sent.text;
    HeldText h = heldText(b.received, true, wire.size() - area);
    if (h.tail > 0)
        h.tailDigest = heldDigest(QStringView(wire).sliced(area));
    return h;
}

// Both texts kept, the note listed: the desktop's value, then the phone's.
MergedText keptBoth(const MergeBase& b)
{
    MergedText out;
    out.conflict = true;
    out.value = conflictValue(b.desktop, b.received, b.kind, b.conflictMark);
    out.held = heldText(b.received, true);
    return out;
}

// The phone's changes `phone` against what it held under reading `r`,
// merged with the desktop's own changes since.
MergedText mergeOn(const MergeBase& b, const Reading& r, Diff phone)
{
    const QString& wire = b.sent.text;
    const qsizetype area = areaOf(b, r);
    MergedText out;
    out.held = heldAfter(b, area);
    const QStringView desk = QStringView(wire).first(area);
    if (b.received.trimmed() == desk.trimmed()) {
        out.value = b.desktop;
        return out;
    }
    const Diff mine = diffOf(r.base, desk);
    if (mine.changes.empty()) {
        out.value = applyChanges(b.desktop, b.sent, area, std::move(phone), b.received);
        return out;
    }
    if (std::optional<Diff> both = besideDesktopChanges(phone, mine, linesOf(b.sent), b.baseStarts, r.base, b.received, desk)) {
        out.value = applyChanges(b.desktop, b.sent, area, std::move(*both), b.received);
        return out;
    }
    return keptBoth(b);
}

// Whether a phone's text read as cut (`cut`: its changes to `part`, the
// characters a cut phone held) ends with a change that reaches the end of
// that part and leaves there nothing but sent text (`part`, then `after`,
// what followed it as far as known): a phone holding the whole text that
// deleted it from that place to its end sent the very same text, so the text
// cannot tell the two phones apart.
bool endGoneEitherWay(const Diff& cut, QStringView part, QStringView after, QStringView received)
{
    if (cut.changes.empty())
        return false;
    Change c = cut.changes.back();
    // Where the text repeats, a deletion or an insertion stands as well
    // further on: moved as far as it goes.
    if (c.bBegin == c.bEnd) {
        for (; c.aEnd < part.size() && part[c.aBegin] == part[c.aEnd]; ++c.aBegin, ++c.aEnd)
            ;
        c.bBegin = c.bEnd = c.bBegin + (c.aBegin - cut.changes.back().aBegin);
    } else if (c.aBegin == c.aEnd) {
        for (; c.bEnd < received.size() && received[c.bBegin] == received[c.bEnd]; ++c.bBegin, ++c.bEnd)
            ++c.aBegin;
        c.aEnd = c.aBegin;
    }
    if (c.aEnd != part.size() || c.bEnd != received.size())
        return false;
    // Past an earlier change, the sent text the phone's text ends with must
    // be more than a few characters the search happened to keep of a text
    // typed anew.
    if (cut.changes.size() > 1 && c.bBegin - cut.changes[cut.changes.size() - 2].bEnd < kWholeEvidence)
        return false;
    const QStringView rest = received.sliced(c.bBegin), gone = part.sliced(c.aBegin);
    if (rest.size() <= gone.size())
        return gone.startsWith(rest);
    return rest.startsWith(gone) && after.startsWith(rest.sliced(gone.size()));
}

// Whether a phone's text whose end reads as gone either way (`cut`: its
// changes read as a cut phone's) ends as the whole sent text does past what
// repetition explains. Read as a whole-note phone deleting from the cut
// reading's end, that deletion slides back along repeated text only as far
// as the cut reading's change before; the shared end beyond it is text a cut
// phone would have typed to match the whole text's end by chance, so the
// phone held the whole text.
bool keepsWholeEnd(const Diff& cut, QStringView whole, QStringView received, qsizetype clientChars)
{
    const qsizetype kept = cut.changes.size() > 1 ? received.size() - cut.changes[cut.changes.size() - 2].bEnd
                                                  : received.size();
    const qsizetype beyond = sharedEnd(received, whole) - kept;
    return std::min(beyond, whole.size() - clientChars) >= kWholeEvidence;
}

// A text either kind of phone could have sent: merged as the cut phone's
// when both readings come to the same, else both texts kept and listed.
MergedText sameEitherWay(const MergeBase& b, const Reading& asCutPhone, Diff cut, const Reading& asWholePhone, Diff whole)
{
    MergedText asCut = mergeOn(b, asCutPhone, std::move(cut));
    const MergedText asWhole = mergeOn(b, asWholePhone, std::move(whole));
    if (asCut.conflict || asWhole.conflict || asCut.value != asWhole.value)
        return keptBoth(b);
    return asCut;
}

// Whether a phone's text read as cut (`cut`: its changes to `part`, the
// characters a cut phone held) ends, short of that cut, with a change that
// deletes the end of that part (and may type in its place): a phone holding
// the whole text that deleted it from the same place to its end and typed
// the same sent the very same text. A text that still reaches the cut is a
// cut phone typing over the end of its part.
bool endRetyped(const Diff& cut, QStringView part, QStringView received, qsizetype clientChars)
{
    if (cut.changes.empty() || received.size() >= clientChars)
        return false;
    const Change& c = cut.changes.back();
    return c.aEnd == part.size() && c.aBegin < c.aEnd && c.bEnd == received.size();
}

} // namespace

static MergedText mergeWithBase(const QString& received, const QString& desktop, int clientChars,
                                const HeldText* held, MergeKind kind, const QString& conflictMark)
{
    const SentText sent = sentWithOrigins(desktop);
    const QString& wire = sent.text;
    std::optional<HeldText> found;
    std::vector<qsizetype> baseStarts;
    qsizetype linesEnd = -1;
    // What went out was read as cut from the desktop's value, not sent back.
    bool cutGuessed = false;
    if (held && !held->known) {
        found = heldFromDesktop(*held, wire, received, clientChars);
        // A sent text read as cut where only its end changed is a guess (the
        // desktop may have changed the start of that end): its lines tell.
        if (!found || (!held->confirmed && found->confirmed)) {
            if (std::optional<HeldText> byLines = heldFromLines(*held, sent, received, clientChars, linesEnd)) {
                found = std::move(byLines);
                // Changes are read against its lines.
                qsizetype at = 0;
                for (size_t i = 0; i < held->lines.size() && at < found->text.size(); ++i) {
                    baseStarts.push_back(at);
                    at += held->lines[i].size;
                }
            }
        }
        if (!found)
            return mergeByDigests(received, desktop, wire, *held, clientChars, kind, conflictMark);
        cutGuessed = !held->confirmed && found->confirmed;
        held = &*found;
    }
    const MergeBase b{received, desktop, sent, held, linesEnd, baseStarts, kind, conflictMark};
    // What the phone may have held: what it sent back last time; else what
    // went out to it, whole or cut.
    std::vector<Reading> readings;
    const QString sentThen = held ? held->text : wire;
    if (held && held->confirmed) {
        readings.push_back({held->text, held->tail, held->tailDigest});
    } else {
        readings.push_back({sentThen, 0, {}});
        if (clientChars > 0 && sentThen.size() > clientChars)
            readings.push_back({sentThen.first(clientChars), sentThen.size() - clientChars,
                                heldDigest(sentThen.sliced(clientChars))});
    }
    const QString got = received.trimmed();
    for (const Reading& r : readings) {
        if (got == r.base.trimmed()) {
            MergedText out;
            out.value = desktop;
            out.held = heldAfter(b, areaOf(b, r));
            return out;
        }
    }
    Diff phone = diffOf(readings[0].base, received);
    // A phone that deleted the end of a text the desktop then changed past
    // the cut (typing in its place or not): held whole, it deleted what the
    // desktop changed.
    if (cutGuessed && readings[0].tail > 0
        && (endGoneEitherWay(phone, readings[0].base, {}, received)
            || endRetyped(phone, readings[0].base, received, clientChars)))
        return keptBoth(b);
    if (readings.size() > 1) {
        // On a tie the cut wins: then nothing the phone may not have held is
        // taken for deleted.
        Diff cut = diffOf(readings[1].base, received);
        const QStringView after = QStringView(sentThen).sliced(clientChars);
        if (cut.cost <= phone.cost && !typesOn(cut, received, after)) {
            // Read as cut, a deleted end would be followed by the end it may
            // have deleted; read as whole, that end would go though the
            // phone may never have held it. Both texts stay unless both
            // readings come to the same.
            const bool endGone = endGoneEitherWay(cut, readings[1].base, after, received);
            if (endGone && keepsWholeEnd(cut, readings[0].base, received, clientChars))
                return mergeOn(b, readings[0], std::move(phone));
            if (endGone)
                return sameEitherWay(b, readings[1], std::move(cut), readings[0], std::move(phone));
            const CutReading read = readCut(received, readings[0].base, clientChars);
            if (read == CutReading::Doubt)
                return keptBoth(b);
            if (read == CutReading::Cut && endRetyped(cut, readings[1].base, received, clientChars))
                return sameEitherWay(b, readings[1], std::move(cut), readings[0], std::move(phone));
            if (read == CutReading::Cut)
                return mergeOn(b, readings[1], std::move(cut));
        }
    }
    return mergeOn(b, readings[0], std::move(phone));
}

MergedText mergeReceived(const QString& received, const QString& desktop, int clientChars, const HeldText* held,
                         MergeKind kind, const QString& conflictMark)
{
    MergedText out = mergeWithBase(received, desktop, clientChars, held, kind, conflictMark);
    if (out.asHeld)
        return out;
    out.held.digest = heldDigest(QStringView(out.held.text).trimmed());
    const QString now = outText(out.value);
    out.held.derived = !out.conflict && out.held.tail <= now.size() && now.first(now.size() - out.held.tail) == out.held.text;
    if (!out.conflict && kind == MergeKind::Note)
        out.held.lines = linesAlong(out.held.text, out.value, out.held.tail);
    return out;
}

std::vector<HeldLine> heldLinesOf(const QString& desktop, qsizetype chars, qsizetype cut)
{
    const SentText sent = sentWithOrigins(desktop);
    chars = std::min(chars, sent.text.size());
    std::vector<qsizetype> ends;
    for (qsizetype i = 1; i < chars; ++i)
        if (i == cut || sent.from[size_t(i)] > sent.from[size_t(i) - 1] + 1)
            ends.push_back(i);
    if (ends.empty())
        return {};
    ends.push_back(chars);
    std::vector<HeldLine> out;
    qsizetype b = 0;
    for (const qsizetype e : ends) {
        out.push_back({e - b, heldDigest(QStringView(sent.text).sliced(b, e - b))});
        b = e;
    }
    return out;
}

QString phoneTextAsWritten(const QString& received, const QString& desktop)
{
    // What the phone kept of the desktop's text comes back as the desktop
    // has it, line breaks included; the wire's look-alikes it sends of "|"
    // and "#" (in what it kept or typed) read back as those.
    // A text the phone mostly typed anew keeps its own form: the few letters
    // it shares with the desktop's would put the desktop's line breaks
    // between its words.
    // A phone's text much shorter than the desktop's (a phone keeping the
    // start of a note) is read against as much of the desktop's as it may
    // hold, so that the search stays within its bounds.
    const SentText whole = sentWithOrigins(desktop);
    const qsizetype reach = received.size() + kMaxDifferences / 2;
    const bool part = reach < whole.text.size();
    const QString area = part ? desktop.left(whole.from[size_t(reach)]) : desktop;
    const SentText sent = part ? sentWithOrigins(area) : whole;
    Diff diff = diffOf(sent.text, received);
    qsizetype typed = 0;
    for (const Change& c : diff.changes)
        typed += c.bEnd - c.bBegin;
    QString out = received.trimmed().isEmpty() ? QString()
                : (received.size() - typed) * 2 < received.size()
                    ? received
                    : applyChanges(area, sent, sent.text.size(), std::move(diff), received);
    // The line breaks that follow the part are not the phone's.
    while (part && (out.endsWith(QLatin1Char('\n')) || out.endsWith(QLatin1Char('\r'))))
        out.chop(1);
    out.replace(wireChar(QLatin1Char('|')), QLatin1Char('|')).replace(wireChar(QLatin1Char('#')), QLatin1Char('#'));
    return out;
}

QString mergeReceivedText(const QString& received, const QString& desktop, int clientChars, const HeldText* held)
{
    return mergeReceived(received, desktop, clientChars, held, MergeKind::Note, QStringLiteral("--")).value;
}

} // namespace kl::sync
