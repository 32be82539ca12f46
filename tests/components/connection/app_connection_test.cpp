#include "components/connection/app_connection.h"

#include <gtest/gtest.h>

#include <map>

#include "components/connection/backend_providers.h"
#include "src/platform/class_registry.h"
#include "src/platform/object.h"
#include "src/platform/process.h"
#include "tests/components/connection/failure_text.h"

namespace vexa {
namespace {

using testing::failureOf;

// A shared property store double: one table for all instances, as the real store has.
class StoreDouble : public Object {
 public:
  static std::map<std::pair<std::int32_t, std::string>, Variant>& table() {
    static std::map<std::pair<std::int32_t, std::string>, Variant> shared;
    return shared;
  }
  StoreDouble() {
    addMember("GetProperty", [](Arguments& a) {
      a.require("GetProperty", 2);
      auto found = table().find({a.at(0).toInt32(), a.at(1).toText()});
      if (found == table().end()) throw Failure(30101, "Property '" + a.at(1).toText() + "' not found");
      return found->second;
    });
  }
  std::string_view className() const override { return "PropsMgr.ShareProps"; }
};

// A backend that answers every statement with one row and remembers what it was given.
class FakeBackend : public DatabaseBackend {
 public:
  FirstRow execute(std::string_view statement) override {
    statements.emplace_back(statement);
    if (statement == "SELECT * FROM Missing") throw Failure(208, "Invalid object name 'Missing'.");
    if (statement == "SELECT NULL WHERE 1=0") return FirstRow{{""}, std::nullopt};
    return FirstRow{{"FDate"}, std::vector<Variant>{OleDate{46000.25}}};
  }
  inline static std::vector<std::string> statements;
  inline static std::vector<std::string> dataSources;
};

class AppConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassRegistry::instance().add("PropsMgr.ShareProps", [] { return std::make_shared<StoreDouble>(); });
    StoreDouble::table().clear();
    FakeBackend::statements.clear();
    FakeBackend::dataSources.clear();
    for (BackendKind kind : {BackendKind::Embedded, BackendKind::SqlServer}) {
      setBackendOpenerForTesting(kind, [kind](const ConnectionString& cs) {
        FakeBackend::dataSources.push_back((kind == BackendKind::Embedded ? "embedded:" : "sqlserver:") +
                                           cs.get("Data Source").value_or(""));
        return std::make_unique<FakeBackend>();
      });
    }
  }
  void TearDown() override {
    setBackendOpenerForTesting(BackendKind::Embedded, {});
    setBackendOpenerForTesting(BackendKind::SqlServer, {});
    ClassRegistry::instance().remove("PropsMgr.ShareProps");
    StoreDouble::table().clear();
  }
  static void publish(Variant propsString) {
    StoreDouble::table()[{currentProcessId(), "PropsString"}] = std::move(propsString);
  }
};

TEST_F(AppConnectionTest, RoutesEachProviderToItsBackend) {
  struct Row {
    const char* provider;
    const char* expected;
  };
  const Row rows[] = {
      {"VexaEmbedded", "embedded:db"},   {"vexaembedded", "embedded:db"},
      {"SQLOLEDB", "sqlserver:db"},      {"SQLOLEDB.1", "sqlserver:db"},
      {"sqloledb.1", "sqlserver:db"},    {"SQLNCLI", "sqlserver:db"},
      {"SQLNCLI10", "sqlserver:db"},     {"SQLNCLI11", "sqlserver:db"},
      {"MSOLEDBSQL", "sqlserver:db"},    {"MSOLEDBSQL19", "sqlserver:db"},
  };
  for (const Row& row : rows) {
    FakeBackend::dataSources.clear();
    publish("UserName=u;ConnectString={Provider=" + std::string(row.provider) + ";Data Source=db};");
    createAppConnection();
    EXPECT_EQ(FakeBackend::dataSources, std::vector<std::string>{row.expected}) << row.provider;
  }
}

