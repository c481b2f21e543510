#include "platform/image/MetafileRecords.h"

#include "platform/image/Metafile.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace kl::image {

namespace {

quint32 u32(const QByteArray& d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}

quint16 u16(const QByteArray& d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr int kMaxRecords = 2'000'000;

bool wmfRecordsWhole(const QByteArray& d)
{
    qsizetype at = u32(d, 0) == kPlaceableKey ? 22 : 0;
    if (d.size() < at + 18)
        return false;
    const quint16 type = u16(d, at), headerWords = u16(d, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    at += 18;
    for (int n = 0; n < kMaxRecords; ++n) {
        if (d.size() < at + 6)
            return false;
        const qint64 bytes = static_cast<qint64>(u32(d, at)) * 2;
        const quint16 function = u16(d, at + 4);
        if (bytes < 6 || at + bytes > d.size())
            return false;
        if (function == 0)
            return true;
        at += bytes;
    }
    return false;
}

bool emfRecordsWhole(const QByteArray& d)
{
    if (d.size() < 88 || u32(d, 0) != 1 || u32(d, 40) != kEmfSignature)
        return false;
    qsizetype at = 0;
    for (int n = 0; n < kMaxRecords; ++n) {
        if (d.size() < at + 8)
            return false;
        const quint32 type = u32(d, at), bytes = u32(d, at + 4);
        if (bytes < 8 || bytes % 4 != 0 || at + static_cast<qint64>(bytes) > d.size())
            return false;
        if (type == 14) // EMR_EOF
            return true;
        at += bytes;
    }
    return false;
}

} // namespace

MetafileKind metafileKind(const QByteArray& head)
{
    if (head.size() >= 4 && u32(head, 0) == kPlaceableKey)
        return MetafileKind::Wmf;
    if (head.size() >= 44 && u32(head, 0) == 1 && u32(head, 40) == kEmfSignature)
        return MetafileKind::Emf;
    if (head.size() >= 18 && (u16(head, 0) == 1 || u16(head, 0) == 2) && u16(head, 2) == 9
        && (u16(head, 4) == 0x0100 || u16(head, 4) == 0x0300))
        return MetafileKind::Wmf;
    return MetafileKind::None;
}

bool metafileRecordsWhole(const QByteArray& data)
{
    switch (metafileKind(data)) {
    case MetafileKind::Wmf: return wmfRecordsWhole(data);
    case MetafileKind::Emf: return emfRecordsWhole(data);
    case MetafileKind::None: break;
    }
    return false;
}

QSize metafileHeaderSize(const QByteArray& d)
{
    const MetafileKind kind = metafileKind(d);
    if (kind == MetafileKind::Emf && d.size() >= 24) {
        // rclBounds, in device units, inclusive.
        const double w = double(qint32(u32(d, 16))) - qint32(u32(d, 8)) + 1;
        const double h = double(qint32(u32(d, 20))) - qint32(u32(d, 12)) + 1;
        if (w <= 0 || h <= 0)
            return {};
        // The width is ours, the height follows.
        const QSize own(kMaxMetafileEdge, std::max(1, int(std::min(1e9, kMaxMetafileEdge * h / w))));
        return own.scaled(kMaxMetafileEdge, kMaxMetafileEdge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    if (kind == MetafileKind::Wmf && d.size() >= 22 && u32(d, 0) == kPlaceableKey) {
        const double w = std::abs(double(qint16(u16(d, 10))) - qint16(u16(d, 6)));
        const double h = std::abs(double(qint16(u16(d, 12))) - qint16(u16(d, 8)));
        if (w <= 0 || h <= 0)
            return {};
        const double scale = kMaxMetafileEdge * kWmfDrawnEdgeShare / std::max(w, h);
        return QSize(std::max(1, int(w * scale)), std::max(1, int(h * scale)));
    }
    return {};
}

} // namespace kl::image
