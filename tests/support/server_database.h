#pragma once
// A database of its own on the throwaway PostgreSQL cluster that ./dev test starts (its base URI
// in TS_PG_URI), dropped again when the test is over. Tests that need one skip without the
// cluster, so a developer without it still runs the rest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/project/db_connection.h"
#include "host/project/pg_connection.h"
#include "host/project/project_schema.h"

namespace tavra::test {

inline constexpr char kNoTestServer[] = "TS_PG_URI is not set (./dev test starts a server)";

// The cluster's base URI ("postgresql://user@host:port"); empty without one.
inline std::string TestServerBase() {
    const char* base = std::getenv("TS_PG_URI");
    return base ? base : "";
}

// Names a database of its own (a project's Create makes it) and drops it at the end.
class TServerDatabase {
public:
    TServerDatabase(std::string base, const std::string& prefix) : base_(std::move(base)) {
        static std::atomic<int> counter{0};
        name_ = prefix + std::to_string(getpid()) + "_" + std::to_string(++counter);
        uri_ = base_ + "/" + name_;
    }
    TServerDatabase(const TServerDatabase&) = delete;
    TServerDatabase& operator=(const TServerDatabase&) = delete;
    ~TServerDatabase() {
        try {
            AdminExec("DROP DATABASE IF EXISTS " + QuoteIdentifier(name_) + " WITH (FORCE)");
            // Roles belong to the cluster and outlive the database.
            roles_.push_back(AdministratorRoleName(name_));
            for (const auto& role : roles_)
                AdminExec("DROP ROLE IF EXISTS " + QuoteIdentifier(role));
        } catch (const std::exception&) {
            // Left for the throwaway cluster to take with it.
        }
    }

    const std::string& Uri() const { return uri_; }
    const std::string& Name() const { return name_; }
    // Runs SQL on the cluster's maintenance database (creating or dropping this one).
    void AdminExec(const std::string& sql) const { TPgConnection(base_ + "/postgres").Exec(sql); }
    // A role of the test's own ("<database>_<suffix>"), dropped with the database.
    std::string MakeRole(const std::string& suffix, const std::string& options = "LOGIN") {
        const std::string role = name_ + "_" + suffix;
        AdminExec("CREATE ROLE " + QuoteIdentifier(role) + " " + options);
        roles_.push_back(role);
        return role;
    }
    // This database's URI for another login role.
    std::string UriAs(const std::string& role) const {
        const auto start = base_.find("://") + 3;
        const auto at = base_.find('@');
        const std::string host = base_.substr(at == std::string::npos ? start : at + 1);
        return base_.substr(0, start) + role + "@" + host + "/" + name_;
    }

private:
    std::string base_, name_, uri_;
    std::vector<std::string> roles_;
};

// A test with a server database of its own at uri_; skipped without the cluster.
class TServerDatabaseTest : public testing::Test {
protected:
    void SetUp() override {
        if (TestServerBase().empty()) GTEST_SKIP() << kNoTestServer;
        database_.emplace(TestServerBase(), "tavra_test_");
        uri_ = database_->Uri();
    }

    std::optional<TServerDatabase> database_;
    std::string uri_;
};

}  // namespace tavra::test
