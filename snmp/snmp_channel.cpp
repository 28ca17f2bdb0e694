// The MIB request channel: per key (major 0-1, minor 0-7) the callbacks in
// registration order. Lists only grow: a callback is written before the
// count that publishes it, so a post never takes a lock and never sees a
// half-made entry.
#include <atomic>
#include <mutex>

#include "snmp/snmp_agent.h"

namespace {
constexpr int MAJORS = 2, MINORS = 8, PER_KEY = 8;
struct channel_node {
    snmpprov_channel_fn fn;
    void* client;
};
struct channel_key {
    channel_node nodes[PER_KEY];
    std::atomic<int> count{0};
};
channel_key g_keys[MAJORS][MINORS];
std::mutex g_register_mu;

channel_key* key_at(int major, int minor) {
    if (major < 0 || major >= MAJORS || minor < 0 || minor >= MINORS) return nullptr;
    return &g_keys[major][minor];
}
}  // namespace

int snmpprov_channel_register(int major, int minor, snmpprov_channel_fn fn, void* client) {
    channel_key* k = key_at(major, minor);
    if (k == nullptr || fn == nullptr) return -1;
    std::lock_guard lk(g_register_mu);
    const int n = k->count.load(std::memory_order_relaxed);
    if (n >= PER_KEY) return -1;
    k->nodes[n] = channel_node{fn, client};
    k->count.store(n + 1, std::memory_order_release);
    return 0;
}

int snmpprov_channel_post(int major, int minor, void* block) {
    channel_key* k = key_at(major, minor);
    if (k == nullptr) return -1;
    const int n = k->count.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i) (void)k->nodes[i].fn(major, minor, block, k->nodes[i].client);
    return 0;
}
