// UPnP device glue: the settings with their ranges and item, the start and
// stop of the device with the thread "UpnpDevThd", and the reaction to
// address changes of "eth1".
#include "netservices/upnp.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/sal.h"
#include "core/settings_items.h"
#include "netservices/net_util.h"

// SSDP is done by the board itself (upnp_ssdp.cpp), not by libupnp. The
// board needs only its discovery: M-SEARCH answers and NOTIFY messages
// that name the description on the web port. libupnp 1.8.4 brings with it
// an HTTP server (GENA subscriptions, SOAP control) that no peer of this
// device needs and that crashes on a request line without a path, and it
// holds every search answer MX seconds with no bound. Without the library
// no such server exists, whatever an update of it would start.

namespace {

constexpr unsigned ITEM_VERSION = 1;
constexpr int DEV_THREAD_STACK = 32768;
constexpr int DEV_THREAD_PRIO = 6;
constexpr size_t URL_MAX = 200;

// Invariant: the settings are atomics, so the SSDP sending reads them
// without "UPNP_LOCK"; changes and the device's life are made under it.
// state is 1 from the moment a start made the device thread until a stop
// or a failed initialisation; handle names a registered device only while
// SSDP runs (state 1, initialisation done).
struct upnp_glue {
    std::atomic<uint32_t> state{0};
    std::atomic<uint32_t> expiry{UPNP_EXPIRY_DEFAULT};
    std::atomic<uint32_t> ttl{UPNP_TTL_DEFAULT};
    std::atomic<uint32_t> copies{UPNP_COPIES_DEFAULT};
    std::atomic<int> send{1};
    std::atomic<int> in_progress{0};
    std::atomic<int> start_pending{0};
    std::atomic<int> handle{-1};
    std::atomic<bool> running{false};  // SSDP runs
    std::atomic<int> wait{0};          // the running start waits for the thread
    char address[16] = {};             // where SSDP runs, while it runs
};
upnp_glue g_upnp;

// "UPNP_LOCK" lives for the whole run, so a setter never meets one that a
// stop is destroying.
sal_sem_t upnp_sem() {
    static sal_sem_t s = sal_sem_create("UPNP_LOCK", sal_sem_BINARY, 1);
    return s;
}

// One start's signalling: "UPNP_PEND_LOCK", which lets the device thread
// begin and then parks it until the stop, and, for a start that waits, the
// initialisation-done semaphore. Each start has its own, shared by the
// starter, its thread and the glue, so a thread of an earlier start can
// never take a later start's signal, and a semaphore is destroyed only when
// no one can give it any more.
struct dev_start {
    sal_sem_t pend = sal_sem_create("UPNP_PEND_LOCK", sal_sem_BINARY, 0);
    sal_sem_t init_done = nullptr;
    explicit dev_start(bool wait) {
        if (wait) init_done = sal_sem_create("UPNP_PEND_LOCK", sal_sem_BINARY, 0);
    }
    ~dev_start() {
        if (pend) sal_sem_destroy(pend);
        if (init_done) sal_sem_destroy(init_done);
    }
    dev_start(const dev_start&) = delete;
    dev_start& operator=(const dev_start&) = delete;
};
std::atomic<std::shared_ptr<dev_start>> g_start;

// "UPNP_LOCK" held for a scope.
class upnp_lock {
public:
    upnp_lock() : held_(upnp_sem() && sal_sem_take(upnp_sem(), sal_sem_FOREVER) == 0) {}
    ~upnp_lock() {
        if (held_) sal_sem_give(upnp_sem());
    }
    upnp_lock(const upnp_lock&) = delete;
    upnp_lock& operator=(const upnp_lock&) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

net_if_info eth1_info() {
    net_if_info i{};
    net_util_if_info_get("eth1", &i, 0);
    i.ipaddr[sizeof i.ipaddr - 1] = 0;
    i.netmask[sizeof i.netmask - 1] = 0;
    return i;
}

bool up(int32_t state) { return state == 2 || state == 3; }

void desc_url(char (&url)[URL_MAX], const char* address) {
    std::snprintf(url, sizeof url, "http://%s:%d/%s", address, UPNP_WEB_PORT, UPNP_DESC_FILE);
}

// The device's one handle: it names a registered device.
constexpr int DEVICE_HANDLE = 1;

// SSDP up on `address`, the device registered under `url` (made from the
// address when null) and announced; under "UPNP_LOCK". false with nothing
// running.
bool FL_UPNP_LibraryStart(const char* address, const char* url_in, const char* who) {
    char url[URL_MAX];
    if (url_in) std::snprintf(url, sizeof url, "%s", url_in);
    else desc_url(url, address);
    log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Registering the RootDevice\n\t with desc_doc_url: %s\n", who, url);
    g_upnp.send = 1;
    if (upnp_ssdp_start(address, eth1_info().netmask, url) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: BKend:Error in UpnpInit :%d\n", who, -1);
        return false;
    }
    std::snprintf(g_upnp.address, sizeof g_upnp.address, "%s", address);
    g_upnp.running = true;
    g_upnp.handle = DEVICE_HANDLE;
    return true;
}

// SSDP stopped and the device withdrawn (its bye-bye, unless one was sent
// already); under "UPNP_LOCK".
void FL_UPNP_LibraryStop(const char*) {
    if (!g_upnp.running) return;
    upnp_ssdp_stop();
    if (g_upnp.send) upnp_send_byebye(g_upnp.handle, g_upnp.address);
    g_upnp.running = false;
    g_upnp.handle = -1;
}

// The device thread: initialises the device once its start lets it, then
// stays parked until the stop.
void FL_UPNP_DeviceInit(void* arg) {
    auto* held = static_cast<std::shared_ptr<dev_start>*>(arg);
    const std::shared_ptr<dev_start> start = *held;
    delete held;
    bool ok = false;
    {
        const bool pend = sal_sem_take(start->pend, sal_sem_FOREVER) == 0;
        upnp_lock lock;
        if (!pend || !lock.held()) {
            log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Unable to acquire lock\n", __func__);
        } else if (g_upnp.state == 1 && g_start.load() == start) {  // not stopped meanwhile
            const net_if_info eth1 = eth1_info();
            ok = FL_UPNP_LibraryStart(eth1.ipaddr, nullptr, __func__);
        }
        if (ok) {
            log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Advertisements sent\n", __func__);
        } else if (g_start.load() == start) {
            g_upnp.state = 0;
            g_upnp.send = 0;
        }
        g_upnp.in_progress = 0;
    }
    if (start->init_done) sal_sem_give(start->init_done);
    // Parked until the stop gives "UPNP_PEND_LOCK".
    if (ok) sal_sem_take(start->pend, sal_sem_FOREVER);
    sal_thread_exit(0);
}

// Re-announces the running device under the interface's new address.
void FL_UPNP_DeviceChange(const net_if_info* info) {
    char url[URL_MAX];
    desc_url(url, info->ipaddr);
    upnp_lock lock;
    if (!lock.held() || g_upnp.state != 1 || !g_upnp.running) return;
    // The send flag goes back to 1 with the new start: until then it tells
    // whether the old address has said its bye-bye.
    int handle = g_upnp.handle;
    if (upnp_readvertise(&handle, url, info->ipaddr) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Error in updating sdk info \n", __func__);
        g_upnp.running = false;
        g_upnp.handle = -1;
        return;
    }
    g_upnp.handle = handle;
}

}  // namespace

int upnp_readvertise(int* handle, const char* url, const char* address) {
    if (!handle || *handle < 0) return UPNP_E_HANDLE;
    FL_UPNP_LibraryStop(__func__);
    if (!FL_UPNP_LibraryStart(address, url, __func__)) return UPNP_E_SDK;
    *handle = g_upnp.handle;
    return 0;
}

namespace {

void FL_UPNP_NetObserver(const char* ifname, void*) {
    if (!ifname || std::strcmp(ifname, "eth1") != 0) return;
    const net_if_info info = eth1_info();
    if (up(info.state)) FE_UPNP_HandleIpUpdate(&info, 0);
    else if (info.state == -1) FE_UPNP_HandleIpUpdate(&info, 1);
}

void FL_UPNP_SetDefaultConfig() {
    log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Setting Default Configuration\n", __func__);
    g_upnp.state = 0;
    g_upnp.expiry = UPNP_EXPIRY_DEFAULT;
    g_upnp.ttl = UPNP_TTL_DEFAULT;
    g_upnp.copies = UPNP_COPIES_DEFAULT;
}

// One value's getter: -4 for a null pointer, -11 without the lock.
int get_value(const std::atomic<uint32_t>& v, uint32_t* out, const char* who) {
    if (!out) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s:  Invalid Parameter\n", who);
        return UPNP_E_PARAM;
    }
    upnp_lock lock;
    if (!lock.held()) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Unable to acquire lock\n", who);
        return UPNP_E_LOCK;
    }
    *out = v;
    return UPNP_OK;
}

