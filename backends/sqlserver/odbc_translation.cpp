#include "backends/sqlserver/odbc_translation.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "backends/sqlserver/sqlserver_failures.h"

namespace vexa {
namespace {

constexpr const char* kSource = "SqlServer";

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lowered(text.substr(0, prefix.size())) == prefix;
}

[[noreturn]] void refuse(std::string description) {
  throw Failure(error::UnsupportedConnectionOption, std::move(description), kSource);
}

[[noreturn]] void badValue(std::string description) {
  throw Failure(error::BadConnectionValue, std::move(description), kSource);
}

// OLE DB booleans: true/false, yes/no, and SSPI for Integrated Security.
bool isTrue(std::string_view value) {
  std::string v = lowered(value);
  return v == "true" || v == "yes" || v == "sspi" || v == "1";
}

// number = 1*DIGIT, within [low, high]
long wholeNumber(std::string_view keyword, std::string_view text, long low, long high) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    badValue("Invalid " + std::string(keyword) + " value '" + std::string(text) + "': expected a whole number from " +
             std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

struct ServerAddress {
  std::string host;
  std::string instance;  // empty for the default instance
  std::string port;      // empty unless given after a comma
};

// data-source = ["tcp:"] host ["\" instance] ["," port]
ServerAddress parseDataSource(std::string_view source) {
  if (startsWithNoCase(source, "np:")) refuse("Named pipes (np:) are not supported; use TCP/IP");
  if (startsWithNoCase(source, "lpc:")) refuse("Shared memory (lpc:) is not supported; use TCP/IP");
  if (startsWithNoCase(source, "admin:")) refuse("The dedicated administrator connection (admin:) is not supported");
  if (startsWithNoCase(source, "tcp:")) source.remove_prefix(4);
  ServerAddress address;
  if (std::size_t comma = source.find(','); comma != std::string_view::npos) {
    address.port = std::to_string(wholeNumber("port", source.substr(comma + 1), 1, 65535));
    source = source.substr(0, comma);
  }
  if (std::size_t slash = source.find('\\'); slash != std::string_view::npos) {
    address.instance = std::string(source.substr(slash + 1));
    source = source.substr(0, slash);
  }
  std::string host = lowered(source);
  address.host = (host.empty() || host == "." || host == "(local)" || host == "(localhost)") ? "localhost"
                                                                                            : std::string(source);
  return address;
}

void append(std::string& out, std::string_view keyword, std::string_view value) {
  out += keyword;
  out += '=';
  out += value;
  out += ';';
}

}  // namespace

std::string bracedOdbcValue(std::string_view keyword, std::string_view value) {
  if (value.find("};") != std::string_view::npos) {
    badValue("The " + std::string(keyword) + " value holds \"};\", which the FreeTDS driver cannot take");
  }
  return "{" + std::string(value) + "}";
}

OdbcConnectRequest translateToOdbc(const ConnectionString& connection, std::string_view driver,
                                   const InstancePortLookup& lookupPort) {
  if (auto integrated = connection.get({"Integrated Security", "Trusted_Connection"}); integrated && isTrue(*integrated)) {
    refuse("Windows authentication (Integrated Security) is not supported; use a SQL Server login with User ID and Password");
  }
  if (auto library = connection.get({"Network Library", "Network", "Net"});
      library && !library->empty() && lowered(*library) != "dbmssocn") {
    refuse("Network Library '" + *library + "' is not supported; only TCP/IP (dbmssocn) is");
  }

  OdbcConnectRequest request;
  if (auto timeout = connection.get({"Connect Timeout", "Connection Timeout", "Timeout"})) {
    request.loginTimeoutSeconds = wholeNumber("Connect Timeout", *timeout, 0, 65535);
  }
  if (auto timeout = connection.get({"Command Timeout"})) {
    request.queryTimeoutSeconds = wholeNumber("Command Timeout", *timeout, 0, 65535);
  }
  request.server = connection.get({"Data Source", "Server", "Address", "Addr", "Network Address"}).value_or("");
  ServerAddress address = parseDataSource(request.server);
  if (request.server.empty()) request.server = "(local)";

  // Everything after the server, checked before any instance lookup goes out on the network.
  std::string rest;
  if (auto database = connection.get({"Initial Catalog", "Database"})) append(rest, "Database", bracedOdbcValue("Initial Catalog", *database));
  if (auto user = connection.get({"User ID", "UID", "User"})) append(rest, "UID", bracedOdbcValue("User ID", *user));
  if (auto password = connection.get({"Password", "PWD"})) {
    request.password = *password;
    append(rest, "PWD", bracedOdbcValue("Password", *password));
  }
  // Without Current Language the field stays empty so that the server applies the login's own
  // default language; the driver would otherwise send us_english of its own accord.
  append(rest, "Language", bracedOdbcValue("Current Language", connection.get({"Current Language", "Language"}).value_or("")));
  if (auto application = connection.get({"Application Name", "APP"})) append(rest, "APP", bracedOdbcValue("Application Name", *application));
  if (auto workstation = connection.get({"Workstation ID", "WSID"})) append(rest, "WSID", bracedOdbcValue("Workstation ID", *workstation));
  if (auto packet = connection.get({"Packet Size"})) append(rest, "PacketSize", std::to_string(wholeNumber("Packet Size", *packet, 512, 32767)));
  auto encrypt = connection.get({"Encrypt", "Use Encryption for Data"});
  append(rest, "Encryption", encrypt && isTrue(*encrypt) ? "require" : "request");
  append(rest, "ClientCharset", "UTF-8");
  append(rest, "TDS_Version", "7.4");

  // An explicit port wins over the instance; a default instance listens on 1433.
  if (address.port.empty()) {
    address.port = address.instance.empty()
                       ? "1433"
                       : std::to_string(lookupPort(address.host, address.instance, request.loginTimeoutSeconds));
  }
  std::string& out = request.connectionString;
  append(out, "DRIVER", bracedOdbcValue("driver", driver));
  append(out, "Server", bracedOdbcValue("Data Source", address.host));
  append(out, "Port", address.port);
  out += rest;
  return request;
}

}  // namespace vexa
