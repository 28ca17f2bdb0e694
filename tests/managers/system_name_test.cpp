// The system identity texts, their string items, and the storm mode value.
#include <gtest/gtest.h>

#include <string>

#include <memory>

#include "core/board_info.h"
#include "core/nvram.h"
#include "managers/system_name.h"
#include "tests/support/test_board.h"

namespace {

// The store's string accessors over one text.
std::string medium;
// While this is false, get_string returns a null pointer, which stands for an item with nothing
// stored. put_string does not set it again, so a test that clears it has to restore it.
bool medium_has = true;
const char* get_string() { return medium_has ? medium.c_str() : nullptr; }
// The result counts the terminating null too: "core-sw-1" has 9 characters and gives 10.
int put_string(const char* t) {
    medium = t;
    return int(medium.size()) + 1;
}
// Just the two string slots are filled, so a serializer run on this table must keep to them.
const serialize_access access = {get_string, put_string, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// One row per text, so that the same checks run over all of them. The three functions of a row
// must belong to the same text, since the tests set through one and read through another.
struct Item {
    const char* name;
    int (*get)(char*);
    int (*set)(const char*);
    int (*serializer)(int, const serialize_access*);
};
const Item items[] = {
    {"sysname", sysname_get, sysname_set, sysname_serializer},
    {"syslocate", syslocate_get, syslocate_set, syslocate_serializer},
    {"syscontact", syscontact_get, syscontact_set, syscontact_serializer},
};

// The getter is given no buffer length, so the buffer must hold the longest text and its
// terminating null.
std::string text_of(const Item& it) {
    char buf[SYSTEM_TEXT_MAX + 1];
    EXPECT_EQ(it.get(buf), 1);
    return buf;
}

// The three items in a settings store on NVRAM, as the product registers
// them (string items of the switching group).
class SystemName : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const Item& it : items) serialize_register_string(it.name, 0x0000fffe, it.serializer, 0);
    }
    void SetUp() override {
        // The board has to exist before nvram_init and settings_init run, so that every test
        // starts them on a board of its own.
        board_ = std::make_unique<testsupport::TestBoard>();
        nvram_init();
        settings_init();
    }
    std::unique_ptr<testsupport::TestBoard> board_;
};

TEST_F(SystemName, TextsStartEmptyAndTakeUpTo255Characters) {
    for (const Item& it : items) {
        EXPECT_EQ(text_of(it), "") << it.name;
        EXPECT_EQ(it.set("Lab rack 3"), 1);
        EXPECT_EQ(text_of(it), "Lab rack 3");
        std::string longest(SYSTEM_TEXT_MAX, 'x');
        EXPECT_EQ(it.set(longest.c_str()), 1);
        EXPECT_EQ(text_of(it), longest);
        // A text of one character too many is refused whole, not cut to fit: the next line still
        // reads the former one.
        EXPECT_EQ(it.set((longest + "y").c_str()), 0) << it.name;
        EXPECT_EQ(text_of(it), longest);
        EXPECT_EQ(it.set("short"), 1);  // the rest of the field is cleared
        EXPECT_EQ(text_of(it), "short");
    }
}

TEST_F(SystemName, SetSavesTheItemAndALoadBringsItBack) {
    for (const Item& it : items) {
        ASSERT_EQ(it.set("bench-3"), 1);
        ASSERT_NE(nvram_get(it.name), nullptr) << it.name;
        EXPECT_STREQ(nvram_get(it.name), "bench-3");
        // Changes the stored copy without going through the item, so "restored" can only reach the
        // text through the load.
        nvram_set(it.name, "restored");
        ASSERT_EQ(settings_load_item(it.name), 1);
        EXPECT_EQ(text_of(it), "restored");
    }
}

TEST_F(SystemName, ItemsAnswerTheStoreOperations) {
    for (const Item& it : items) {
        EXPECT_EQ(it.serializer(SERIALIZE_OP_VERSION, &access), int(0x88740001)) << it.name;
        EXPECT_EQ(it.serializer(SERIALIZE_OP_COUNT, &access), SYSTEM_TEXT_MAX);
        ASSERT_EQ(it.set("core-sw-1"), 1);
        // The answer is the fixed capacity of the item, not the length of the text or the 10 that
        // put_string returns.
        EXPECT_EQ(it.serializer(SERIALIZE_OP_SAVE, &access), SYSTEM_TEXT_MAX);
        EXPECT_EQ(medium, "core-sw-1");
        medium = "edge-sw-2";
        EXPECT_EQ(it.serializer(SERIALIZE_OP_LOAD, &access), SYSTEM_TEXT_MAX);
        EXPECT_EQ(text_of(it), "edge-sw-2");
        medium_has = false;  // nothing stored: the text stays
        it.serializer(SERIALIZE_OP_LOAD, &access);
        medium_has = true;
        EXPECT_EQ(text_of(it), "edge-sw-2");
        EXPECT_EQ(it.serializer(SERIALIZE_OP_LOAD_DEFAULTS, &access), 0);
        EXPECT_EQ(text_of(it), "edge-sw-2");
    }
}

TEST(StormMode, HoldsTheValueItIsGiven) {
    int mode = -1;
    ASSERT_EQ(storm_mode_set(7), 0);
    ASSERT_EQ(storm_mode_get(&mode), 0);
    EXPECT_EQ(mode, 7);
    // The 7 set above makes the 0 read below proof that init really writes the value.
    storm_mode_init();
    storm_mode_get(&mode);
    EXPECT_EQ(mode, 0);
}

}  // namespace
