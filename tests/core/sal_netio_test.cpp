// Files of "host:file" names: fetched whole by the TFTP read the network
// services register (here a table of served files), read from a temporary
// copy in the current directory, the copy gone at close; at most five open.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "core/nvram.h"
#include "core/sal.h"
#include "core/sal_appl.h"
#include "core/sal_netio.h"
#include "platform/fileio.h"
#include "tests/support/test_board.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// What the fake server holds, by "a.b.c.d:file"; every fetch is recorded.
std::map<std::string, std::string> g_served;
std::vector<std::string> g_fetches;

int fake_get(const char* file, uint32_t server, uint8_t* buf, int capacity) {
    const auto* b = reinterpret_cast<const uint8_t*>(&server);
    const std::string key = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                            std::to_string(b[3]) + ":" + file;
    // Recorded before the lookup, so a fetch that fails is counted as well.
    g_fetches.push_back(key);
    auto it = g_served.find(key);
    // A file larger than the buffer fails like a missing one, with nothing copied; otherwise the
    // result is the number of bytes.
    if (it == g_served.end() || int(it->second.size()) > capacity) return -1;
    std::memcpy(buf, it->second.data(), it->second.size());
    return int(it->second.size());
}

bool exists(const char* path) {
    struct stat st;
    return fio_stat(path, &st) == 0;
}

std::string read_all(FILE* f) {
    std::string s;
    char buf[64];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

class SalNetio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(nvram_init(), 0);
        sal_thread_main_set(sal_thread_self());
        CaptureStdout();
        ASSERT_EQ(sal_appl_init(), 0);
        GetCapturedStdout();
        // The table and the record are globals that outlive the fixture, so each test sets them
        // anew. The "." entry serves names with an empty file part.
        g_served = {{"10.0.0.1:cfg/config.bcm", "os=ecos\n"}, {"10.0.0.1:.", "dot"}, {"192.168.1.9:x", "x"}};
        g_fetches.clear();
        sal_netio_get_set(fake_get);
    }
    // The registered function would otherwise stay in place for later tests of the same process.
    void TearDown() override { sal_netio_get_set(nullptr); }
    testsupport::TestBoard tb_;
};

