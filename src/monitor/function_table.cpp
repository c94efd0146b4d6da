// The functions that the spooler calls. This is the only file of monitor/ that looks up to farrowlink/.
#include "farrowlink/session/port_dispatch.h"
#include "monitor/exception_boundary.h"
#include "monitor/job_calls.h"
#include "monitor/monitor_entry.h"
#include "monitor/port_queries.h"
#include "monitor/xcv_commands.h"
#include "monitor/xcv_handles.h"

namespace {

// The table ends with pfnShutdown, whatever newer headers add behind it.
constexpr DWORD kTableSize = offsetof(MONITOR2, pfnShutdown) + sizeof(MONITOR2::pfnShutdown);
static_assert(kTableSize == 152);

// The spooler's headers declare an older function of this name too.
constexpr decltype(MONITOR2::pfnXcvOpenPort) kXcvOpenPort = XcvOpenPort;

constexpr MONITOR2 MakeTable() {
    MONITOR2 table = {};
    table.cbSize = kTableSize;
    table.pfnEnumPorts = NoThrow<EnumPorts>;
    table.pfnOpenPort = NoThrow<KVQZOpenPort>;
    table.pfnStartDocPort = JobCall<KVQZStartDocPort2>;
    table.pfnWritePort = JobCall<KVQZWritePort2>;
    table.pfnReadPort = JobCall<KVQZReadPort2>;
    table.pfnEndDocPort = JobCall<KVQZEndDocPort2>;
    table.pfnClosePort = JobCall<KVQZClosePort2>;
    table.pfnGetPrinterDataFromPort = NoThrow<GetPrinterDataFromPort>;
    table.pfnSetPortTimeOuts = NoThrow<KVQZSetPortTimeOuts>;
    table.pfnXcvOpenPort = NoThrow<kXcvOpenPort>;
    table.pfnXcvDataPort = NoThrow<XcvDataPort>;
    table.pfnXcvClosePort = NoThrow<XcvClosePort>;
    table.pfnShutdown = NoThrow<KVQZShutdown>;
    return table;
}

}  // namespace

constinit const MONITOR2 g_MonitorFunctionTable = MakeTable();