// One value's setter within [low, high].
int set_value(std::atomic<uint32_t>& v, uint32_t value, uint32_t low, uint32_t high, const char* who) {
    if (value < low || value > high) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s:  Value Out of Range\n", who);
        return UPNP_E_PARAM;
    }
    upnp_lock lock;
    if (!lock.held()) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Unable to acquire lock\n", who);
        return UPNP_E_LOCK;
    }
    v = value;
    return UPNP_OK;
}

constexpr uint32_t NO_LIMIT = 0xffffffffu;

}  // namespace

void FE_UPNP_Init() {
    log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Initializing UPNP \n", __func__);
    upnp_sem();
    FL_UPNP_SetDefaultConfig();
    net_util_observer_register(FL_UPNP_NetObserver, nullptr);
}

int FE_UPNP_GetState(uint32_t* state) {
    const int rc = get_value(g_upnp.state, state, __func__);
    if (rc == UPNP_OK) *state = *state != 0 ? 1 : 0;
    return rc;
}

int FE_UPNP_SetState(uint32_t state) {
    if (state == 1) {
        log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Initializing UPNP \n", __func__);
        if (!up(eth1_info().state)) {
            g_upnp.start_pending = 1;
            log_printf(LOG_LEVEL_INFO, LOG_UPNP,
                       "%s: UPNP will be initialized lateras the expected interface is not up\n", __func__);
            return UPNP_OK;
        }
        if (!g_upnp.start_pending && FE_UPNP_Start(1) != 1) {
            log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Start failed\n", __func__);
            return UPNP_E_START;
        }
        return UPNP_OK;
    }
    g_upnp.start_pending = 0;
    if (FE_UPNP_Stop(0) != 1) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Stop failed\n", __func__);
        return UPNP_E_LOCK;
    }
    return UPNP_OK;
}

