// The bytes of the classic channel protocol. All integers are little-endian.
#pragma once

#include <windows.h>

#include "runtime/counted_heap.h"

// The client's one-byte answers.
inline constexpr BYTE ACK0_NOT_READY = 0xEF;  // after an opening of the channel; any other byte means ready
inline constexpr BYTE ACK_ACCEPTED = 1;
inline constexpr BYTE ACK_BUSY = 2;  // another byte will follow

inline constexpr DWORD PRINTCMD_JOBINFO = 13;  // a JOBINFO block follows
inline constexpr DWORD PRINTCMD_PLAIN = 7;

// In the order in which they are offered.
inline constexpr DWORD PrintCommandTable[] = {PRINTCMD_JOBINFO, PRINTCMD_PLAIN};

struct PrintCommandPacket {
    char clientId[20] = {};  // as decimal text
    DWORD alwaysTwo = 2;
    DWORD command = 0;
    BYTE reserved[8] = {};
};
static_assert(sizeof(PrintCommandPacket) == 36 && offsetof(PrintCommandPacket, command) == 24);

// A client id of 0 is sent as -1.
PrintCommandPacket MakePrintCommand(int clientId, DWORD command);

inline constexpr WORD JOBINFO_KVLFJOB = 0x0001;

// Followed by eight terminated strings: the four names in the ANSI code page, then again in UTF-8.
struct JOBINFO {
    WORD size;  // with the strings
    WORD flags;
    WORD offsets[8];
};
static_assert(sizeof(JOBINFO) == 20);

// A missing name is sent as an empty one.
struct JobNames {
    const wchar_t* user;
    const wchar_t* document;
    const wchar_t* printer;
    const wchar_t* domain;
};

// The block with its flags clear, or null. When it would pass 65535 bytes, the longest names are shortened.
SplPtr<JOBINFO> MakeJobInfo(const JobNames& names);

// Followed by a zlib stream.
#pragma pack(push, 1)
struct PacketHeader {
    WORD number;
    DWORD compressedLength;
    DWORD uncompressedLength;
};
#pragma pack(pop)
static_assert(sizeof(PacketHeader) == 10);

// Number 0 tells the client that this packet ends the job, so the others count from 1 to 65535 and round
// again.
inline constexpr WORD kLastPacketNumber = 0;
constexpr DWORD NextPacketNumber(DWORD number) {
    return number % 0xFFFF + 1;
}
static_assert(NextPacketNumber(1) == 2 && NextPacketNumber(65534) == 65535 && NextPacketNumber(65535) == 1);

// The only packet of a job without data.
inline constexpr BYTE EmptyPacketData[] = {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
inline constexpr PacketHeader kEmptyPacketHeader = {kLastPacketNumber, sizeof EmptyPacketData, 0};

// More than zlib can need for that many bytes.
constexpr DWORD CompressedRoom(DWORD length) {
    return length + 128 + length / 10;
}

// One zlib stream at level 9. *destinationLength is the room, and becomes the length. Returns zlib's status.
int CompressBuffer(BYTE* destination, DWORD* destinationLength, const BYTE* source, DWORD sourceLength);
