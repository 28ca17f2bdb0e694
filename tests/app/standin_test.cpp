// Calls that a user's command reaches answer "not available" while their
// layer is only a stand-in; the commit that lands a layer drops its rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "lport/bcmx.h"
#include "managers/managers.h"
#include "netservices/net_util.h"
#include "snmp/snmp.h"
#include "switchapi/bcm_error.h"

namespace {

TEST(StandIns, UserReachableCallsAnswerNotAvailable) {
    struct Case {
        const char* call;
        std::function<int()> run;
        int answer;
    };
    const std::vector<Case> cases = {};
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.answer) << c.call;
    // Positive control: the real parts of the same layers answer.
    uint32_t addr = 0;
    EXPECT_EQ(net_util_ipaddr_parse("10.0.0.2", &addr), 0);
    EXPECT_EQ(addr, 0x0a000002u);
    bcmx_lplist_t list{};  // init frees an array the record holds
    ASSERT_EQ(bcmx_lplist_init(&list, 1, 0), 0);
    EXPECT_EQ(bcmx_lplist_add(&list, 3), 0);
    bcmx_lplist_free(&list);
}

}  // namespace
