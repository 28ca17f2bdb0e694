#include <gtest/gtest.h>

#include "tests/support/child.h"
#include "tests/support/test_board.h"

namespace {

TEST(Boot, SwitchfwStartsTheFirmware) {
    testsupport::TempDir dir;
    testsupport::Child c({testsupport::switchfw_path(), "--state", dir.path() + "/state", "--exit-on-reset",
                          "--port-offset", std::to_string(testsupport::free_port_offset())});
    EXPECT_TRUE(c.expect("firmware entry")) << c.output();
}

TEST(Boot, BadOptionsAreRefused) {
    testsupport::Child c({testsupport::switchfw_path(), "--port", "99=eth0"});
    EXPECT_EQ(c.wait_exit(), 2);
    EXPECT_NE(c.output().find("bad --port"), std::string::npos);
}

}  // namespace
