// The firmware and configuration pages of a booted switchfw, from outside
// with curl (and tftpd-hpa on a peer host): uploads refused before the
// flash changes, an image written header sector last and started after
// "restart.cgi", the stored image as a download and by TFTP, and the
// configuration text downloaded, restored (saved only when every line
// succeeded), copied by TFTP, and the factory defaults; one upgrade at a
// time from any interface (with a TFTP server of the test's own that
// serves at the board's pace), and no backup that mixes two images.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/console_helpers.h"
#include "tests/cli/remote_board.h"
#include "tests/netservices/peer_net.h"
#include "tests/support/console_login.h"
#include "tests/support/fw_image.h"
#include "tests/support/regex.h"
#include "tests/system/web_board.h"

namespace {

using clitest::command;
using clitest::read_file;
using testsupport::Child;
using testsupport::firmware_image;
using webtest::contains;

constexpr const char* kGlobal = "Switch# ";
constexpr const char* kConfig = "Switch(Config)# ";
using testsupport::kImageOffset;
using testsupport::kNvram;
using testsupport::kSector;
// Bound of a wait whose every try is a request (each takes some time).
constexpr int kCurlTries = 3000;
constexpr const char* kInvalidImage = "Invalid firmware image! Please double check!";
constexpr const char* kBusy = "An upgrade has been already started (by someone else)!";

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that do not compress, so an image keeps about their size.
std::string noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) c = char(rng() & 0xff);
    return out;
}

// One board with its console in the command line's global mode and a web
// session.
class Board {
public:
    bool boot(const std::string& state, const std::vector<std::string>& extra = {}) {
        stop();
        off_ = testsupport::free_port_offset();
        std::vector<std::string> argv = {testsupport::switchfw_path(), "--state", state, "--exit-on-reset",
                                         "--port-offset", std::to_string(off_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        child_ = std::make_unique<Child>(argv, true);
        return testsupport::console_enable(*child_) && login();
    }
    // A new web session with the test password (it ends the one before).
    bool login() {
        cookie_ = webtest::login_cookie(base());
        return !cookie_.empty();
    }
    void stop() { child_.reset(); }
    Child& console() { return *child_; }
    int port(int p) const { return off_ + p; }
    const std::string& cookie() const { return cookie_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(off_ + 80); }
    std::string snmp_agent() const { return "udp:127.0.0.1:" + std::to_string(off_ + 161); }
    std::string curl(const std::string& args) const {
        return webtest::run("curl -s --max-time 300 -b 'Switch=" + cookie_ + "' " + args + " 2>/dev/null");
    }
    std::string get(const std::string& path) const { return curl("'" + base() + path + "'"); }
    std::string post(const std::string& path, const std::string& form) const {
        return curl("--data-raw '" + form + "' '" + base() + path + "'");
    }
    std::string upload(const std::string& path, const std::string& field, const std::string& file) const {
        return curl("-F '" + field + "=@" + file + "' '" + base() + path + "'");
    }
    // The answer's header lines, the body into `file`.
    std::string download(const std::string& path, const std::string& file) const {
        return curl("-D - -o '" + file + "' '" + base() + path + "'");
    }
    // The curl command of a post.
    std::vector<std::string> post_argv(const std::string& path, const std::string& form) const {
        std::string curl = webtest::run("command -v curl");
        while (!curl.empty() && curl.back() == '\n') curl.pop_back();
        return {curl, "-s", "--max-time", "300", "-b", "Switch=" + cookie_, "--data-raw", form, base() + path};
    }
    // The curl command of an upload limited to `rate` bytes a second.
    std::vector<std::string> slow_upload(const std::string& file, const std::string& rate) const {
        std::string curl = webtest::run("command -v curl");
        while (!curl.empty() && curl.back() == '\n') curl.pop_back();
        return {curl, "-s", "--limit-rate", rate, "-b", "Switch=" + cookie_, "-F", "firmware=@" + file,
                base() + "/fupgrade.cgi"};
    }
    // The curl command of an upload of `file` as `field`, for a child.
    std::vector<std::string> upload_argv(const std::string& path, const std::string& field,
                                         const std::string& file) const {
        std::string curl = webtest::run("command -v curl");
        while (!curl.empty() && curl.back() == '\n') curl.pop_back();
        return {curl, "-s", "--max-time", "300", "-b", "Switch=" + cookie_, "-F", field + "=@" + file, base() + path};
    }
    // The upload state the progress page reports: "written total".
    std::string progress() const {
        const std::string page = get("/upgstatus.htm");
        std::smatch m;
        if (!std::regex_search(page, m, std::regex("var written = (-?[0-9]+), total = ([0-9]+);"))) return "?";
        return m[1].str() + " " + m[2].str();
    }
    // Lines of the settings' log (the log page's file) that hold `text`.
    int logged(const std::string& text) const {
        const std::string csv = post("/events.csv", "cat=39&mask=0xffffffff&target=0");
        int n = 0;
        for (size_t at = csv.find(text); at != std::string::npos; at = csv.find(text, at + text.size())) ++n;
        return n;
    }
    std::string status_cell(const std::string& page, const std::string& id) const {
        std::smatch m;
        if (!std::regex_search(page, m, std::regex("<td id=\"" + id + "\">([^<]*)</td>"))) return "?";
        return m[1].str();
    }
    // The configuration status page's notes (a restore's, or why a copy failed).
    std::string notes(const std::string& page) const {
        std::smatch m;
        if (!std::regex_search(page, m, std::regex("<pre id=\"notes\">([^<]*)</pre>"))) return "?";
        return m[1].str();
    }
    // A TFTP transfer runs on the board's transfer thread; its status page
    // (`path`) once it has ended.
    std::string settled(const std::string& path) const {
        std::string page;
        testsupport::eventually(
            [&] {
                page = get(path);
                const std::string status = status_cell(page, "status");
                return status != "In progress" && status != "?";
            },
            kCurlTries);
        return page;
    }
    // Uploads a text to restore.cgi and waits for the restore's end: its
    // page with the outcome (a refusal before it runs answers at once).
    std::string restore(const std::string& file) const {
        const std::string page = upload("/restore.cgi", "config", file);
        if (status_cell(page, "status") == "?") return page;
        return settled("/restore.htm");
    }
    // Posts the factory defaults' form and waits for their outcome.
    std::string factory(const std::string& form) const {
        const std::string page = post("/restored.cgi", form);
        if (status_cell(page, "status") == "?") return page;
        return settled("/restore.htm");
    }
    // Posts a TFTP form and waits for the transfer's end: its status page.
    std::string transfer(const std::string& path, const std::string& form) const {
        const std::string page = post(path, form);
        const bool config = path == "/tftpbackup.cgi" || path == "/tftprestore.cgi";
        // A refusal answers at once, with no status.
        if (status_cell(page, "status") == "?") return page;
        return settled(config ? "/admin_copystatus.htm" : "/copystatus.htm");
    }

private:
    std::unique_ptr<Child> child_;
    int off_ = 0;
    std::string cookie_;
};

class WebFwCfg : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = dir_.path() + "/state";
        ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    }
    std::string flash_images() {
        const std::string f = read_file(state_ + "/flash.bin");
        return f.size() >= kNvram ? f.substr(kImageOffset, kNvram - kImageOffset) : f;
    }
    std::string file(const std::string& name) const { return dir_.path() + "/" + name; }

    testsupport::TempDir dir_;
    std::string state_;
    Board board_;
};

