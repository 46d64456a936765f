// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#ifdef CORVANE_AGENCY_WIDGETS
#include <QApplication>
#endif

#include <gtest/gtest.h>

#include "private_postgres.h"

namespace {

// One server for the whole program: made before the first test, gone after the last.
class ServerEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        auto& server = corvane::test::PrivatePostgres::instance();
        ASSERT_TRUE(server.start()) << server.error();
    }
    void TearDown() override { corvane::test::PrivatePostgres::instance().stop(); }
};

}  // namespace

// The simulator tests run the event loop, so the program has an application object; the
// window tests need widgets.
int main(int argc, char** argv) {
#ifdef CORVANE_AGENCY_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new ServerEnvironment);
    return RUN_ALL_TESTS();
}
