// The data and the end of a classic job. One packet is in flight while the next is collected and compressed:
// the answer to a packet is read only just before its successor is sent.
#include <algorithm>
#include <cstring>

#include "monitor/classic_channel.h"
#include "monitor/classic_job.h"
#include "monitor/classic_wire.h"
#include "monitor/queued_job.h"

namespace {

constexpr wchar_t kWriteTag[] = L"KVQZWritePort";
constexpr wchar_t kEndTag[] = L"KVQZEndDocPort";

PacketHeader*& WaitingPacket(PortEntry& port) {
    return port.packetSlots[port.currentSlot];
}

PacketHeader*& PacketInFlight(PortEntry& port) {
    return port.packetSlots[port.currentSlot ^ 1];
}

void FreePackets(PortEntry& port) {
    for (PacketHeader*& packet : port.packetSlots) FreeSplMemAndClear(&packet);
}

Failure AwaitPacketAnswer(const wchar_t* tag) {
    BYTE AckP = 0;
    if (const Failure failure = AwaitAnswer(ACK_BUSY, AckP, tag, L"getting packet ACK failed: %d"))
        return failure;
    TRACE(tag, L"AckP: 0x%02x", AckP);
    if (AckP == ACK_ACCEPTED) return std::nullopt;
    TRACE(tag, L"packet rejected (job canceled)");
    return ERROR_OPERATION_ABORTED;
}

Failure SendWaitingPacket(PortEntry& port, const wchar_t* tag) {
    if (PacketInFlight(port)) {
        if (const Failure failure = AwaitPacketAnswer(tag)) return failure;
        FreeSplMemAndClear(&PacketInFlight(port));
    }
    const PacketHeader* packet = WaitingPacket(port);
    TRACE(tag, L"sending packet# %d", packet->number);
    return SendToClient(packet, sizeof *packet + packet->compressedLength, tag, L"sending packet failed: %d");
}

Failure MakeWaitingPacket(PortEntry& port, const BYTE* data, DWORD length) {
    DWORD compressedLength = CompressedRoom(length);
    auto* packet = static_cast<PacketHeader*>(AllocSplMem(sizeof(PacketHeader) + compressedLength));
    port.currentSlot ^= 1;
    WaitingPacket(port) = packet;
    if (!packet) {
        TRACE(kWriteTag, L"AllocSplMem failed.");
        return 0;
    }
    if (const int status =
            CompressBuffer(reinterpret_cast<BYTE*>(packet + 1), &compressedLength, data, length)) {
        TRACE(kWriteTag, L"compression failed: %d", status);
        return status;
    }
    *packet = {static_cast<WORD>(port.packetNumber), compressedLength, length};
    port.compressedTotal += compressedLength;
    port.uncompressedTotal += length;
    port.packetNumber = NextPacketNumber(port.packetNumber);
    return std::nullopt;
}

// The job gives up its road now, but stays started until its EndDocPort.
BOOL FailWrite(PortEntry& port, DWORD error, DWORD* written) {
    *written = 0;
    port.flags |= PORTFLAG_ERROR;
    error = LeaveClassicRoad(port, kWriteTag, WritePacketExceptionFilter).value_or(error);
    FreePackets(port);
    DeleteJob(port);
    TRACE(kWriteTag, L"leaving with error %d", error);
    return FailWith(error);
}

// The answer to a write that has nothing to send; empty when the write is to go ahead.
std::optional<BOOL> AnswerWithoutSending(PortEntry& port, DWORD count, DWORD* written) {
    if (!written) {
        TRACE(kWriteTag, L"invalid address");
        return FALSE;
    }
    if (!(port.flags & PORTFLAG_STARTED)) {
        TRACE(kWriteTag, L"not started");
        return FailWrite(port, 0, written);
    }
    if (port.flags & PORTFLAG_ERROR) {
        TRACE(kWriteTag, L"error bit set");
        *written = count;
        return (port.flags & PORTFLAG_JOBDELETED) == 0;
    }
    if (count != 0) return std::nullopt;
    TRACE(kWriteTag, L"nothing todo");
    *written = 0;
    return TRUE;
}

Failure FlushBuffer(PortEntry& port) {
    DWORD written = 0;
    if (KVQZWritePacket(&port, port.buffer, std::exchange(port.bufferedBytes, 0), &written))
        return std::nullopt;
    return GetLastError();
}

Failure SendLastPacket(PortEntry& port) {
    if (PacketHeader* packet = WaitingPacket(port)) {
        packet->number = kLastPacketNumber;
        return SendWaitingPacket(port, kEndTag);
    }
    TRACE(kEndTag, L"sending empty packet# %d", kLastPacketNumber);
    const Failure failure = SendToClient(&kEmptyPacketHeader, sizeof kEmptyPacketHeader, kEndTag,
                                         L"sending empty packet failed: %d");
    if (failure) return failure;
    return SendToClient(EmptyPacketData, sizeof EmptyPacketData, kEndTag,
                        L"sending empty packet failed (2): %d");
}

Failure FinishJob(PortEntry& port) {
    if (port.flags & PORTFLAG_ERROR) {
        TRACE(kEndTag, L"error bit set");
        return 0;
    }
    if (port.bufferedBytes != 0) {
        if (const Failure failure = FlushBuffer(port)) return failure;
    }
    if (const Failure failure = SendLastPacket(port)) return failure;
    if (const Failure failure = AwaitPacketAnswer(kEndTag)) return failure;
    TRACE(kEndTag, L"compressed / uncompressed ratio: %u / %u", port.compressedTotal, port.uncompressedTotal);
    return std::nullopt;
}

// The client has the job, so a refusal by the spooler does not fail it.
Failure MarkAsSent(const PortEntry& port) {
    ControlJob(port, JOB_CONTROL_SENT_TO_PRINTER);
    return std::nullopt;
}

}  // namespace