TEST_F(SalNetio, AFetchedFileIsReadFromItsCopyWhichGoesAtClose) {
    FILE* f = sal_fopen("10.0.0.1:cfg/config.bcm", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(exists("/config.bcm.temp")) << "the copy is named after the last path element";
    EXPECT_EQ(read_all(f), "os=ecos\n");
    // The file must be closed with the layer's own call, since this is where the temporary copy is
    // removed.
    EXPECT_EQ(sal_fclose(f), 0);
    EXPECT_FALSE(exists("/config.bcm.temp"));

    int fd = sal_open("user%secret@192.168.1.9:x", O_RDONLY);
    ASSERT_GE(fd, 0);
    char c = 0;
    EXPECT_EQ(fio_read(fd, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(sal_close(fd), 0);
    EXPECT_FALSE(exists("/x.temp"));

    fd = sal_open("10.0.0.1:", O_RDONLY);
    EXPECT_GE(fd, 0) << "an empty file part means \".\"";
    EXPECT_EQ(sal_close(fd), 0);
    EXPECT_EQ(g_fetches, (std::vector<std::string>{"10.0.0.1:cfg/config.bcm", "192.168.1.9:x", "10.0.0.1:."}));
}

TEST_F(SalNetio, BadNamesAndFailedFetchesOpenNothing) {
    struct bad {
        const char* name;
        const char* mode;
        const char* printed;
    };
    // The printed text tells which check stopped a name: no host, a host that is not four numbers
    // of at most 255, or a mode that could write. "r+" is refused like "w", although it also
    // reads.
    const bad cases[] = {
        {":file", "r", "netio: Insufficient filename (user[%pass]@host:file)\n"},
        {"user@:file", "r", "netio: Insufficient filename (user[%pass]@host:file)\n"},
        {"server:file", "r", "invliad IP : server\n"},
        {"10.0.0.256:file", "r", "invliad IP : 10.0.0.256\n"},
        {"10.0.0:file", "r", "invliad IP : 10.0.0\n"},
        {"10.0.0.1:missing", "r", ""},
        {"10.0.0.1:cfg/config.bcm", "w", "netio: cannot write files on TFTP connections\n"},
        {"10.0.0.1:cfg/config.bcm", "r+", "netio: cannot write files on TFTP connections\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode);
        CaptureStdout();
        EXPECT_EQ(sal_fopen(c.name, c.mode), nullptr);
        EXPECT_EQ(GetCapturedStdout(), c.printed);
    }
    EXPECT_EQ(g_fetches, std::vector<std::string>{"10.0.0.1:missing"}) << "only a well-formed read name is fetched";
    // A failed fetch must not leave a copy behind.
    EXPECT_FALSE(exists("/missing.temp"));

    CaptureStdout();
    // Called directly, because sal_fopen treats a name without a colon, such as /local.txt, as a
    // local file.
    EXPECT_EQ(sal_netio_open(nullptr, O_RDONLY), -1);
    EXPECT_EQ(sal_netio_open("no-colon", O_RDONLY), -1);
    EXPECT_EQ(GetCapturedStdout(), "netio: Null filename\nnetio: Filename syntax error (host:file)\n");

    // Without the TFTP read registered nothing opens.
    sal_netio_get_set(nullptr);
    // This name opened in the first test, so only the missing read function can make it fail here.
    EXPECT_EQ(sal_fopen("10.0.0.1:cfg/config.bcm", "r"), nullptr);
}

TEST_F(SalNetio, FiveOpenAtMost) {
    int fds[MAX_NETIO_OPEN];
    for (int& fd : fds) {
        // The same name each time: every open takes an entry and makes a fetch of its own, even
        // for a file that is already open.
        fd = sal_open("10.0.0.1:.", O_RDONLY);
        ASSERT_GE(fd, 0);
    }
    // Cleared first, so that EMFILE can only come from the refused open.
    errno = 0;
    EXPECT_EQ(sal_open("192.168.1.9:x", O_RDONLY), -1);
    EXPECT_EQ(errno, EMFILE);
    EXPECT_EQ(g_fetches.size(), size_t(MAX_NETIO_OPEN)) << "a sixth is refused before its fetch";
    ASSERT_EQ(sal_close(fds[0]), 0);
    // The new descriptor replaces the closed one in fds[0], so the last loop closes five open
    // files and none twice.
    fds[0] = sal_open("192.168.1.9:x", O_RDONLY);
    EXPECT_GE(fds[0], 0) << "a closed entry is free again";
    for (int fd : fds) EXPECT_EQ(sal_close(fd), 0);
}

TEST_F(SalNetio, OnlyReadingIsOfferedAndFlashNamesStayLocal) {
    // One capture spans all six calls, so the messages must also come in the order of the calls.
    CaptureStdout();
    EXPECT_EQ(sal_ls("10.0.0.1:cfg", ""), -1);
    EXPECT_EQ(sal_remove("10.0.0.1:x"), -1);
    EXPECT_EQ(sal_rename("10.0.0.1:x", "y"), -1);
    EXPECT_EQ(sal_mkdir("10.0.0.1:d"), -1);
    EXPECT_EQ(sal_rmdir("10.0.0.1:d"), -1);
    EXPECT_EQ(sal_opendir("10.0.0.1:d"), nullptr);
    EXPECT_EQ(GetCapturedStdout(),
              "netio_ls: cannot list files on TFTP connections\n"
              "netio_remove: cannot remove files on TFTP connections\n"
              "netio_rename: cannot rename files on TFTP connections\n"
              "netio_mkdir: cannot make directories on TFTP connections\n"
              "netio_rmdir: cannot remove directories on TFTP connections\n"
              "netio_opendir: cannot open directories on TFTP connections\n");
    EXPECT_TRUE(g_fetches.empty());

    // "flash:" has a colon too but names the local device, not a host, so nothing is fetched. The
    // file written as flash:local.txt is read back as /local.txt, which shows that both names mean
    // the same file.
    FILE* f = sal_fopen("flash:local.txt", "w");
    ASSERT_NE(f, nullptr) << "the flash device's names are files of the store";
    std::fputs("here", f);
    EXPECT_EQ(sal_fclose(f), 0);
    f = sal_fopen("/local.txt", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "here");
    EXPECT_EQ(sal_fclose(f), 0);
    EXPECT_EQ(sal_remove("flash:local.txt"), 0);
    EXPECT_TRUE(g_fetches.empty());
}

}  // namespace
