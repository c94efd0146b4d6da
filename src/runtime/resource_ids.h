// Ids of the string table. The resource compiler reads this file too, hence the macros.
#pragma once

#define IDS_PORT_DESCRIPTION 500
#define IDS_LOG_HEADER 501
#define IDS_UNKNOWN_ERROR 505
#define IDS_MONITOR_NAME 507