TEST_F(AppConnectionTest, FailsClearlyWithoutAUsableContext) {
  struct Row {
    const char* name;
    std::optional<Variant> propsString;  // nothing: not published
    std::string expected;
  };
  const std::string pid = std::to_string(currentProcessId());
  const Row rows[] = {
      {"nothing published", std::nullopt,
       "30302: No login context is published for this process (process id " + pid +
           "): Property 'PropsString' not found"},
      {"null PropsString", Variant::null(), "30302: The login context's PropsString is null, not text"},
      {"no ConnectString", Variant("UserName=u;AcctType=1;"),
       "30303: The login context's property string has no ConnectString"},
      {"ConnectString after a blank key is not seen", Variant("a=1; =2;ConnectString={Provider=VexaEmbedded}"),
       "30303: The login context's property string has no ConnectString"},
      {"no Provider", Variant("ConnectString={Data Source=db;Password=secret}"),
       "30304: The connection string names no Provider (known providers: VexaEmbedded, SQLOLEDB, "
       "SQLOLEDB.1, SQLNCLI*, MSOLEDBSQL*): Data Source=db;Password=***"},
      {"empty Provider", Variant("ConnectString={Provider=;PWD=secret}"),
       "30304: The connection string names no Provider (known providers: VexaEmbedded, SQLOLEDB, "
       "SQLOLEDB.1, SQLNCLI*, MSOLEDBSQL*): Provider=;PWD=***"},
      {"unknown Provider", Variant("ConnectString={Provider=MSDASQL;Password='x;y'}"),
       "30305: Provider 'MSDASQL' is not supported (known providers: VexaEmbedded, SQLOLEDB, "
       "SQLOLEDB.1, SQLNCLI*, MSOLEDBSQL*): Provider=MSDASQL;Password=***"},
      {"near miss", Variant("ConnectString={Provider=SQLOLEDB.2}"),
       "30305: Provider 'SQLOLEDB.2' is not supported (known providers: VexaEmbedded, SQLOLEDB, "
       "SQLOLEDB.1, SQLNCLI*, MSOLEDBSQL*): Provider=SQLOLEDB.2"},
      {"malformed connection string", Variant("ConnectString={Provider=VexaEmbedded;Password='x}"),
       "30301: Malformed connection string: unterminated quoted value at offset 31"},
      {"duplicate key in the property string", Variant("ConnectString=a;connectstring=b"),
       "457: This key is already associated with an element of this collection: connectstring"},
  };
  for (const Row& row : rows) {
    StoreDouble::table().clear();
    if (row.propsString) publish(*row.propsString);
    EXPECT_EQ(failureOf([] { createAppConnection(); }), row.expected) << row.name;
  }
  EXPECT_TRUE(FakeBackend::dataSources.empty());
}

TEST_F(AppConnectionTest, FailsWhenTheStoreCannotBeCreated) {
  ClassRegistry::instance().remove("PropsMgr.ShareProps");
  EXPECT_EQ(failureOf([] { createAppConnection(); }),
            "429: ActiveX component can't create object: class 'PropsMgr.ShareProps' is not registered");
}

TEST_F(AppConnectionTest, ExecutesStatementsVerbatim) {
  publish("ConnectString={Provider=VexaEmbedded;Data Source=db}");
  ObjectRef connection = createAppConnection();
  EXPECT_EQ(connection->className(), "VexaConnection.AppConnection");
  const std::string statement = "SELECT CAST(CAST(GETDATE() AS VARCHAR(10)) AS DATETIME) ";
  ObjectRef recordset = call(connection, "Execute", {Argument::byValue(statement)}).toObject();
  ObjectRef field = call(recordset, "Fields", {Argument::byValue(0)}).toObject();
  EXPECT_EQ(getProperty(field, "Value"), Variant(OleDate{46000.25}));

  ObjectRef empty = call(connection, "Execute", {Argument::byValue("SELECT NULL WHERE 1=0")}).toObject();
  EXPECT_EQ(getProperty(empty, "EOF"), Variant(true));
  EXPECT_EQ(FakeBackend::statements, (std::vector<std::string>{statement, "SELECT NULL WHERE 1=0"}));

  EXPECT_EQ(failureOf([&] { call(connection, "Execute", {Argument::byValue("SELECT * FROM Missing")}); }),
            "208: Invalid object name 'Missing'.");
  EXPECT_EQ(failureOf([&] { call(connection, "Execute"); }),
            "450: Wrong number of arguments or invalid property assignment: Execute takes 1 argument, not 0");
  EXPECT_EQ(failureOf([&] { call(connection, "Execute", {Argument::byValue(Variant::null())}); }),
            "94: Invalid use of Null");
}

TEST(BackendProviders, WithoutTheBackendBuiltFailsClearly) {
  struct Row {
    const char* provider;
    bool built;
  };
  const Row rows[] = {
      {"VexaEmbedded", VEXA_HAVE_EMBEDDED_BACKEND != 0},
      {"SQLNCLI11", VEXA_HAVE_SQLSERVER_BACKEND != 0},
  };
  int checked = 0;
  for (const Row& row : rows) {
    if (row.built) continue;
    std::string text = "Provider=" + std::string(row.provider);
    EXPECT_EQ(failureOf([&] { openBackend(ConnectionString::parse(text), text); }),
              "30306: Provider '" + std::string(row.provider) + "' is not available in this build");
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "every backend is part of this build";
}

}  // namespace
}  // namespace vexa