int FE_UPNP_GetAdvtExpTime(uint32_t* v) { return get_value(g_upnp.expiry, v, __func__); }
int FE_UPNP_GetTTL(uint32_t* v) { return get_value(g_upnp.ttl, v, __func__); }
int FE_UPNP_GetNumPkts(uint32_t* v) { return get_value(g_upnp.copies, v, __func__); }
int FE_UPNP_SetAdvtExpTime(uint32_t v) { return set_value(g_upnp.expiry, v, UPNP_EXPIRY_MIN, NO_LIMIT, __func__); }
int FE_UPNP_SetTTL(uint32_t v) { return set_value(g_upnp.ttl, v, UPNP_TTL_MIN, NO_LIMIT, __func__); }
int FE_UPNP_SetNumPkts(uint32_t v) { return set_value(g_upnp.copies, v, UPNP_COPIES_MIN, UPNP_COPIES_MAX, __func__); }

int FE_UPNP_InProgress() { return g_upnp.in_progress; }

int FE_UPNP_Start(int wait) {
    std::shared_ptr<dev_start> start;
    {
        upnp_lock lock;
        if (!lock.held()) {
            log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Unable to acquire lock\n", __func__);
            return 0;
        }
        // A second start while the device runs (or starts) changes nothing.
        if (g_upnp.state == 1) return 1;
        start = std::make_shared<dev_start>(wait != 0);
        if (!start->pend) {
            log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Lock create failed\n", __func__);
            return 0;
        }
        if (wait && !start->init_done) {
            log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: UpnpInitSem create failed\n", __func__);
            return 0;
        }
        g_upnp.in_progress = 1;
        g_start.store(start);
        auto* arg = new std::shared_ptr<dev_start>(start);
        if (sal_thread_create("UpnpDevThd", DEV_THREAD_STACK, DEV_THREAD_PRIO, FL_UPNP_DeviceInit, arg) ==
            SAL_THREAD_ERROR) {
            delete arg;
            log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Upnp device thread create failed\n", __func__);
            g_start.store(nullptr);
            g_upnp.state = 0;
            g_upnp.in_progress = 0;
            return 0;
        }
        g_upnp.state = 1;
    }
    if (!wait) return 1;  // the thread waits for FE_UPNP_SignalInit
    sal_sem_give(start->pend);
    if (sal_sem_take(start->init_done, sal_sem_FOREVER) != 0) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Unable to acquire upnp init lock\n", __func__);
        return 0;
    }
    return g_upnp.state == 1 ? 1 : 0;
}

