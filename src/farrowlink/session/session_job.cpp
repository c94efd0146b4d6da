// The session's three steps of a job: start, data and finish.
#include <algorithm>

#include "channel/session_id.h"
#include "farrowlink/session/farrowlink_session.h"
#include "farrowlink/session/job_request.h"
#include "platform/errors.h"
#include "runtime/trace_log.h"

using Protocol::MessageId;

bool FarrowlinkSession::Open(HANDLE printer, DWORD jobId) noexcept {
    static constexpr wchar_t kTag[] = L"Open";
    return FalseOnException([&] {
        DWORD sessionId = 0;
        if (!GetSessionIdFromToken(&sessionId)) {
            TRACE(kTag, L"Could not determine sessionId: LastError: %d\n", GetLastError());
            return false;
        }
        if (!OpenChannel(sessionId, kFarrowlinkChannelName)) {
            TRACE(kTag, L"Could not open channel, aborting... LastError: %d\n", GetLastError());
            return false;
        }
        jobPositions[jobId] = 0;
        CJobStartReq request;
        ApplyJobSpecsToRequest(printer, jobId, request);  // a request left unfilled is not sent
        return SendCommandSync(request, MessageId::JobStart);
    });
}

bool FarrowlinkSession::SendChunk(DWORD jobId, const BYTE* data, uint16_t size) {
    uint64_t& position = jobPositions[jobId];
    Protocol::CParamSet& parameters = dataRequest.message->paramSet;
    parameters.SetInt32(JobDataTag::JobId, static_cast<int>(jobId));
    parameters.SetInt64(JobDataTag::Position, static_cast<long long>(position));
    parameters.SetByteArray(JobDataTag::BinaryData, data, size);
    if (!SendCommandSync(dataRequest, MessageId::JobData)) return false;
    position += size;
    return true;
}

bool FarrowlinkSession::WriteJobData(DWORD jobId, const BYTE* data, DWORD count, DWORD* written) noexcept {
    for (*written = 0; *written < count;) {
        const DWORD size = std::min(count - *written, JOBDATA_CHUNK_MAX);
        if (!FalseOnException([&] { return SendChunk(jobId, data + *written, size); })) {
            End(jobId, JobStatus::Failed);
            return false;
        }
        *written += size;
    }
    return true;
}

bool FarrowlinkSession::End(DWORD jobId, JobStatus status) noexcept {
    static constexpr wchar_t kTag[] = L"End";
    TRACE(kTag, L"ending port communication: jobId: %d, endStatus: %d\n", jobId, static_cast<int>(status));
    jobPositions.erase(jobId);
    const bool confirmed = FalseOnException([&] {
        const CJobFinishReq request;
        request.message->paramSet.SetInt32(JobFinishTag::JobId, static_cast<int>(jobId));
        request.message->paramSet.SetInt16(JobFinishTag::Status, static_cast<short>(status));
        TRACE(kTag, L"sending command\n");
        return SendCommandSync(request, MessageId::JobFinish);
    });
    TRACE(kTag, confirmed ? L"command sent\n" : L"could not send command\n");
    return confirmed;
}
