// Tests of the check a host makes before it starts: each reason a database
// cannot be opened comes back in the driver's own words, on both backends.
#include "apps/options/connection_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "zarel/testing/databases.h"
#include "zarel/testing/files.h"

namespace zarel {
namespace {

struct RefusedCase {
  std::string name;
  std::string connection;
  std::string reason_part;  // a piece of the driver's reason
};

void ExpectRefused(const std::vector<RefusedCase>& cases) {
  for (const RefusedCase& one : cases) {
    SCOPED_TRACE(one.name);
    const std::optional<std::string> refusal = ConnectionRefusal(one.connection);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(one.reason_part), std::string::npos) << *refusal;
    std::ostringstream err;
    EXPECT_FALSE(CheckConnectionBeforeStart(one.connection, err));
    EXPECT_EQ(err.str(), "zarel: cannot open the report database: " + *refusal + "\n");
  }
}

TEST(ConnectionCheckTest, SQLiteReasons) {
  testing::TempFolder folder;
  { std::ofstream(folder.PathOf("notes.db")) << "these are notes, not a database, long enough to be read"; }
  { std::ofstream(folder.PathOf("empty.db")); }
  ExpectRefused({
      {"no such file", "sqlite:" + folder.PathOf("missing.db"), "does not exist"},
      {"not a database", "sqlite:" + folder.PathOf("notes.db"), "not a database"},
      {"a folder", "sqlite:" + folder.Path(), "does not exist"},
      {"unknown form", "mysql://somewhere/x", "Unknown connection string"},
  });
  // An empty file is an empty database: it opens.
  EXPECT_FALSE(ConnectionRefusal("sqlite:" + folder.PathOf("empty.db")));
  std::ostringstream err;
  EXPECT_TRUE(CheckConnectionBeforeStart("sqlite:" + folder.PathOf("empty.db"), err));
  EXPECT_EQ(err.str(), "");
}

TEST(ConnectionCheckTest, PostgreSQLReasons) {
  const std::string url = testing::GetPostgresUrl();
  if (url.empty()) GTEST_SKIP() << "ZAREL_TEST_PG is unset";
  EXPECT_FALSE(ConnectionRefusal(url));
  // postgresql://USER:PASSWORD@HOST:PORT/NAME: the same server with a wrong
  // password, a database that does not exist, a host that does not exist.
  const std::size_t at = url.find('@');
  const std::size_t colon = url.rfind(':', at);
  ASSERT_NE(at, std::string::npos);
  const std::string wrong_password = url.substr(0, colon + 1) + "not-the-password" + url.substr(at);
  ExpectRefused({
      {"login refused", wrong_password, "password authentication failed"},
      {"no such database", testing::WithDatabaseName(url, "zarel_no_such_database"), "does not exist"},
      {"unknown host", "postgresql://zarel@no-such-host.invalid:5432/reports", "no-such-host.invalid"},
      {"nothing listening", "host=127.0.0.1 port=1 dbname=x user=zarel connect_timeout=5",
       "127.0.0.1"},
  });
}

}  // namespace
}  // namespace zarel
