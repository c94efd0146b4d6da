// One job's conversation with the client on the channel "PELMIRV". Exactly one request is in flight at a
// time.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "channel/channel_bridge.h"
#include "farrowlink/session/job_messages.h"

inline constexpr char kFarrowlinkChannelName[] = "PELMIRV";
inline constexpr DWORD JOBDATA_CHUNK_MAX = 0xFF00;
inline constexpr DWORD BRIDGE_READ_SIZE = 1600;
inline constexpr DWORD BRIDGE_READ_TIMEOUT = 10000;

enum class JobStatus : short { Complete = 0, Failed = 1 };

// Takes no lock: its calls must come one after another. Only the constructor throws; every other failure, of
// whatever kind, is the answer false. Destroying a session does not close its channel.
class FarrowlinkSession {
public:
    // Opens the channel in the calling user's remote-desktop session and has the job's start confirmed.
    bool Open(HANDLE printer, DWORD jobId) noexcept;

    // *written counts the chunks that were confirmed. When one is not, the job is finished as failed.
    bool WriteJobData(DWORD jobId, const BYTE* data, DWORD count, DWORD* written) noexcept;

    // Has the job's finish confirmed.
    bool End(DWORD jobId, JobStatus status) noexcept;

    void Close() noexcept;

private:
    bool SendChunk(DWORD jobId, const BYTE* data, uint16_t size);
    bool SendCommandSync(const CCommonInterface& request, Protocol::MessageId expected);
    bool VC_SendOneMessage(const CCommonInterface& request);
    bool ReceiveOneMessage(Protocol::CMessage& reply);
    bool CollectChunks(std::string& bytes);

    bool OpenChannel(DWORD sessionId, const char* name);
    DWORD Receive(std::vector<BYTE>& buffer);
    DWORD Send(const void* data, DWORD size);
    bool CanUseBridge(const wchar_t* tag) const;

    HANDLE channelHandle = nullptr;
    ChannelBridge bridge;
    std::map<DWORD, uint64_t> jobPositions;  // where each job's next chunk starts

    // Reused for every chunk of the job: allocating them anew costs many times what the copying does.
    CJobDataReq dataRequest;
    std::string requestBytes;
    std::vector<BYTE> receiveBuffer;
};