BOOL KVQZWritePort(PortEntry* port, const BYTE* data, DWORD count, DWORD* written) {
    if (const auto answer = AnswerWithoutSending(*port, count, written)) return *answer;
    for (DWORD copied = 0; copied < count;) {
        if (port->bufferedBytes == kPacketDataSize) {
            if (const Failure failure = FlushBuffer(*port)) return FailWrite(*port, *failure, written);
        }
        const DWORD piece = std::min(count - copied, kPacketDataSize - port->bufferedBytes);
        std::memcpy(port->buffer + port->bufferedBytes, data + copied, piece);
        port->bufferedBytes += piece;
        copied += piece;
    }
    *written = count;
    return TRUE;
}

BOOL KVQZWritePacket(PortEntry* port, const BYTE* data, DWORD count, DWORD* written) {
    TRACE(kWriteTag, L"Port: %08x, Buffer: %08x, Count: %d\n", port, data, count);
    const DWORD length = std::min(count, kPacketDataSize);
    if (const auto answer = AnswerWithoutSending(*port, length, written)) return *answer;

    const Failure failure = GuardJob(kWriteTag, WritePacketExceptionFilter, [&] {
        const Failure sending = WaitingPacket(*port) ? SendWaitingPacket(*port, kWriteTag) : std::nullopt;
        return sending ? sending : MakeWaitingPacket(*port, data, length);
    });
    if (failure) return FailWrite(*port, *failure, written);

    *written = length;
    TRACE(kWriteTag, L"returns %d; %d bytes written\n", TRUE, length);
    TRACE(kWriteTag, L"succeeded, %d bytes written", length);
    return TRUE;
}

BOOL KVQZEndDocPort(PortEntry* port) {
    TRACE(kEndTag, L"Port: 0x%08x", port);
    if (!(port->flags & PORTFLAG_STARTED)) {
        TRACE(kEndTag, L"not started");
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }

    Failure failure = GuardJob(kEndTag, EndDocPortExceptionFilter, [&] { return FinishJob(*port); });
    if (const Failure crash = LeaveClassicRoad(*port, kEndTag, EndDocPortExceptionFilter)) failure = crash;
    port->bufferedBytes = 0;
    FreePackets(*port);
    // Only now, when no bridge call is left that could fail the job: the spooler takes no "sent" back.
    if (!failure) failure = GuardJob(kEndTag, EndDocPortExceptionFilter, [&] { return MarkAsSent(*port); });
    if (failure) DeleteJob(*port);
    ReleaseJobPrinter(*port);
    port->flags &= ~(PORTFLAG_STARTED | PORTFLAG_ERROR | PORTFLAG_JOBDELETED);

    if (failure) {
        TRACE(kEndTag, L"Leave with Error code %d", *failure);
        return FailWith(*failure);
    }
    TRACE(kEndTag, L"Leave successful");
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void AbortClassicJob(PortEntry& port) {
    port.flags |= PORTFLAG_ERROR;
    KVQZEndDocPort(&port);
}
