// The receiving side of a firmware upload (chunks in order, the header
// judged as soon as its bytes are in, the whole image checked at the end)
// and the configuration download's line splitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fw_image.h"
#include "web/web_fwcfg.h"

namespace {

using testsupport::firmware_image;

// One call to the receiver. Offsets may leave a gap or go back on purpose, since the receiver has
// to notice both.
struct Chunk {
    long offset;
    long length;  // bytes of the image from offset; -1: to the end
};

// Feeds the chunks; the first code that is not 0, then the completion's.
std::pair<int, int> feed(const std::string& image, long announced, const std::vector<Chunk>& chunks, uint32_t space) {
    // The buffer is exactly as large as the announced length, so a chunk that runs past it must be
    // refused before it is copied. The minimum of one byte keeps data() pointing at real storage.
    std::vector<uint8_t> buffer(size_t(announced > 0 ? announced : 1));
    fw_upload up{buffer.data(), uint32_t(announced), 0};
    int code = 0;
    for (const Chunk& c : chunks) {
        const long len = c.length < 0 ? long(image.size()) - c.offset : c.length;
        code = fw_upload_chunk(&up, c.offset, reinterpret_cast<const uint8_t*>(image.data() + c.offset), len);
        // Nothing more is fed after a refusal, so a later chunk cannot overwrite the code being
        // reported.
        if (code != 0) break;
    }
    // Completion runs even after a refused chunk, which shows that such an upload cannot pass at
    // the end either.
    return {code, fw_upload_complete(&up, space)};
}

TEST(FirmwareUpload, ChunksHeaderAndWholeImage) {
    const std::string good = firmware_image(std::string(70000, 'a') + std::string(5000, 'b'));
    const long n = long(good.size());
    std::string other_tag = firmware_image("payload", "Dorvix-k7x");
    std::string bad_name = good;
    bad_name[12] = 'y';
    std::string damaged = good;
    // XOR with a nonzero value changes the byte whatever it was, so the stored checksum is certain
    // to differ.
    damaged[good.size() - 6] ^= 0x55;  // the trailer's CRC-32
    const struct {
        const char* what;
        std::string image;
        long announced;
        std::vector<Chunk> chunks;
        uint32_t space;
        // The two results use -1 differently. From a chunk it means wrong order or too many bytes,
        // while from the completion it means the image was accepted. A chunk result of 0 only says
        // that nothing is wrong so far: the image cut one byte short gets 0 and then fails at
        // completion.
        int code, end;
    } cases[] = {
        {"whole in one chunk", good, n, {{0, -1}}, 0x760000, 0, -1},
        {"in pieces, header split", good, n, {{0, 5}, {5, 30}, {35, -1}}, 0x760000, 0, -1},
        // The header is judged when its 32nd byte arrives, not at the end.
        {"another vendor tag", other_tag, long(other_tag.size()), {{0, 20}, {20, -1}}, 0x760000, FW_CODE_INVALID, FW_CODE_INVALID},
        {"another name", bad_name, n, {{0, 40}}, 0x760000, FW_CODE_INVALID, FW_CODE_INVALID},
        {"damaged trailer", damaged, n, {{0, -1}}, 0x760000, 0, FW_CODE_INVALID},
        {"cut short", good, n, {{0, n - 1}}, 0x760000, 0, FW_CODE_INVALID},
        {"more than announced", good, n - 1, {{0, -1}}, 0x760000, -1, FW_CODE_INVALID},
        {"a gap", good, n, {{0, 100}, {200, -1}}, 0x760000, -1, FW_CODE_INVALID},
        {"a repeat", good, n, {{0, 100}, {0, 100}}, 0x760000, -1, FW_CODE_INVALID},
        {"larger than the space", good, n, {{0, -1}}, uint32_t(n - 1), 0, FW_CODE_INVALID},
        {"exactly the space", good, n, {{0, -1}}, uint32_t(n), 0, -1},
    };
    for (const auto& c : cases) {
        // The space limit is inclusive: an image of n bytes passes with space n and fails with n -
        // 1, and only the completion looks at it.
        const auto [code, end] = feed(c.image, c.announced, c.chunks, c.space);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
    }
}

// Codes 0 to 4 have their own texts; the other values tried, negative ones included, share the
// general one.
TEST(FirmwareUpload, CodesHaveTheirMessages) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {0, "Failed to detect flash memory type!"},
        {1, "Invalid firmware image! Please double check!"},
        {2, "Failed to erase/write flash memory!"},
        {3, "An upgrade has been already started (by someone else)!"},
        {4, "Internal server error! Failed to allocate memory!"},
        {5, "Internal server error!"},  // the TFTP client's own numbers
        {9, "Internal server error!"},
        {-1, "Internal server error!"},
    };
    for (const auto& c : cases) EXPECT_STREQ(fw_upgrade_message(c.code), c.message) << c.code;
}

// The lines as the download page takes them.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    int pos = 0;
    while (pos >= 0) {
        // The call moves pos on, so the start of the line has to be kept first to cut the same
        // bytes out of the text.
        const int start = pos;
        const int n = cfg_text_next_line(text.data(), int(text.size()), &pos, 200);
        // A length of 0 means nothing was left, which is how empty text gives no lines. An empty
        // line still has length 1, its line feed.
        if (n == 0) break;
        out.push_back(text.substr(size_t(start), size_t(n)));
    }
    return out;
}

// The limit of 200 counts the line feed. A line of 450 characters comes out as 200, 200 and 50
// plus the line feed; one of exactly 200 leaves its line feed as a piece of its own.
TEST(ConfigDownload, LinesOfAtMost200CharactersKeepEveryByte) {
    const std::string a450(450, 'a'), b200(200, 'b');
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a 450-character line", "!\n" + a450 + "\n!\n", {"!\n", a450.substr(0, 200), a450.substr(0, 200), a450.substr(0, 50) + "\n", "!\n"}},
        {"200 characters, then the line feed alone", b200 + "\n", {b200, "\n"}},
        {"no line feed at the end", "!\nssh enable", {"!\n", "ssh enable"}},
        {"empty lines", "\n\n", {"\n", "\n"}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> got = lines_of(c.text);
        EXPECT_EQ(got, c.lines) << c.what;
        std::string joined;
        for (const std::string& l : got) joined += l;
        EXPECT_EQ(joined, c.text) << c.what;
    }
}

}  // namespace
