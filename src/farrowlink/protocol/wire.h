// Bytes, integers and length fields on a stream. Every short read and failed write throws
// std::ios_base::failure, so a half-read value is never used.
#pragma once

#include <bit>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace Korvelane::FarrowlinkForQZ::Protocol {

static_assert(std::endian::native == std::endian::little, "integers go on the wire as they lie in memory");

inline constexpr uint32_t kMaxPayloadLength = 0xFFFF;

// A length below this takes one byte. Any other is this byte followed by the length in 16 bits.
inline constexpr uint8_t kLongLengthMark = 0xFF;

// The encoded size of a parameter with a header byte, a length field and that much payload.
constexpr uint32_t SizeWithLengthField(uint32_t length) {
    return length + (length < kLongLengthMark ? 2 : 4);
}

// Makes every error state of the stream throw, at once when it is in one already.
void ThrowOnErrors(std::ios& stream);

class WireWriter {
public:
    explicit WireWriter(std::ostream& out) : out_(out) { ThrowOnErrors(out); }

    void WriteBytes(const void* data, size_t size);
    void WriteLength(uint16_t length);

    template <class T>
    void Write(const T& value) {
        WriteBytes(&value, sizeof value);
    }

private:
    std::ostream& out_;
};

class WireReader {
public:
    explicit WireReader(std::istream& in) : in_(in) { ThrowOnErrors(in); }

    void ReadBytes(void* data, size_t size);
    uint16_t ReadLength();

    template <class T>
    T Read() {
        T value = {};
        ReadBytes(&value, sizeof value);
        return value;
    }

    uint64_t BytesRead() const { return bytesRead_; }

    // Reading a set recurses, so a peer must not choose the depth: past kMaxSetDepth, EnterSet throws
    // std::logic_error.
    static constexpr int kMaxSetDepth = 16;
    void EnterSet();
    void LeaveSet() { --setDepth_; }

private:
    std::istream& in_;
    uint64_t bytesRead_ = 0;
    int setDepth_ = 0;
};

// An output stream that replaces the content of a string, which it sizes once. Unlike std::ostringstream it
// neither grows in steps nor copies its result.
class StringOutput final : private std::streambuf, public std::ostream {
public:
    StringOutput(std::string& target, size_t size);

private:
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int overflow(int byte) override;

    std::string& out_;
};

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
