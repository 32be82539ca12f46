#pragma once
// Translation of an OLE DB connection string for SQL Server into FreeTDS's ODBC keywords.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "components/connection/connection_string.h"

namespace vexa {

struct OdbcConnectRequest {
  std::string connectionString;  // for SQLDriverConnect; holds the password, never show it
  std::string server;            // the server as the user wrote it, for descriptions
  std::string password;          // to scrub from anything the driver says back
  long loginTimeoutSeconds = 15;  // Connect Timeout, ADO's default; 0 waits for ever
  long queryTimeoutSeconds = 30;  // Command Timeout, ADO's default; 0 waits for ever
};

// The TCP port of a named instance on a host, found within the connect timeout in seconds
// (0: no limit).
using InstancePortLookup = std::function<std::uint16_t(const std::string& host, const std::string& instance,
                                                       long timeoutSeconds)>;

// Builds the ODBC string for the driver (a library path or a registered driver name).
// Data Source forms: host | host\instance | host,port, each optionally after "tcp:"; ".", "(local)"
// and "(localhost)" stand for this machine. A named instance without a port is looked up with
// lookupPort and handed to the driver as host and port, so the driver never waits for a lookup
// of its own. Refuses Windows authentication, named pipes (np:),
// shared memory (lpc:) and network libraries other than dbmssocn (UnsupportedConnectionOption),
// and timeouts or ports that are no numbers (BadConnectionValue).
OdbcConnectRequest translateToOdbc(const ConnectionString& connection, std::string_view driver,
                                   const InstancePortLookup& lookupPort);

// A value in braces for the ODBC string. FreeTDS ends a braced value at the first "};" and knows
// no escape, so a value holding "};" is refused (BadConnectionValue); the message names the
// keyword, never the value.
std::string bracedOdbcValue(std::string_view keyword, std::string_view value);

}  // namespace vexa
