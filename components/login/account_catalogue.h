#pragma once
// The per-user account catalogue: an INI file with one section per account.
//
//   ; comment
//   [acc01]
//   id = 12
//   name = ACC01
//   type = 1
//   setup = Standard                          (optional; "Standard" when left out)
//   users = Administrator, alice              (optional; "Administrator" when left out)
//   connection = Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=ACC01;User ID=sa;Password=...
//
// The section label is free; id (a 32-bit integer), name, type and connection are required,
// ids and names are unique. A catalogue that holds a password must not be readable by others.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

struct Account {
  std::int32_t id = 0;
  std::string name;
  std::string type;
  std::string setupType;
  std::vector<std::string> users;
  std::string connectString;
};

// The built-in account used when there is no catalogue: the demo database under the data home.
Account demoAccount();

// Parses catalogue text; fails (error::CatalogueMalformed) naming the line or account.
// ini: { blank | ";"comment | "#"comment | "[" label "]" | key "=" value }
std::vector<Account> parseAccountCatalogue(std::string_view text);

// The accounts of accountCatalogPath(), or the demo account alone when there is no catalogue.
// Refuses (error::CatalogueNotPrivate) a catalogue that others can read when it holds a password.
std::vector<Account> loadAccounts();

// True when a connection string carries a non-empty password.
bool holdsPassword(std::string_view connectString);

}  // namespace vexa
