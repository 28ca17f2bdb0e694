// The diagnostic shell of a booted switchfw lists the PCI devices the chip
// layer probed and shows one device's configuration header.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child.h"
#include "tests/support/console_login.h"
#include "tests/support/test_board.h"

namespace {

TEST(DiagShellPci, ListsTheDevicesAndOneHeader) {
    testsupport::TempDir state;
    testsupport::Child c({testsupport::switchfw_path(), "--state", state.path(), "--exit-on-reset", "--port-offset",
                          std::to_string(testsupport::free_port_offset())},
                         true);
    ASSERT_TRUE(testsupport::console_to_shell(c)) << c.output();
    c.send_line("pci");
    // The row is printed after its column titles, so once it has arrived the next check can search
    // the output collected so far without waiting.
    ASSERT_TRUE(c.expect("00  02  00 14e4  4713  020000 00  18002000 00000000 02   03", 20000)) << c.output();
    EXPECT_NE(c.output().find("bus dev fn venID devID class  rev MBAR0    MBAR1    IPIN ILINE"), std::string::npos);
    c.send_line("pci 1");
    // The register at offset 0 holds the device ID in its upper 16 bits and the vendor ID in its
    // lower: 0x4713 and 0x14e4 read as 471314e4.
    ASSERT_TRUE(c.expect("0000: 471314e4  DeviceID=4713  VendorID=14e4", 20000)) << c.output();
    // Max_Lat is the last byte of a standard header, so the dump has run to its end.
    ASSERT_TRUE(c.expect("Max_Lat=", 20000)) << c.output();
    // 32 is the first number past the accepted range 0-31.
    c.send_line("pci 32");
    EXPECT_TRUE(c.expect("usage: pci [DEVICE 0-31]", 20000)) << c.output();
    c.send_line("exit");
    EXPECT_TRUE(c.expect("Resetting...", 20000)) << c.output();
    // With --exit-on-reset the reset ends the process with status 3 instead of booting again.
    EXPECT_EQ(c.wait_exit(20000), 3);
}

}  // namespace
