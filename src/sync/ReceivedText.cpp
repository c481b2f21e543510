#include "sync/ReceivedText.h"

#include "sync/SyncWire.h"

#include <QCryptographicHash>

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
bool typesOn(const Diff& diff, QStringView received, QStringView afterCut)
{
    constexpr qsizetype kEvidence = 16;
    if (afterCut.size() < kEvidence / 2)
        return false;
    const QStringView next = afterCut.first(std::min(kEvidence, afterCut.size()));
    return std::any_of(diff.changes.begin(), diff.changes.end(), [&](const Change& c) {
        return received.sliced(c.bBegin, c.bEnd - c.bBegin).contains(next);
    });
}

} // namespace

QByteArray heldDigest(const QString& wireText)
{
    return QCryptographicHash::hash(wireText.toUtf8(), QCryptographicHash::Sha1).toHex();
}

QString mergeReceivedText(const QString& received, const QString& desktop, int clientChars, const HeldText* before)
{
    if (before) {
        const QString got = received.trimmed();
        if (got == before->text.trimmed())
            return desktop;
        if (!before->confirmed && clientChars > 0 && before->text.size() > clientChars
            && got == QStringView(before->text).first(clientChars).trimmed())
            return desktop;
    }
    const SentText sent = sentWithOrigins(desktop);
    qsizetype held = sent.text.size();
    // What the client held is the start of what the desktop would send now
    // while the desktop's value is as it was then; else the client's text is
    // read against the desktop's as it stands.
    const bool known = before && !before->desktop.isEmpty() && heldDigest(sent.text) == before->desktop
                    && sent.text.startsWith(before->text);
    if (known)
        held = before->text.size();
    Diff diff = diffOf(QStringView(sent.text).first(held), received);
    if (known && before->confirmed)
        clientChars = 0;
    if (clientChars > 0 && held > clientChars) {
        // On a tie the cut wins: then nothing the client may not have held is
        // taken for deleted.
        Diff cut = diffOf(QStringView(sent.text).first(clientChars), received);
        if (cut.cost <= diff.cost && !typesOn(cut, received, QStringView(sent.text).sliced(clientChars))) {
            diff = std::move(cut);
            held = clientChars;
        }
    }
    if (diff.cost == 0 || received.trimmed() == QStringView(sent.text).first(held).trimmed())
        return desktop;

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
    for (const Change& c : diff.changes) {
        keepUntil(c.aBegin);
        // Text a cut client added at the end of its part ends that part: the
        // line breaks before the part it never held follow it.
        if (c.aBegin < held || held == sent.text.size())
            gap();
        out += QStringView(received).sliced(c.bBegin, c.bEnd - c.bBegin);
        if (c.aEnd > c.aBegin) {
            k = c.aEnd;
            gapDone = false;
        }
    }
    keepUntil(held);
    gap();
    out += QStringView(desktop).sliced(sent.from[size_t(held)]);
    if (out.trimmed().isEmpty())
        return QString();
    return out;
}

} // namespace kl::sync