TEST_F(WebFwCfg, RefusedUploadsLeaveTheFlashAndAGoodImageIsWrittenAndStarted) {
    // The image: the one the build made of this very switchfw.
    const std::string good = read_file(testsupport::switchfw_path() + ".img");
    ASSERT_GT(good.size(), size_t(kSector)) << testsupport::switchfw_path() << ".img";
    ASSERT_LT(good.size(), size_t(kNvram - kImageOffset));
    write_file(file("good.img"), good);
    std::string damaged = good;
    damaged[damaged.size() - 6] ^= 0x55;  // the trailer's CRC-32
    write_file(file("trailer.img"), damaged);
    write_file(file("short.img"), good.substr(0, kSector - 1));
    write_file(file("tag.img"), firmware_image(noise(2 * kSector, 1), "Dorvix-k7x"));
    write_file(file("small.img"), firmware_image(noise(3 * kSector, 2)));

    // No image yet: the download fails as one, with the page saying why.
    const std::string none = board_.download("/firmware.bin", file("none.bin"));
    EXPECT_TRUE(contains(none, "HTTP/1.0 404 Not Found\r\n")) << none;
    EXPECT_FALSE(contains(none, "Content-Disposition")) << none;
    EXPECT_TRUE(contains(read_file(file("none.bin")), "Cannot find firmware starting address in flash!"));
    const std::string blank = flash_images();
    for (const char* f : {"short.img", "tag.img", "trailer.img"}) {
        const std::string page = board_.upload("/fupgrade.cgi", "firmware", file(f));
        EXPECT_TRUE(contains(page, kInvalidImage)) << f << "\n" << page;
        EXPECT_TRUE(flash_images() == blank) << f;
    }
    EXPECT_EQ(board_.progress(), "0 0");

    // An upload that runs while a second one starts: the second is refused;
    // the first, cut off, leaves the flash unchanged and frees the upgrade.
    {
        Child slow(board_.slow_upload(file("good.img"), "200k"));
        ASSERT_TRUE(testsupport::eventually([&] { return board_.progress() != "0 0"; }, kCurlTries)) << board_.progress();
        // One read: the written count moves between two.
        const std::string now = board_.progress();
        EXPECT_EQ(now.substr(now.find(' ') + 1), std::to_string(good.size())) << now;
        EXPECT_TRUE(contains(board_.get("/fupgrade.htm"), kBusy));
        const std::string page = board_.upload("/fupgrade.cgi", "firmware", file("small.img"));
        EXPECT_TRUE(contains(page, kBusy)) << page;
        slow.kill_now();
    }
    ASSERT_TRUE(testsupport::eventually([&] { return board_.progress() == "0 0"; }, kCurlTries)) << board_.progress();
    EXPECT_TRUE(flash_images() == blank);
    EXPECT_FALSE(contains(board_.get("/fupgrade.htm"), kBusy));

    // The good image: every sector after the header's, then the header's.
    const std::string page = board_.upload("/fupgrade.cgi", "firmware", file("good.img"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_EQ(board_.status_cell(page, "bytes"), std::to_string(good.size()));
    std::string lines;
    const uint32_t sectors = uint32_t((good.size() + kSector - 1) / kSector);
    auto line = [&](uint32_t i) {
        const uint32_t len = std::min<uint32_t>(kSector, uint32_t(good.size()) - i * kSector);
        return "* Firmware write: sector=" + std::to_string(kImageOffset / kSector + i) + " (image offset " +
               std::to_string(i * kSector) + ") with len=" + std::to_string(len) + "\n";
    };
    for (uint32_t i = 1; i < sectors; ++i) lines += line(i);
    lines += line(0);
    EXPECT_TRUE(board_.console().expect(lines, 60000)) << board_.console().output();
    EXPECT_TRUE(flash_images().substr(0, good.size()) == good);
    // The download gives the stored image byte for byte.
    const std::string head = board_.download("/firmware.bin", file("back.img"));
    EXPECT_TRUE(contains(head, "HTTP/1.0 200 OK\r\n")) << head;
    EXPECT_TRUE(contains(head, "Content-Disposition: attachment; filename=\"firmware.bin\"")) << head;
    EXPECT_TRUE(contains(head, "Content-Length: " + std::to_string(good.size()) + "\r\n")) << head;
    EXPECT_TRUE(read_file(file("back.img")) == good);

    // Only "confirm=yes" as the first pair restarts; the board answers on.
    for (const char* q : {"confirm=no", "other=yes&confirm=yes", "confirm=YES"}) board_.get(std::string("/restart.cgi?") + q);
    EXPECT_TRUE(contains(board_.get("/copystatus.htm"), "Finished"));
    board_.get("/restart.cgi?confirm=yes");
    ASSERT_TRUE(board_.console().expect("Resetting...", 60000)) << board_.console().output();
    ASSERT_EQ(board_.console().wait_exit(60000), 3);
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    EXPECT_TRUE(contains(board_.console().output(), "Boot loader: starting the firmware image at flash offset 0x80000"))
        << board_.console().output();
    // The unpacked image runs under the board's name, as ps and ss show it.
    EXPECT_EQ(read_file("/proc/" + std::to_string(board_.console().pid()) + "/comm"), "switchfw\n");
    // The image started serves itself back.
    board_.download("/firmware.bin", file("again.img"));
    EXPECT_TRUE(read_file(file("again.img")) == good);
}

TEST_F(WebFwCfg, AnImageOfWholeSectorsWritesExactlyThoseSectors) {
    // Stored deflate blocks: the image grows with its payload byte for byte.
    std::string image;
    for (size_t n = 2 * kSector - 256; n < 2 * kSector; ++n) {
        image = firmware_image(noise(n, 4));
        if (image.size() >= 2 * kSector) break;
    }
    ASSERT_EQ(image.size(), 2 * kSector);
    write_file(file("two.img"), image);
    const std::string page = board_.upload("/fupgrade.cgi", "firmware", file("two.img"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    // The second sector, then the header's: nothing between them, nothing after.
    EXPECT_TRUE(board_.console().expect("* Firmware write: sector=9 (image offset 65536) with len=65536\n"
                                        "* Firmware write: sector=8 (image offset 0) with len=65536\n",
                                        60000))
        << board_.console().output();
    EXPECT_TRUE(flash_images().substr(0, image.size()) == image);
    EXPECT_EQ(flash_images().substr(image.size(), kSector), std::string(kSector, '\xff'));
}

TEST_F(WebFwCfg, AnUpgradeCutOffLeavesNoImageAndTheBootLoaderAndThePageSaySo) {
    // What an upgrade killed half-way leaves over an installed image: its
    // header sector erased (the writer's first step), or only the header
    // sector written.
    const std::string image = firmware_image(noise(3 * kSector, 5));
    const std::string blank(kSector, '\xff');
    const struct {
        const char* what;
        std::string slot;
    } cases[] = {
        {"header sector erased", blank + image.substr(kSector)},
        {"only the header sector", image.substr(0, kSector) + blank + blank},
    };
    for (const auto& c : cases) {
        board_.stop();
        std::string flash = read_file(state_ + "/flash.bin");
        flash.replace(kImageOffset, c.slot.size(), c.slot);
        write_file(state_ + "/flash.bin", flash);
        ASSERT_TRUE(board_.boot(state_)) << c.what << "\n" << board_.console().output();
        const std::string& out = board_.console().output();
        const size_t line = out.find("Boot loader: no valid firmware image in flash");
        ASSERT_NE(line, std::string::npos) << c.what << "\n" << out;
        EXPECT_TRUE(contains(out.substr(line, out.find('\n', line) - line), "; starting the built-in firmware"))
            << c.what << "\n" << out;
        const std::string page = board_.get("/firmware.bin");
        EXPECT_TRUE(contains(page, "Cannot find firmware starting address in flash! No valid firmware image in "
                                   "flash; the board starts its built-in firmware."))
            << c.what << "\n" << page;
    }
}

// The text a configuration holds, set through a restore and read back.
const std::string kRichText = read_file(std::string(CLI_GOLDEN_DIR) + "/backup_lag_lldp.cfg");

TEST_F(WebFwCfg, TheConfigurationTextRestoresEverySettingAndIsSavedOnlyWhenEveryLineSucceeds) {
    const std::string factory = board_.get("/switch.cfg");
    ASSERT_EQ(factory, "!\nssh enable\n!\n");
    // Refused uploads: empty, and one byte over the largest text.
    write_file(file("empty.cfg"), "");
    write_file(file("big.cfg"), std::string(1048577, '!'));
    for (const char* f : {"empty.cfg", "big.cfg"})
        EXPECT_TRUE(contains(board_.restore(file(f)), "Invalid format or version not matched!"))
            << f;

    write_file(file("rich.cfg"), kRichText);
    EXPECT_TRUE(contains(board_.restore(file("rich.cfg")), "Restoring Configuration"));
    ASSERT_TRUE(testsupport::eventually([&] { return board_.get("/switch.cfg") == kRichText; }, kCurlTries))
        << board_.get("/switch.cfg");
    // The restore keeps the login password, which the text does not carry.
    EXPECT_TRUE(board_.login());
    const std::string head = board_.download("/switch.cfg", file("switch.cfg"));
    EXPECT_TRUE(contains(head, "Content-Disposition: attachment; filename=\"switch.cfg\"")) << head;
    EXPECT_TRUE(contains(head, "Content-Length: " + std::to_string(kRichText.size()) + "\r\n")) << head;

    // Factory defaults, then the downloaded text brings every setting back.
    EXPECT_TRUE(contains(board_.factory("val=3"), "Restoring Configuration"));
    ASSERT_TRUE(testsupport::eventually([&] { return board_.get("/switch.cfg") == factory; }, kCurlTries));
    board_.restore(file("switch.cfg"));
    ASSERT_TRUE(testsupport::eventually([&] { return board_.get("/switch.cfg") == kRichText; }, kCurlTries));


    // A text with a failing line, and a file that is no text: nothing is
    // saved, and the saved settings are back in use at once.
    write_file(file("failing.cfg"), "!\nbridge aging-time 55\n!\nno such command\n!\n");
    write_file(file("binary.cfg"), std::string("\x1f\x8b\x08\x00\n\x03\x00", 7));
    const std::pair<const char*, const char*> refused[] = {
        {"failing.cfg", "Restore settings: a line was refused"},
        {"binary.cfg", "Restore settings: not a configuration text, nothing changed"}};
    for (const auto& [name, line] : refused) {
        const int before = board_.logged(line);
        board_.restore(file(name));
        ASSERT_TRUE(testsupport::eventually([&] { return board_.logged(line) > before; }, kCurlTries)) << name;
        EXPECT_EQ(board_.get("/switch.cfg"), kRichText) << name;
    }
    board_.console().send_line("reload");
    ASSERT_EQ(board_.console().wait_exit(60000), 3) << board_.console().output();
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    EXPECT_EQ(board_.get("/switch.cfg"), kRichText);
}

// A restore runs on a console with no keyboard: a line that would ask for
// input refuses the text at once (the console's input stays the
// console's), the lines that only warn are listed in the answer, a text
// whose lines print a lot answers at once whoever reads the console, and
// the management interface comes back with the rest of a refused text.
TEST_F(WebFwCfg, ARestoreNeverReadsTheKeyboardListsItsWarningsAndRefusesWhole) {
    // Changes not saved: a refused restore leaves them as they ran.
    Child& c = board_.console();
    command(c, "configuration", kConfig);
    for (const char* line : {"vlan add number 51", "snmp group add g1 version 2 access rw",
                             "network parms 10.9.9.10 255.255.255.0 10.9.9.1"})
        EXPECT_EQ(command(c, line, kConfig), "") << line;
    command(c, "exit", kGlobal);
    const std::string before = board_.get("/switch.cfg");
    ASSERT_TRUE(contains(before, "\nvlan add number 51\n")) << before;
    struct Refused {
        const char* name;
        std::string text;
        std::string said;
    };
    const Refused refused[] = {
        {"prompt.cfg", "!\nnetwork sysinfo sysname asked\n!\nuser password\n!\n",
         "Restore refused at line 4 &quot;user password&quot; (it asks for input); the settings are unchanged."},
        {"address.cfg", "!\nnetwork parms 192.168.1.253 255.255.255.0 192.168.1.1\nno such command\n!\n",
         "Restore refused at line 3 &quot;no such command&quot; (code 14)"},
        {"dhcp.cfg", "!\nnetwork protocol dhcp\nno such command\n!\n",
         "Restore refused at line 3 &quot;no such command&quot; (code 14)"},
        {"vlan.cfg", "!\nvlan add number 5\nnetwork mgmt-vlan 5\nno such command\n!\n",
         "Restore refused at line 4 &quot;no such command&quot; (code 14); the settings are unchanged."},
        // An exit that leaves the configuration mode with lines after it.
        {"leaves.cfg", "interface 5\n speed 10hd\n exit\n exit\nbridge aging-time 55\n",
         "Restore refused at line 4 &quot;exit&quot; (it leaves the configuration mode)"},
        // An interface line not indented under its block is a configuration line.
        {"flat.cfg", "interface 5\nspeed 10hd\n", "Restore refused at line 2 &quot;speed 10hd&quot;"},
        {"cr.cfg", "bridge aging-time 55\r\rno such command\r", "Restore refused at line 3 &quot;no such command&quot;"},
    };
    for (const Refused& r : refused) {
        write_file(file(r.name), r.text);
        const std::string page = board_.restore(file(r.name));
        EXPECT_TRUE(contains(page, r.said)) << r.name << "\n" << page;
        EXPECT_EQ(board_.get("/switch.cfg"), before) << r.name;
    }
    EXPECT_FALSE(contains(board_.console().output(), "Old Password: ")) << board_.console().output();
    // The next line typed on the console is a command, not a password.
    EXPECT_EQ(command(board_.console(), "show switch age-time", kGlobal), "switch aging-time is 300 seconds\n");

    // 800 VLANs (beyond the 256 the switch holds) and lines that name what
    // does not exist: each only warns, the text is kept, and the answer
    // lists them while nobody reads the console.
    std::string text = "!\nsnmp community add c1 group nosuch mgmt-ip 10.0.0.1\n!\nvlan port ports pvid 999 3\n!\n";
    for (int v = 2; v < 802; ++v) text += "vlan add number " + std::to_string(v) + "\n";
    write_file(file("warned.cfg"), text + "!\n");
    const std::string page = board_.restore(file("warned.cfg"));
    for (const std::string line :
         {"547 line(s) ran with a warning",
          "line 2 &quot;snmp community add c1 group nosuch mgmt-ip 10.0.0.1&quot;: Warning : Group name not exist",
          "line 4 &quot;vlan port ports pvid 999 3&quot;: Warning : Inexistent VLAN 999 !",
          "line 261 &quot;vlan add number 257&quot;: Warning : Number of VLAN exceeds 256", "(and 527 more)"})
        EXPECT_TRUE(contains(page, line)) << line << "\n" << page;
    EXPECT_TRUE(contains(page, "Restoring Configuration")) << page;
    EXPECT_TRUE(contains(board_.get("/switch.cfg"), "\nvlan add number 256\n"));

    // A kept text that moves the management address and VLAN answers
    // first; they follow, and a second restore right after it starts from
    // the move instead of undoing it, also after a restart.
    const std::string vlan5 = "!\nvlan add number 5\n!\nnetwork mgmt-vlan 5\n!\n";
    write_file(file("moves.cfg"), vlan5 + "network parms 192.168.1.253 255.255.255.0 192.168.1.1\n!\n");
    write_file(file("second.cfg"), vlan5 + "bridge aging-time 55\n!\n");
    EXPECT_TRUE(contains(board_.restore(file("moves.cfg")), "Restoring Configuration"));
    EXPECT_TRUE(contains(board_.restore(file("second.cfg")), "Restoring Configuration"));
    const auto moved = [&] {
        const std::string text = board_.get("/switch.cfg");
        return contains(text, "\nnetwork parms 192.168.1.253 255.255.255.0 192.168.1.1\n") &&
               contains(text, "\nnetwork mgmt-vlan 5\n") && contains(text, "\nbridge aging-time 55\n");
    };
    EXPECT_TRUE(testsupport::eventually(moved, kCurlTries)) << board_.get("/switch.cfg");
    EXPECT_TRUE(contains(command(c, "show network", kGlobal), "Management VLAN: 5")) << c.output();
    c.send_line("reload");
    ASSERT_EQ(c.wait_exit(60000), 3) << c.output();
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    EXPECT_TRUE(moved()) << board_.get("/switch.cfg");
}

TEST_F(WebFwCfg, TextsWithBlanksQuotesOrAnyByteSurviveABackupAndRestore) {
    // The system page's names: blanks, quotes, a backslash, 200 characters,
    // bytes outside ASCII; an RMON event's texts, quoted on the console;
    // names with blanks of other pages.
    command(board_.console(), "configuration", kConfig);
    const std::string event = "rmon event index 5 desc \"link down, uplink\" event_type 2 community public owner \"ops team\"";
    EXPECT_EQ(command(board_.console(), event, kConfig), "");
    command(board_.console(), "exit", kGlobal);
    std::string location;
    while (location.size() < 200) location += "rack 7 row 3 ";
    location.resize(200);
    const std::string form = "sysname=core%20sw%20%22A%22%20%5C%201&syslocation=" +
                             std::regex_replace(location, std::regex(" "), "%20") + "&syscontact=ops%01team%E9";
    board_.post("/sys_set.cgi", form);
    // Names from other pages: a trap station's community, a log server, a
    // static multicast group, an SNMP group and user.
    board_.post("/snmp_trap_new.cgi", "snmp_trap_ip=10.0.0.9&snmp_trap_cstring=pub%20lic%20%22one%22&snmp_trap_boot=en");
    board_.post("/logger_add.cgi", "name=lab%20log&ip=10.0.0.7&port=514&fac=17");
    board_.post("/mcastadd.cgi", "mcname=tv%20one&vlan=1&macaddr=01:00:5E:01:02:03&portlist=1,2");
    board_.post("/snmp_group_new.cgi", "snmp_group_name=ops%20team&snmp_ver=1&read_state=en&write_state=en");
    board_.post("/snmp_user_new.cgi", "snmp_user_name=jo%20smith&snmp_group_name=0&snmp_ver=1");
    board_.post("/mstpset.cgi", "mstpen=1&RNAME=lab%20region&RLEVEL=0&mage=20&fdelay=15&mhop=7");
    const std::string text = board_.get("/switch.cfg");
    EXPECT_TRUE(contains(text, "\nnetwork sysinfo sysname \"core sw \\\"A\\\" \\\\ 1\"\n")) << text;
    EXPECT_TRUE(contains(text, "\nnetwork sysinfo syslocate \"" + location + "\"\n")) << text;
    EXPECT_TRUE(contains(text, "\nnetwork sysinfo syscontact \"ops\\x01team\\xe9\"\n")) << text;
    EXPECT_TRUE(contains(text, "\n" + event + "\n")) << text;
    EXPECT_TRUE(contains(text, " 10.0.0.9 community \"pub lic \\\"one\\\"\" ")) << text;
    EXPECT_TRUE(contains(text, " name \"lab log\" ")) << text;
    EXPECT_TRUE(contains(text, " name \"tv one\" ")) << text;
    EXPECT_TRUE(contains(text, "\nspanning-tree configuration name \"lab region\"\n")) << text;
    for (const char* part : {"\nsnmp group add \"ops team\" ", "\nsnmp user add \"jo smith\" group \"ops team\" "})
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
    EXPECT_FALSE(contains(text, "ERROR")) << text;

    write_file(file("names.cfg"), text);
    board_.post("/sys_set.cgi", "sysname=a&syslocation=b&syscontact=c");
    ASSERT_NE(board_.get("/switch.cfg"), text);
    const std::string done = "Restore settings: every line ran, the settings are saved";
    const int before = board_.logged(done);
    board_.restore(file("names.cfg"));
    ASSERT_TRUE(testsupport::eventually([&] { return board_.logged(done) > before; }, kCurlTries));
    EXPECT_EQ(board_.get("/switch.cfg"), text);
}

TEST_F(WebFwCfg, SnmpNamesAndKeysWithBlanksOrQuotesWorkInTheAgentAndSurviveABackupAndRestore) {
    if (std::system("command -v snmpget >/dev/null") != 0) GTEST_SKIP() << "snmpget (snmp) is not installed";
    // As a user types them: a key with blanks to the end of the line,
    // names and a key quoted, with quotes and a backslash inside, and a
    // group name of the full 34 characters.
    const std::string group34 = "ops team on the second floor, west";
    const std::vector<std::string> lines = {
        "snmp group add \"ops team\" version 3 v3-auth yes access ro",
        "snmp user add usha group \"ops team\" version 3 md5 key Another-Pass-2 with blanks",
        "snmp user add \"jo \\\"q\\\" smith\" group \"ops team\" version 3 md5 key \"say \\\"hi\\\" \\\\ bye\"",
        "snmp group add \"v2 group\" version 2 access ro",
        "snmp user add \"v2 user\" group \"v2 group\" version 2",
        "snmp community add \"pub lic\" group \"v2 group\" mgmt-ip 127.0.0.1",
        "snmp group add \"" + group34 + "\" version 3 v3-auth yes access ro",
        "snmp user add lg group \"" + group34 + "\" version 3 md5 key abcdefghij0123456789ABCDEFGHIJ-._~",
    };
    // Each manager's request (shell-quoted), as the snmp tools take it.
    const std::string get = "snmpget -On -m '' -t 2 -r 1 ";
    const std::string tail = " " + board_.snmp_agent() + " 1.3.6.1.2.1.1.1.0";
    const std::vector<std::string> managers = {
        get + "-v3 -l authNoPriv -a MD5 -u usha -A 'Another-Pass-2 with blanks'" + tail,
        get + "-v3 -l authNoPriv -a MD5 -u 'jo \"q\" smith' -A 'say \"hi\" \\ bye'" + tail,
        get + "-v2c -c 'pub lic'" + tail,
        get + "-v3 -l authNoPriv -a MD5 -u lg -A 'abcdefghij0123456789ABCDEFGHIJ-._~'" + tail,
    };
    auto answered = [&](const std::string& m) { return contains(webtest::run(m + " 2>&1"), "STRING: "); };
    auto all_answer = [&] {
        for (const std::string& m : managers)
            EXPECT_TRUE(testsupport::eventually([&] { return answered(m); }, 20000)) << m;
    };

    command(board_.console(), "configuration", kConfig);
    for (const std::string& line : lines) EXPECT_EQ(command(board_.console(), line, kConfig), "") << line;
    // A user name the agent cannot serve is refused, with why.
    EXPECT_EQ(command(board_.console(), "snmp user add " + std::string(33, 'u') + " group \"ops team\" version 3 none",
                      kConfig),
              "Warning : User name is longer than 32 characters, the most the SNMP agent takes.\n");
    command(board_.console(), "exit", kGlobal);
    all_answer();
    EXPECT_FALSE(contains(board_.console().output(), "not pushed")) << board_.console().output();
    const std::string shown = command(board_.console(), "show running-config", kGlobal);
    EXPECT_FALSE(contains(shown, "ERROR")) << shown;
    const std::string text = board_.get("/switch.cfg");
    EXPECT_FALSE(contains(text, "ERROR")) << text;
    EXPECT_TRUE(contains(text, "\nsnmp user add usha group \"ops team\" version 3 md5 key \"Another-Pass-2 with blanks\"\n"))
        << text;
    for (const std::string& line : {lines[0], lines[2], lines[3], lines[4], lines[5], lines[6], lines[7]})
        EXPECT_TRUE(contains(text, "\n" + line + "\n")) << line << "\n" << text;

    // Gone from the agent with their groups, back from the backup.
    write_file(file("snmp.cfg"), text);
    command(board_.console(), "configuration", kConfig);
    for (const std::string& line : {std::string("snmp group delete \"ops team\""),
                                    std::string("snmp group delete \"v2 group\""),
                                    "snmp group delete \"" + group34 + "\""})
        EXPECT_EQ(command(board_.console(), line, kConfig), "") << line;
    command(board_.console(), "exit", kGlobal);
    for (const std::string& m : managers)
        EXPECT_TRUE(testsupport::eventually([&] { return !answered(m); }, 20000)) << m;
    const std::string done = "Restore settings: every line ran, the settings are saved";
    const int before = board_.logged(done);
    board_.restore(file("snmp.cfg"));
    ASSERT_TRUE(testsupport::eventually([&] { return board_.logged(done) > before; }, kCurlTries));
    all_answer();
    EXPECT_EQ(board_.get("/switch.cfg"), text);
}

TEST_F(WebFwCfg, FactoryDefaultsKeepTheManagementAddressOrResetIt) {
    const std::string ip = "\tIP: 192.168.1.254\n";
    // A saved address of its own, set on a stopped board.
    board_.stop();
    Child seed({WEB_SEED_PATH, state_, "ip=10.77.0.5"});
    ASSERT_EQ(seed.wait_exit(120000), 0) << seed.output();
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    auto network = [&] { return command(board_.console(), "show network", kGlobal); };
    ASSERT_TRUE(contains(network(), "\tIP: 10.77.0.5\n")) << network();
    command(board_.console(), "configuration", kConfig);
    command(board_.console(), "bridge aging-time 77", kConfig);
    command(board_.console(), "exit", kGlobal);

    // Other values, and a second pair, change nothing.
    EXPECT_TRUE(contains(board_.post("/restored.cgi", "val=4"), "Restoring Configuration"));
    EXPECT_FALSE(contains(board_.post("/restored.cgi", "val=3&x=1"), "Restoring Configuration"));
    EXPECT_TRUE(contains(board_.get("/switch.cfg"), "aging-time 77"));
    // The outcome is told once the defaults are in use and saved.
    std::string page = board_.factory("val=2");
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_EQ(board_.notes(page), "The factory defaults are in use and saved.") << page;
    EXPECT_FALSE(contains(board_.get("/switch.cfg"), "aging-time"));
    EXPECT_TRUE(contains(network(), "\tIP: 10.77.0.5\n")) << network();
    // Without the address: it moves once the outcome has been shown.
    page = board_.factory("val=3");
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_TRUE(contains(board_.notes(page), "the switch takes the factory IP settings in a moment")) << page;
    ASSERT_TRUE(testsupport::eventually([&] { return contains(network(), ip); }, kCurlTries)) << network();
    // Saved: a restart keeps both.
    board_.console().send_line("reload");
    ASSERT_EQ(board_.console().wait_exit(60000), 3) << board_.console().output();
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    EXPECT_TRUE(contains(network(), ip)) << network();
    EXPECT_EQ(board_.get("/switch.cfg"), "!\nssh enable\n!\n");
}

// The board's clock in seconds (of its month), as "show sntp" prints it.
long board_seconds(Child& c) {
    const std::string out = command(c, "show sntp", kGlobal);
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("Local time  :\t[A-Za-z]+ [A-Za-z]+ ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ")))
        return -1;
    return std::stol(m[1].str()) * 86400 + std::stol(m[2].str()) * 3600 + std::stol(m[3].str()) * 60 +
           std::stol(m[4].str());
}

// Waits until `n` seconds of the board's clock have passed.
bool board_waits(Child& c, long n) {
    const long from = board_seconds(c);
    return from >= 0 && testsupport::within([&] { return board_seconds(c) >= from + n; }, 300000);
}

// An uploaded text is restored beside every other client: while its job
// waits to start (its thread held back 15 s of board time, as a loaded host
// may) and while it restores 0.9 MB, other clients' pages are answered,
// its own page says it runs, a second restore is told so, and the page
// then tells the outcome.
TEST_F(WebFwCfg, AnUploadedRestoreRunsBesideEveryOtherClientAndItsPageTellsTheOutcome) {
    board_.stop();
    setenv("SWFW_THREAD_START_DELAY", "web_restore=15000000", 1);
    const bool up = board_.boot(state_);
    unsetenv("SWFW_THREAD_START_DELAY");
    ASSERT_TRUE(up) << board_.console().output();
    Child& c = board_.console();
    command(c, "configuration", kConfig);
    for (int v = 2; v < 30; ++v) command(c, "vlan add number " + std::to_string(v), kConfig);
    command(c, "exit", kGlobal);
    // A text of about 0.9 MB, kept; it names the system.
    std::string text = "!\nnetwork sysinfo sysname restored\n!\n";
    while (text.size() < 900000) text += "bridge aging-time 300\n";
    write_file(file("large.cfg"), text + "bridge aging-time 77\n!\n");

    Child upload(board_.upload_argv("/restore.cgi", "config", file("large.cfg")));
    ASSERT_EQ(upload.wait_exit(300000), 0);
    EXPECT_TRUE(contains(upload.output(), "Restoring Configuration")) << upload.output();
    EXPECT_EQ(board_.status_cell(upload.output(), "status"), "In progress") << upload.output();
    // A second restore is told that one runs.
    write_file(file("small.cfg"), "!\nbridge aging-time 55\n!\n");
    EXPECT_TRUE(contains(board_.restore(file("small.cfg")), "A configuration restore or reset is in progress"));
    // Pages of other clients, with the session and without one, are
    // answered while the restore still runs.
    for (const char* path : {"/system.htm", "/admin_saveconf_k7q.htm", "/reset.htm"}) {
        const std::string page = board_.get(path);
        EXPECT_TRUE(contains(page, "<h2>")) << path << "\n" << page;
    }
    EXPECT_TRUE(contains(webtest::run("curl -s --max-time 60 '" + board_.base() + "/login_win.htm' 2>/dev/null"),
                         "<title>"));
    const std::string running = board_.get("/restore.htm");
    EXPECT_EQ(board_.status_cell(running, "status"), "In progress") << running;
    EXPECT_TRUE(contains(running, "<meta http-equiv=\"refresh\" content=\"2; url=restore.htm\">")) << running;
    const std::string page = board_.settled("/restore.htm");
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_EQ(board_.notes(page), "The configuration is restored and saved.") << page;
    const std::string now = board_.get("/switch.cfg");
    EXPECT_TRUE(contains(now, "\nnetwork sysinfo sysname restored\n")) << now;
    EXPECT_TRUE(contains(now, "\nbridge aging-time 77\n")) << now;
    EXPECT_FALSE(contains(now, "\nvlan add number 29\n")) << now;

    // A text refused at its last line: while it runs, each post of the
    // system page waits for it and is then made (what the answer says was
    // set is in use, before, during or after the restore); the page names
    // the line, and the settings are those of the last post.
    write_file(file("refused.cfg"), text + "no such command\n");
    Child second(board_.upload_argv("/restore.cgi", "config", file("refused.cfg")));
    ASSERT_EQ(second.wait_exit(300000), 0);
    EXPECT_EQ(board_.status_cell(second.output(), "status"), "In progress") << second.output();
    std::string where;
    const auto restoring = [&] { return board_.status_cell(board_.get("/restore.htm"), "status") == "In progress"; };
    for (int i = 0; i < 400 && restoring(); ++i) {
        where = "name-" + std::to_string(i);
        board_.post("/sys_set.cgi", "sysname=" + where + "&syslocation=rack&syscontact=ops");
        const std::string set = board_.get("/switch.cfg");
        EXPECT_TRUE(contains(set, "\nnetwork sysinfo sysname " + where + "\n")) << where << "\n" << set;
    }
    const std::string refused = board_.settled("/restore.htm");
    EXPECT_EQ(board_.status_cell(refused, "status"), "Fail") << refused;
    const int last = int(std::count(text.begin(), text.end(), '\n')) + 1;
    EXPECT_TRUE(contains(board_.notes(refused),
                         "Restore refused at line " + std::to_string(last) + " &quot;no such command&quot;"))
        << refused;
    EXPECT_TRUE(contains(board_.get("/switch.cfg"), "\nnetwork sysinfo sysname " + where + "\n"));
}

// Every save fails: the factory defaults and a restore that moves the
// management address say so, the address stays where it is, and the
// defaults stay in use as a form's unsaved change does.
TEST_F(WebFwCfg, FailedSavesOfTheFactoryDefaultsAndOfAMovingRestoreAreToldAndMoveNothing) {
    board_.stop();
    setenv("SWFW_SAVE_FAIL", "1000000", 1);
    const bool up = board_.boot(state_);
    unsetenv("SWFW_SAVE_FAIL");
    ASSERT_TRUE(up) << board_.console().output();
    Child& c = board_.console();
    auto network = [&] { return command(c, "show network", kGlobal); };
    const std::string ip = "\tIP: 192.168.1.254\n";
    command(c, "configuration", kConfig);
    command(c, "network parms 10.77.0.5 255.255.255.0 10.77.0.1", kConfig);
    command(c, "bridge aging-time 77", kConfig);
    command(c, "exit", kGlobal);
    ASSERT_TRUE(contains(network(), "\tIP: 10.77.0.5\n")) << network();
    const std::string failed = "Save settings to NVRAM failed: the change may be lost at the next restart.";

    // A restore that moves the address: its save failed, so it does not move.
    write_file(file("moves.cfg"), "!\nnetwork parms 10.77.0.9 255.255.255.0 10.77.0.1\n!\n");
    std::string page = board_.restore(file("moves.cfg"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
    EXPECT_TRUE(contains(board_.notes(page), "could not be saved")) << page;
    struct Reset {
        const char* form;
        std::string said;
    };
    const Reset resets[] = {
        {"val=2", failed + " The factory defaults are in use."},
        {"val=3", failed + " The factory defaults are in use; the IP settings are kept."},
    };
    for (const Reset& r : resets) {
        command(c, "configuration", kConfig);
        command(c, "bridge aging-time 77", kConfig);
        command(c, "exit", kGlobal);
        page = board_.factory(r.form);
        EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << r.form << "\n" << page;
        EXPECT_EQ(board_.notes(page), r.said) << r.form << "\n" << page;
        EXPECT_FALSE(contains(board_.get("/switch.cfg"), "aging-time")) << r.form;
    }
    // Long after the outcome was shown, the address is still the one in use.
    ASSERT_TRUE(board_waits(c, 5)) << command(c, "show sntp", kGlobal);
    EXPECT_TRUE(contains(network(), "\tIP: 10.77.0.5\n")) << network();
    EXPECT_FALSE(contains(network(), ip)) << network();
}

// With a TFTP server on a peer host.
class WebFwCfgTftp : public nettest::TftpPeerNet {
protected:
    void SetUp() override {
        TftpPeerNet::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        state_ = dir_state_.path() + "/state";
        ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    }
    std::string tftp_form(const std::string& server, const std::string& name) {
        return "ipaddr=" + server + "&file=" + name;
    }
    std::string flash_images() {
        const std::string f = read_file(state_ + "/flash.bin");
        return f.size() >= kNvram ? f.substr(kImageOffset, kNvram - kImageOffset) : f;
    }

    testsupport::TempDir dir_state_;
    std::string state_;
    Board board_;
};

// restore_refused.cfg sets the system name and location and adds a static
// address (commands that save at once), and further down has a refused
// line; restore_changes.cfg has no refused line, and interface blocks that
// end with an unindented "exit".
TEST_F(WebFwCfgTftp, ARefusedRestoreByUploadOrTftpChangesNothingAndSaysWhichLine) {
    const std::string server = nettest::PEER_ADDR;
    for (const char* f : {"restore_refused.cfg", "restore_changes.cfg"})
        write_file(peer_file(f), read_file(std::string(CLI_GOLDEN_DIR) + "/" + f));
    board_.post("/sys_set.cgi", "sysname=before-name&syslocation=before-rack&syscontact=ops");
    const std::string text = board_.get("/switch.cfg");
    ASSERT_TRUE(contains(text, "\nnetwork sysinfo sysname before-name\n")) << text;
    const std::string nvram = testsupport::nvram_region(read_file(state_ + "/flash.bin"));
    ASSERT_FALSE(nvram.empty());
    struct Way {
        const char* name;
        std::function<std::string(const std::string&)> restore;
    };
    const Way ways[] = {
        {"restore.cgi", [&](const std::string& f) { return board_.restore(peer_file(f)); }},
        {"tftprestore.cgi",
         [&](const std::string& f) { return board_.transfer("/tftprestore.cgi", tftp_form(server, f)); }},
    };
    const std::string logged = "Restore settings: a line was refused, line 8 \"bridge aging-time 9999999\" (code 13); "
                               "nothing changed";
    for (const Way& w : ways) {
        const int before = board_.logged("Restore settings: a line was refused, line 8 ");
        const std::string page = w.restore("restore_refused.cfg");
        EXPECT_TRUE(contains(page, "Restore refused at line 8 ")) << w.name << "\n" << page;
        EXPECT_TRUE(contains(page, "bridge aging-time 9999999")) << w.name << "\n" << page;
        EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << w.name;
        EXPECT_EQ(board_.logged("Restore settings: a line was refused, line 8 "), before + 1) << w.name;
        EXPECT_TRUE(contains(clitest::memory_log(board_.console()), logged)) << w.name;
        EXPECT_TRUE(testsupport::nvram_region(read_file(state_ + "/flash.bin")) == nvram) << w.name;
        EXPECT_EQ(board_.get("/switch.cfg"), text) << w.name;
    }
    board_.console().send_line("reload");
    ASSERT_EQ(board_.console().wait_exit(60000), 3) << board_.console().output();
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    EXPECT_EQ(board_.get("/switch.cfg"), text);

    // Without the refused line the whole text is restored and saved.
    std::string restored;
    for (const Way& w : ways) {
        board_.post("/sys_set.cgi", "sysname=before-name&syslocation=before-rack&syscontact=ops");
        const std::string page = w.restore("restore_changes.cfg");
        EXPECT_FALSE(contains(page, "Restore refused")) << w.name << "\n" << page;
        restored = board_.get("/switch.cfg");
        for (const char* line : {"\nnetwork sysinfo sysname restored-name\n", "\nnetwork sysinfo syslocate restored-rack\n",
                                 "\nstatic-address add 00-11-22-33-44-55 vid 1 port 3\n", "\ninterface 6\n",
                                 "\nsnmp group add g1 version 2 access rw\n"})
            EXPECT_TRUE(contains(restored, line)) << w.name << line << restored;
    }
    board_.console().send_line("reload");
    ASSERT_EQ(board_.console().wait_exit(60000), 3) << board_.console().output();
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    EXPECT_EQ(board_.get("/switch.cfg"), restored);

    // While a restore runs from the console (refused at its last line),
    // each post of the system page waits for it and is then made: what the
    // answer says was set is in use, before, during or after the restore.
    std::string text_long = "interface 3\n";
    for (int i = 0; i < 5000; ++i) text_long += " speed 10hd\n speed 100fd\n";
    write_file(peer_file("long.cfg"), text_long + "bridge aging-time 9999999\n");
    Child& c = board_.console();
    c.send_line("copy tftp " + server + " file long.cfg nvram_config");
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        const std::string where = "name-" + std::to_string(i);
        board_.post("/sys_set.cgi", "sysname=" + where + "&syslocation=rack&syscontact=ops");
        const std::string now = board_.get("/switch.cfg");
        EXPECT_TRUE(contains(now, "\nnetwork sysinfo sysname " + where + "\n")) << where << "\n" << now;
        ended = c.expect("Restore refused at line 10002 ", 200);
    }
    EXPECT_TRUE(ended || c.expect("Restore refused at line 10002 ", 300000)) << c.output();

    // The same for the console's commands while the web restores the text.
    command(c, "configuration", kConfig);
    Child upload(board_.upload_argv("/restore.cgi", "config", peer_file("long.cfg")));
    EXPECT_EQ(upload.wait_exit(300000), 0);
    EXPECT_TRUE(contains(upload.output(), "Restoring Configuration")) << upload.output();
    const auto restoring = [&] { return board_.status_cell(board_.get("/restore.htm"), "status") == "In progress"; };
    for (int i = 0; i < 400 && restoring(); ++i) {
        const std::string where = "cli-" + std::to_string(i);
        EXPECT_EQ(clitest::without_log(command(c, "network sysinfo sysname " + where, kConfig)), "") << where;
        EXPECT_TRUE(contains(board_.get("/switch.cfg"), "\nnetwork sysinfo sysname " + where + "\n")) << where;
    }
    const std::string outcome = board_.settled("/restore.htm");
    EXPECT_TRUE(contains(outcome, "Restore refused at line 10002 ")) << outcome;
    command(c, "exit", kGlobal);
}

// Every save fails: a TFTP restore that moves the management address says
// on its status page that it was not saved, and the address stays; with
// saves that work, the same text moves it once the page has shown that.
TEST_F(WebFwCfgTftp, ATftpRestoreMovesTheAddressOnlyAfterItsSaveAndItsPage) {
    const std::string server = nettest::PEER_ADDR;
    write_file(peer_file("moves.cfg"), "!\nnetwork parms 10.77.0.9 255.255.255.0 10.77.0.1\n!\n");
    auto network = [&] { return command(board_.console(), "show network", kGlobal); };
    for (const bool fail : {true, false}) {
        board_.stop();
        if (fail) setenv("SWFW_SAVE_FAIL", "1000000", 1);
        const bool up = board_.boot(state_);
        unsetenv("SWFW_SAVE_FAIL");
        ASSERT_TRUE(up) << board_.console().output();
        ASSERT_FALSE(contains(network(), "\tIP: 10.77.0.9\n")) << network();
        const std::string page = board_.transfer("/tftprestore.cgi", tftp_form(server, "moves.cfg"));
        if (fail) {
            EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
            EXPECT_TRUE(contains(board_.notes(page), "could not be saved")) << page;
            // Long after the page showed it, the address is the one in use.
            ASSERT_TRUE(board_waits(board_.console(), 5));
            EXPECT_FALSE(contains(network(), "\tIP: 10.77.0.9\n")) << network();
        } else {
            EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
            EXPECT_TRUE(testsupport::within([&] { return contains(network(), "\tIP: 10.77.0.9\n"); }, 120000))
                << network();
        }
    }
}

TEST_F(WebFwCfgTftp, FirmwareUpgradeAndBackupByTftp) {
    const std::string server = nettest::PEER_ADDR;
    const std::string image = firmware_image(noise(5 * kSector + 3, 3));
    write_file(peer_file("fw.img"), image);
    write_file(peer_file("tag.img"), firmware_image(noise(2 * kSector, 1), "Dorvix-k7x"));

    // Refusals: bad fields, no image yet to back up, a wrong image.
    for (const char* form : {"ipaddr=10.231.0&file=fw.img", "ipaddr=10.231.0.2&file=", "ipaddr=10.231.0.2"})
        EXPECT_TRUE(contains(board_.post("/fup.cgi", form), "Invalid IP or filename!")) << form;
    EXPECT_TRUE(contains(board_.post("/fbackup.cgi", tftp_form(server, "none.bak")),
                         "Cannot find firmware starting address in flash!"));
    const std::string blank = flash_images();
    std::string page = board_.transfer("/fup.cgi", tftp_form(server, "tag.img"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
    EXPECT_EQ(board_.status_cell(page, "message"), kInvalidImage);
    EXPECT_TRUE(flash_images() == blank);

    page = board_.transfer("/fup.cgi", tftp_form(server, "fw.img"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_EQ(board_.status_cell(page, "bytes"), std::to_string(image.size()));
    EXPECT_TRUE(flash_images().substr(0, image.size()) == image);
    board_.download("/firmware.bin", dir_state_.path() + "/back.img");
    EXPECT_TRUE(read_file(dir_state_.path() + "/back.img") == image);
    page = board_.transfer("/fbackup.cgi", tftp_form(server, "fw.bak"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_TRUE(read_file(peer_file("fw.bak")) == image);

    // No server, or no such file: the status page says so, never an
    // earlier "Finished".
    page = board_.transfer("/fup.cgi", tftp_form(nettest::SILENT_ADDR, "fw.img"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
    EXPECT_EQ(board_.status_cell(page, "message"), "The TFTP server does not answer.");
    page = board_.transfer("/fup.cgi", tftp_form(server, "missing.img"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
    EXPECT_EQ(board_.status_cell(page, "message"), "The TFTP server answered: File not found.");
    EXPECT_TRUE(flash_images().substr(0, image.size()) == image);
}

// A transfer runs beside every other request: while the board waits for a
// TFTP server (a socket of the test, answering only when told), pages are
// served with and without a session, the status page shows the transfer
// working, and a second transfer of any kind is told that one runs. The
// server's refusal then ends it, and the status page says why.
TEST_F(WebFwCfgTftp, ATransferRunsBesideEveryOtherRequestOneAtATime) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(69);
    inet_pton(AF_INET, nettest::SELF_ADDR, &at.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    // The backup's post from a client of its own, so that a server that
    // held its one thread for the transfer would hold the checks below.
    Child poster(board_.post_argv("/tftpbackup.cgi", tftp_form(nettest::SELF_ADDR, "held.cfg")));
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 120000), 1) << "no write request came";
    uint8_t wrq[600];
    sockaddr_in client{};
    socklen_t len = sizeof client;
    ASSERT_GT(recvfrom(fd, wrq, sizeof wrq, 0, reinterpret_cast<sockaddr*>(&client), &len), 2);
    EXPECT_EQ(wrq[1], 2);  // a write request

    const std::string anyone = webtest::run("curl -s --max-time 20 '" + board_.base() + "/system.htm' 2>/dev/null");
    EXPECT_TRUE(contains(anyone, "</html>")) << anyone;
    EXPECT_TRUE(contains(board_.get("/system.htm"), "<title>System</title>"));
    const std::string working = board_.get("/admin_copystatus.htm");
    EXPECT_EQ(board_.status_cell(working, "status"), "In progress") << working;
    EXPECT_TRUE(contains(working, "<meta http-equiv=\"refresh\" content=\"2; url=admin_copystatus.htm\">")) << working;
    for (const char* path : {"/tftpbackup.cgi", "/tftprestore.cgi", "/fup.cgi", "/fbackup.cgi"}) {
        const std::string page = board_.post(path, tftp_form(nettest::PEER_ADDR, "other"));
        EXPECT_TRUE(contains(page, "Another TFTP transfer is in progress; try again when it has ended.")) << path << page;
    }

    const uint8_t refusal[] = {0, 5, 0, 3, 'D', 'i', 's', 'k', ' ', 'f', 'u', 'l', 'l', 0};
    sendto(fd, refusal, sizeof refusal, 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
    const std::string page = board_.settled("/admin_copystatus.htm");
    EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
    EXPECT_EQ(board_.notes(page), "The TFTP server answered: Disk full.");
    EXPECT_FALSE(contains(page, "http-equiv")) << page;
    EXPECT_EQ(poster.wait_exit(60000), 0);
    EXPECT_TRUE(contains(poster.output(), "In progress")) << poster.output();
    close(fd);
}

TEST_F(WebFwCfgTftp, TheConfigurationTextIsTheCommandLinesAndRoundTripsByTftp) {
    const std::string server = nettest::PEER_ADDR;
    write_file(peer_file("rich.cfg"), kRichText);
    std::string page = board_.transfer("/tftprestore.cgi", tftp_form(server, "rich.cfg"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_EQ(board_.status_cell(page, "bytes"), std::to_string(kRichText.size()));
    ASSERT_TRUE(testsupport::eventually([&] { return board_.get("/switch.cfg") == kRichText; }, kCurlTries));

    // The download, the web's TFTP backup and the command line's are one text.
    EXPECT_EQ(command(board_.console(), "copy nvram_config tftp " + server + " file cli.cfg", kGlobal),
              "Please wait...\rCurrent Setting Backup process completed\n");
    page = board_.transfer("/tftpbackup.cgi", tftp_form(server, "web.cfg"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_EQ(read_file(peer_file("cli.cfg")), kRichText);
    EXPECT_EQ(read_file(peer_file("web.cfg")), kRichText);
    EXPECT_EQ(board_.get("/switch.cfg"), kRichText);

    // A backup the server refuses, and a file it lacks, show "Fail" and why.
    page = board_.transfer("/tftpbackup.cgi", tftp_form(server, "no/such/dir/web.cfg"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
    EXPECT_EQ(board_.notes(page), "The TFTP server answered: File not found.");
    page = board_.transfer("/tftprestore.cgi", tftp_form(server, "missing.cfg"));
    EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
    EXPECT_EQ(board_.notes(page), "Failed to get the configuration file. The TFTP server answered: File not found.");

    // Saved: a restart keeps it.
    board_.console().send_line("reload");
    ASSERT_EQ(board_.console().wait_exit(60000), 3) << board_.console().output();
    ASSERT_TRUE(board_.boot(state_)) << board_.console().output();
    EXPECT_EQ(board_.get("/switch.cfg"), kRichText);
}

// A TFTP server of the test's own on SELF_ADDR:69 that serves `image` at
// the board's pace: after the first block it sends the next one only when
// the board repeats its acknowledgement, which its client does once per
// wait without progress. So a transfer lasts as long as the test keeps
// it, on the board's time, and never gives up. Told to, the server lets
// the rest go at once, refuses with an error, or goes silent.
class TrickleTftp {
public:
    explicit TrickleTftp(std::string image) : image_(std::move(image)) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(69);
        inet_pton(AF_INET, nettest::SELF_ADDR, &at.sin_addr);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        if (bound_) thread_ = std::thread([this] { serve(); });
    }
    ~TrickleTftp() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return bound_; }
    // Waits for the read request of `file` (a board's client asks once).
    bool requested(const std::string& file) {
        return testsupport::within(
            [&] {
                std::lock_guard<std::mutex> g(mu_);
                return file_ == file;
            },
            120000);
    }
    void release() { act(FAST); }
    void refuse() { act(REFUSE); }
    void silence() { act(SILENT); }

private:
    enum Mode { TRICKLE, FAST, REFUSE, SILENT };

    void act(Mode m) {
        std::lock_guard<std::mutex> g(mu_);
        mode_ = m;
        // Unless the next block is on its way already: a repeated block
        // would be acknowledged twice and every block after it sent twice.
        if (m == FAST && sent_ <= acked_) send_block(acked_ + 1);
        if (m == REFUSE) {
            const uint8_t refusal[] = {0, 5, 0, 3, 'D', 'i', 's', 'k', ' ', 'f', 'u', 'l', 'l', 0};
            sendto(fd_, refusal, sizeof refusal, 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
        }
    }
    // Block n (from 1); the last one is shorter than 512 bytes.
    void send_block(uint32_t n) {
        const size_t from = size_t(n - 1) * 512;
        if (from > image_.size()) return;
        sent_ = std::max(sent_, n);
        std::string packet = {0, 3, char(n >> 8), char(n & 0xff)};
        packet += image_.substr(from, 512);
        sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&client_), sizeof client_);
    }
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) != 1) continue;
            uint8_t in[600];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 4) continue;
            std::lock_guard<std::mutex> g(mu_);
            if (in[1] == 1) {  // a read request: a new transfer
                client_ = from;
                file_ = std::string(reinterpret_cast<const char*>(in + 2), strnlen(reinterpret_cast<const char*>(in + 2), size_t(n) - 2));
                mode_ = TRICKLE;
                acked_ = 0;
                sent_ = 0;
                send_block(1);
                continue;
            }
            if (in[1] != 4 || from.sin_port != client_.sin_port) continue;
            const uint32_t block = uint32_t(in[2]) << 8 | in[3];
            const bool again = block == acked_;
            acked_ = block;
            if (mode_ == FAST || (mode_ == TRICKLE && again)) send_block(block + 1);
        }
    }

    std::string image_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mu_;
    sockaddr_in client_{};
    std::string file_;
    Mode mode_ = TRICKLE;
    uint32_t acked_ = 0;
    uint32_t sent_ = 0;
};

// A telnet session at "Switch# ".
std::unique_ptr<remotetest::Conn> telnet_session(Board& board) {
    auto t = std::make_unique<remotetest::Conn>(board.port(23));
    const std::string pw = testsupport::TEST_PASSWORD;
    if (!t->ok() || !t->expect("Login: ")) return nullptr;
    t->send("admin\r\n" + pw + "\r\n");
    if (!t->expect("COMMAND> ")) return nullptr;
    t->send("enable\r\n");
    if (!t->expect("Username: ")) return nullptr;
    t->send("admin\r\n");
    if (!t->expect("Password: ")) return nullptr;
    t->send(pw + "\r\n");
    return t->expect("Switch# ") ? std::move(t) : nullptr;
}

// A command's output on a telnet session: what follows its echo up to the prompt.
std::string telnet_command(remotetest::Conn& t, const std::string& line) {
    t.skip();
    const size_t from = t.all().size();
    t.send(line + "\r\n");
    if (!t.expect(kGlobal, 120000)) return "<no prompt>" + t.rest();
    std::string out = t.all().substr(from);
    const size_t eol = out.find('\n');
    out = eol == std::string::npos ? out : out.substr(eol + 1);
    return out.substr(0, out.rfind(kGlobal));
}

// Only one upgrade writes the image at a time, whichever interface starts
// it: while one runs (an upload, the web's TFTP upgrade, "copy" on telnet
// or on the console), every other is refused at once in its own words, and
// the first ends as it would alone: cut off, refused by its server, timed
// out after its session is gone, or written. Then a new one runs.
TEST_F(WebFwCfgTftp, OneUpgradeAtATimeWhicheverInterfaceStartsIt) {
    const std::string held = firmware_image(noise(4 * kSector, 11));
    TrickleTftp trickle(held);
    ASSERT_TRUE(trickle.ok()) << std::strerror(errno);
    const std::string small = firmware_image(noise(2 * kSector, 12));
    write_file(peer_file("small.img"), small);
    write_file(dir_state_.path() + "/small.img", small);
    // An upload that stays under way: large, sent slowly.
    write_file(dir_state_.path() + "/large.img", firmware_image(noise(60 * kSector, 13)));
    const std::string self = nettest::SELF_ADDR;
    const std::string cli_busy = "Warning :An upgrade has been already started (by someone else)!\n";
    const std::string copy_small = "copy tftp " + std::string(nettest::PEER_ADDR) + " file small.img system_image";
    Child& console = board_.console();
    std::unique_ptr<remotetest::Conn> telnet_holder;
    std::unique_ptr<Child> upload;
    const std::string blank = flash_images();

    struct Holder {
        const char* what;
        std::function<void()> start;  // returns once the upgrade holds the image
        const char* other_cli;        // the session whose "copy" contends
        std::function<void()> end;    // ends it as its user, peer or server would
        std::function<void()> ended;  // checks that it ended as it would alone
    };
    const Holder holders[] = {
        {"an upload",
         [&] {
             upload = std::make_unique<Child>(board_.slow_upload(dir_state_.path() + "/large.img", "20k"));
             ASSERT_TRUE(testsupport::eventually([&] { return board_.progress() != "0 0"; }, kCurlTries));
         },
         "console",
         [&] {
             // The refusals left the upload's own progress alone.
             const std::string now = board_.progress();
             EXPECT_NE(now.substr(0, 2), "-1") << now;
             upload->kill_now();
         },
         [&] {
             ASSERT_TRUE(testsupport::eventually([&] { return board_.progress() == "0 0"; }, kCurlTries));
             EXPECT_TRUE(flash_images() == blank);
         }},
        {"the web's TFTP upgrade",
         [&] {
             const std::string page = board_.post("/fup.cgi", tftp_form(self, "web.img"));
             EXPECT_EQ(board_.status_cell(page, "status"), "In progress") << page;
             ASSERT_TRUE(trickle.requested("web.img"));
         },
         "console", [&] { trickle.refuse(); },
         [&] {
             const std::string page = board_.settled("/copystatus.htm");
             EXPECT_EQ(board_.status_cell(page, "status"), "Fail") << page;
             EXPECT_EQ(board_.status_cell(page, "message"), "The TFTP server answered: Disk full.");
             EXPECT_TRUE(flash_images() == blank);
         }},
        {"copy on a telnet session that then ends",
         [&] {
             telnet_holder = telnet_session(board_);
             ASSERT_TRUE(telnet_holder);
             telnet_holder->send("copy tftp " + self + " file telnet.img system_image\r\n");
             ASSERT_TRUE(trickle.requested("telnet.img"));
         },
         "console",
         [&] {
             telnet_holder.reset();
             trickle.silence();
         },
         [&] {
             // Its client gives up on the silent server, and with it the image.
             EXPECT_TRUE(testsupport::within([&] { return !contains(board_.get("/fupgrade.htm"), kBusy); }, 600000));
             EXPECT_TRUE(flash_images() == blank);
         }},
        {"copy on the console",
         [&] {
             console.send_line("copy tftp " + self + " file console.img system_image");
             ASSERT_TRUE(trickle.requested("console.img"));
         },
         "telnet", [&] { trickle.release(); },
         [&] {
             EXPECT_TRUE(console.expect("Reading " + self + ":console.img: Done. " + std::to_string(held.size()) +
                                            " bytes read\nProgramming...",
                                        300000))
                 << console.output();
             EXPECT_TRUE(console.expect("Done. " + std::to_string(held.size()) + " bytes written\n" + kGlobal, 300000))
                 << console.output();
             EXPECT_TRUE(flash_images().substr(0, held.size()) == held);
         }},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.what);
        h.start();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(contains(board_.get("/fupgrade.htm"), kBusy));
        EXPECT_TRUE(contains(board_.upload("/fupgrade.cgi", "firmware", dir_state_.path() + "/small.img"), kBusy));
        EXPECT_TRUE(contains(board_.post("/fup.cgi", tftp_form(nettest::PEER_ADDR, "small.img")), kBusy));
        if (std::string(h.other_cli) == "console") {
            EXPECT_EQ(command(console, copy_small, kGlobal, 300000), cli_busy);
        } else {
            auto t = telnet_session(board_);
            ASSERT_TRUE(t);
            EXPECT_EQ(telnet_command(*t, copy_small), cli_busy);
        }
        h.end();
        h.ended();
    }

    // Free again: an upload writes its image.
    const std::string page = board_.upload("/fupgrade.cgi", "firmware", dir_state_.path() + "/small.img");
    EXPECT_EQ(board_.status_cell(page, "status"), "Finished") << page;
    EXPECT_TRUE(flash_images().substr(0, small.size()) == small);
}

// A download of the stored image that an upgrade overwrites while it is
// sent ends short: what it gave is the old image's beginning, never a mix.
TEST_F(WebFwCfgTftp, ADownloadOverlappedByAnUpgradeEndsShortInsteadOfMixingImages) {
    const std::string server = nettest::PEER_ADDR;
    const std::string old_image = firmware_image(noise(40 * kSector, 21));
    const std::string new_image = firmware_image(noise(40 * kSector, 22));
    write_file(peer_file("old.img"), old_image);
    write_file(peer_file("new.img"), new_image);
    auto copy = [&](const char* file) {
        return command(board_.console(), "copy tftp " + server + " file " + file + " system_image", kGlobal, 300000);
    };
    ASSERT_TRUE(contains(copy("old.img"), "bytes written\n"));

    // A client that reads the answer's head and then nothing for a while:
    // its small window holds the rest of the image on the board.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int window = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(board_.port(80)));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << std::strerror(errno);
    const std::string request =
        "GET /firmware.bin HTTP/1.0\r\nHost: 127.0.0.1\r\nCookie: Switch=" + board_.cookie() + "\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::string answer;
    auto read_some = [&](int ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        answer.append(buf, size_t(n));
        return true;
    };
    while (answer.find("\r\n\r\n") == std::string::npos && read_some(60000)) {
    }
    ASSERT_NE(answer.find("\r\n\r\n"), std::string::npos) << answer;
    ASSERT_TRUE(contains(answer, "Content-Length: " + std::to_string(old_image.size()) + "\r\n")) << answer;

    ASSERT_TRUE(contains(copy("new.img"), "bytes written\n"));
    while (read_some(60000)) {
    }
    close(fd);
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    EXPECT_LT(body.size(), old_image.size());
    EXPECT_TRUE(body == old_image.substr(0, body.size())) << "a mix of the two images was sent";

    // A download after the write gives the new image whole.
    board_.download("/firmware.bin", dir_state_.path() + "/after.img");
    EXPECT_TRUE(read_file(dir_state_.path() + "/after.img") == new_image);
}

}  // namespace
