#include "farrowlink/protocol/wire.h"

#include <stdexcept>

namespace Korvelane::FarrowlinkForQZ::Protocol {

void ThrowOnErrors(std::ios& stream) {
    stream.exceptions(std::ios::badbit | std::ios::failbit | std::ios::eofbit);
}

void WireWriter::WriteBytes(const void* data, size_t size) {
    if (size != 0) out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void WireWriter::WriteLength(uint16_t length) {
    if (length < kLongLengthMark) return Write(static_cast<uint8_t>(length));
    Write(kLongLengthMark);
    Write(length);
}

void WireReader::ReadBytes(void* data, size_t size) {
    if (size != 0) in_.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    bytesRead_ += size;
}

uint16_t WireReader::ReadLength() {
    const auto first = Read<uint8_t>();
    return first == kLongLengthMark ? Read<uint16_t>() : first;
}

void WireReader::EnterSet() {
    if (++setDepth_ > kMaxSetDepth) throw std::logic_error("Parameter sets are nested too deeply.");
}

StringOutput::StringOutput(std::string& target, size_t size) : std::ostream(this), out_(target) {
    out_.clear();
    out_.reserve(size);
}

std::streamsize StringOutput::xsputn(const char* data, std::streamsize size) {
    out_.append(data, size);
    return size;
}

int StringOutput::overflow(int byte) {
    if (byte != std::char_traits<char>::eof()) out_.push_back(static_cast<char>(byte));
    return 0;
}

}  // namespace Korvelane::FarrowlinkForQZ::Protocol
