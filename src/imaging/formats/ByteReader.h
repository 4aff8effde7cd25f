#pragma once

#include <QByteArrayView>
#include <QtEndian>

namespace quarzo {

// Bounds-checked reading of a byte range. Reads past the end give 0 and set a failure flag
// that stays set, so a decoder checks once after a group of reads.
class ByteReader {
  public:
    explicit ByteReader(QByteArrayView data) : m_data(data) {}

    qsizetype position() const { return m_pos; }
    qsizetype size() const { return m_data.size(); }
    qsizetype remaining() const { return m_data.size() - m_pos; }
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos >= m_data.size(); }

    void seek(qsizetype pos) {
        if (pos < 0 || pos > m_data.size()) {
            m_failed = true;
            m_pos = m_data.size();
        } else {
            m_pos = pos;
        }
    }
    void skip(qint64 n) {
        if (n < 0 || n > remaining()) {
            m_failed = true;
            m_pos = m_data.size();
        } else {
            m_pos += qsizetype(n);
        }
    }
    quint8 u8() {
        if (m_pos >= m_data.size()) {
            m_failed = true;
            return 0;
        }
        return quint8(m_data[m_pos++]);
    }
    quint16 u16le() { return read<quint16>(false); }
    quint32 u32le() { return read<quint32>(false); }
    qint16 i16le() { return qint16(read<quint16>(false)); }
    qint32 i32le() { return qint32(read<quint32>(false)); }
    quint16 u16be() { return read<quint16>(true); }
    quint32 u32be() { return read<quint32>(true); }
    qint16 i16be() { return qint16(read<quint16>(true)); }

    // A view of the next n bytes (empty and failed when fewer remain).
    QByteArrayView bytes(qint64 n) {
        if (n < 0 || n > remaining()) {
            m_failed = true;
            m_pos = m_data.size();
            return {};
        }
        QByteArrayView v = m_data.sliced(m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return v;
    }

  private:
    template <typename T>
    T read(bool bigEndian) {
        if (qsizetype(sizeof(T)) > remaining()) {
            m_failed = true;
            m_pos = m_data.size();
            return 0;
        }
        const auto* p = reinterpret_cast<const uchar*>(m_data.data() + m_pos);
        m_pos += sizeof(T);
        return bigEndian ? qFromBigEndian<T>(p) : qFromLittleEndian<T>(p);
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

}  // namespace quarzo
