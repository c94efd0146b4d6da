// What the client is told about a job when it starts.
#pragma once

#include <windows.h>

#include "farrowlink/session/job_messages.h"

// Fills the request with the job's name, id and print settings from the spooler's record. When the record
// cannot be read the answer is false, and the request stays empty and so invalid.
bool ApplyJobSpecsToRequest(HANDLE printer, DWORD jobId, CJobStartReq& request);

// Adds the print settings that dmFields marks as set. False for a null devmode.
bool ApplyDevmodeDataToToRequest(const DEVMODEW* devmode, CJobStartReq& request);