int FE_UPNP_Stop(int) {
    log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Stopping UPNP\n", __func__);
    if (g_upnp.state != 1) {
        log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Uninit called when not initted\n", __func__);
        return 1;
    }
    std::shared_ptr<dev_start> start;
    {
        upnp_lock lock;
        if (!lock.held()) {
            log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Unable to acquire lock\n", __func__);
            return 0;
        }
        log_printf(LOG_LEVEL_DEBUG, LOG_UPNP, "%s: Un-Initializing UPNP\n", __func__);
        g_upnp.state = 0;
        FL_UPNP_LibraryStop(__func__);
        start = g_start.exchange(nullptr);
    }
    // The device thread ends (or, not begun yet, finds itself stopped).
    if (start) sal_sem_give(start->pend);
    return 1;
}

void FE_UPNP_SignalInit() {
    if (std::shared_ptr<dev_start> start = g_start.load()) sal_sem_give(start->pend);
}

int FL_UPNP_InterfaceReady() { return eth1_info().state != -1 ? 1 : 0; }

void FE_UPNP_PreIpChange(const char* ifname) {
    if (!ifname || std::strcmp(ifname, "eth1") != 0) return;
    if (up(eth1_info().state)) FE_UPNP_SendSsdpBye();
}

void FE_UPNP_SendSsdpBye() {
    if (g_upnp.state != 1) return;
    const net_if_info eth1 = eth1_info();
    if (upnp_send_byebye(g_upnp.handle, eth1.ipaddr) != 0)
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Error in sending bye-bye \n", __func__);
    g_upnp.send = 0;
}

void FE_UPNP_HandleIpUpdate(const net_if_info* info, int down) {
    if (!info) {
        log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: NULL parameter passed\n", __func__);
        return;
    }
    if (g_upnp.start_pending) {
        if (down) return;  // still pending
        if (FE_UPNP_Start(1) != 1) log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Start failed\n", __func__);
        g_upnp.start_pending = 0;
        return;
    }
    if (g_upnp.state != 1) return;
    if (down) g_upnp.send = 0;
    else FL_UPNP_DeviceChange(info);
}

int FL_UPNP_GetSendAvt() { return g_upnp.send; }
uint32_t FL_UPNP_GetAdvtExpTime() { return g_upnp.expiry; }
uint32_t FL_UPNP_GetTTL() { return g_upnp.ttl; }
uint32_t FL_UPNP_GetNumPkts() { return g_upnp.copies; }

int FE_UPNP_Serializer(int op, const serialize_access* access) {
    return sized_item(op, access, ITEM_VERSION, UPNP_ITEM_SIZE,
        [](item_image& im) {
            uint32_t state = 0;
            FE_UPNP_GetState(&state);
            im.u32(state);
            im.u32(g_upnp.expiry);
            im.u32(g_upnp.ttl);
            im.u32(g_upnp.copies);
            im.zeros(2);
        },
        [](item_image& im) {
            const uint32_t state = im.get_u32(), expiry = im.get_u32(), ttl = im.get_u32(), copies = im.get_u32();
            im.skip(2);
            struct value {
                uint32_t want;
                std::atomic<uint32_t>& now;
                int (*set)(uint32_t);
                const char* failed;  // what the log says
            };
            const value values[] = {
                {expiry, g_upnp.expiry, FE_UPNP_SetAdvtExpTime, "Failed to set the Advertisement time"},
                {ttl, g_upnp.ttl, FE_UPNP_SetTTL, "Failed to set TTL"},
                {copies, g_upnp.copies, FE_UPNP_SetNumPkts, "Failed to set Packet repeat count"},
            };
            for (const value& v : values) {
                if (v.want != v.now && v.set(v.want) != UPNP_OK) {
                    log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: %s\n", "FE_UPNP_Serializer", v.failed);
                    return false;
                }
            }
            uint32_t now = 0;
            FE_UPNP_GetState(&now);
            if (state != now && FE_UPNP_SetState(state) != UPNP_OK) {
                log_printf(LOG_LEVEL_ERROR, LOG_UPNP, "%s: Failed to set the UPNP state variable\n", "FE_UPNP_Serializer");
                return false;
            }
            return true;
        });
}
