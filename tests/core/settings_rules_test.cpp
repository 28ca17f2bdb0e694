// Programming errors of serializers reach the assertion hook with the
// source name "serialize". Its own binary: the items it registers misbehave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sal.h"
#include "core/settings.h"

namespace {

// Registers serializers that break the rules and collects each failed assertion as text through a
// replaced hook. The hook returns, so one test can gather several failures in a row. They are
// compared as an ordered list, so the order of registrations and runs matters.
int ser_ok(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
    case SERIALIZE_OP_LOAD: {
        uint32_t x;
        return acc->get_u32(&x);
    }
    default: return 4;
    }
}

// The bits outside the version mask do not equal the magic, so this answer is rejected as a
// version.
int ser_bad_version(int op, const serialize_access*) { return op == SERIALIZE_OP_VERSION ? 0x12340001 : 0; }

std::vector<std::string> g_asserts;
// The line number is dropped, so the expected texts hold when the asserting source shifts.
void record_assert(const char* expr, const char* file, int) { g_asserts.push_back(std::string(file) + ": " + expr); }

int ser_misuse(int op, const serialize_access* acc) {
    switch (op) {
    case SERIALIZE_OP_VERSION: return SERIALIZE_VERSION(1);
    // Writes during a load, which the accessor allows only while the current operation is a save.
    case SERIALIZE_OP_LOAD: acc->put_u32(1); return 4;
    default: return 4;
    }
}

TEST(SettingsRules, AccessorMisuseAndDuplicatesGoToTheAssertionHook) {
    sal_assert_set(record_assert);
    g_asserts.clear();
    serialize_register_binary("t_ok", 0x1, ser_ok, 0);
    // strcmp gives 0 for equal names, which makes the asserted expression false.
    serialize_register_binary("t_ok", 0x1, ser_ok, 0);  // duplicate name
    serialize_register_binary("t_misuse", 0x2, ser_misuse, 0);
    std::vector<uint8_t> blob(64);
    ram_medium m;
    ram_medium_create(&m, blob.data(), uint32_t(blob.size()), 0xffffffff);
    // Each faulty item has its own group bit, so this run reaches t_misuse and not t_ok.
    serialize_run_groups(0x2, SERIALIZE_OP_LOAD, &m.base);
    serialize_register_binary("t_version", 0x4, ser_bad_version, 0);
    serialize_run_groups(0x4, SERIALIZE_OP_LOAD, &m.base);
    sal_assert_set(nullptr);
    EXPECT_EQ(g_asserts, (std::vector<std::string>{
                             "serialize: strcmp(name, g_serializers[i].name)",
                             "serialize: current_op == SERIALIZE_OP_SAVE",
                             "serialize: (uint32)(r & (~SERIALIZE_VERSION_MASK)) == SERIALIZE_VERSION_MAGIC",
                         }));
}

}  // namespace
