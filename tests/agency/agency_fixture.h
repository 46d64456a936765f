// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "agency/agency_client.h"
#include "keyimage/key_image.h"
#include "private_postgres.h"

namespace corvane::test {

// A database of its own for each test, with the agency record made in it by the superuser.
class AgencyTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        database_ = "t_" + std::to_string(++counter_);
        auto& server = PrivatePostgres::instance();
        ASSERT_TRUE(server.exec("CREATE DATABASE " + database_, "postgres")) << server.error();
        AgencyClient admin(admin_conninfo(), "admin-station");
        ASSERT_TRUE(admin.init()) << admin.lastError();
    }
    std::string admin_conninfo() const { return PrivatePostgres::instance().conninfo(database_); }
    std::string conninfo(const std::string& user, const std::string& password,
                         bool tcp = false) const {
        return PrivatePostgres::instance().conninfo(database_, user, tcp) + " password=" + password;
    }
    // A login role in a group role, made once for the whole server.
    static void ensureUser(const std::string& name, const std::string& inRole) {
        auto& server = PrivatePostgres::instance();
        server.exec("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '" + name +
                    "') THEN CREATE ROLE " + name + " LOGIN PASSWORD 'secret-" + name +
                    "' IN ROLE " + inRole + "; END IF; END $$");
    }
    bool exec(const std::string& sql) { return PrivatePostgres::instance().exec(sql, database_); }

    std::string database_;
    static inline int counter_ = 0;
};

// A global id made from a number, in the form a UUID v4 has.
inline std::string TestUid(long long n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llx", n);
    return text;
}

// An image whose unit data differs by seed, with a valid check value.
KeyImage TestImage(int seed);

}  // namespace corvane::test
