// Hand-made TIFF files for tests: a header, data blocks and one IFD, in
// either byte order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/byte_order.h"

namespace quill::testing {

class TiffBuilder {
public:
    static constexpr uint16_t kShort = 3;
    static constexpr uint16_t kLong = 4;

    explicit TiffBuilder(bool bigEndian = false) : big_(bigEndian)
    {
        const uint8_t mark = big_ ? 'M' : 'I';
        bytes_ = {mark, mark};
        put16(bytes_, 42);
        put32(bytes_, 0); // IFD offset, set by build()
    }

    // Appends raw bytes; returns their offset.
    uint32_t data(const std::vector<uint8_t>& bytes)
    {
        const uint32_t at = uint32_t(bytes_.size());
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return at;
    }
    uint32_t shorts(const std::vector<uint16_t>& values)
    {
        std::vector<uint8_t> b;
        for (uint16_t v : values)
            put16(b, v);
        return data(b);
    }

    uint32_t longs(const std::vector<uint32_t>& values)
    {
        std::vector<uint8_t> b;
        for (uint32_t v : values)
            put32(b, v);
        return data(b);
    }

    // An entry whose value sits in the entry: one SHORT (left-justified), two
    // SHORTs, or one LONG. Anything else is an offset given as `value`.
    void entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        Entry e{tag, type, count, {}};
        if (type == kShort && count == 1) {
            put16(e.field, uint16_t(value));
            put16(e.field, 0);
        } else {
            put32(e.field, value);
        }
        entries_.push_back(e);
    }
    void entryShorts(uint16_t tag, uint16_t first, uint16_t second) // two SHORTs inside the entry
    {
        Entry e{tag, kShort, 2, {}};
        put16(e.field, first);
        put16(e.field, second);
        entries_.push_back(e);
    }
    void remove(uint16_t tag)
    {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.tag == tag; }),
                       entries_.end());
    }

    // The file: everything appended so far, then the IFD (entries in tag order).
    std::vector<uint8_t> build(uint32_t nextIfd = 0) const
    {
        std::vector<uint8_t> out = bytes_;
        if (out.size() % 2)
            out.push_back(0);
        const uint32_t ifd = uint32_t(out.size());
        std::vector<uint8_t> offset;
        put32(offset, ifd);
        std::copy(offset.begin(), offset.end(), out.begin() + 4);
        std::vector<Entry> sorted = entries_;
        std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        put16(out, uint16_t(sorted.size()));
        for (const Entry& e : sorted) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            out.insert(out.end(), e.field.begin(), e.field.end());
        }
        put32(out, nextIfd);
        return out;
    }

    // The usual fields of a one-strip image whose data is at `offset`.
    void basicImage(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t photometric,
                    uint32_t offset, uint32_t byteCount)
    {
        entry(256, kLong, 1, width);
        entry(257, kLong, 1, height);
        if (samples == 1)
            entry(258, kShort, 1, bits);
        else
            entry(258, kShort, samples, shorts(std::vector<uint16_t>(samples, bits)));
        entry(259, kShort, 1, 1);
        entry(262, kShort, 1, photometric);
        entry(273, kLong, 1, offset);
        entry(277, kShort, 1, samples);
        entry(278, kLong, 1, height);
        entry(279, kLong, 1, byteCount);
    }
    void set(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        remove(tag);
        entry(tag, type, count, value);
    }

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> field;
    };
    void put16(std::vector<uint8_t>& b, uint16_t v) const
    {
        uint8_t bytes[2];
        big_ ? putBE16(bytes, v) : putLE16(bytes, v);
        b.insert(b.end(), bytes, bytes + 2);
    }
    void put32(std::vector<uint8_t>& b, uint32_t v) const
    {
        uint8_t bytes[4];
        big_ ? putBE32(bytes, v) : putLE32(bytes, v);
        b.insert(b.end(), bytes, bytes + 4);
    }

    bool big_;
    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
};

} // namespace quill::testing
