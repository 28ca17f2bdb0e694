// Port authentication: each port's 802.1X mode programmed through the chip's
// port security services, the list of MAC addresses authorised on a port
// mirrored into the chip's secure-address table, and authorised ports
// falling back to unauthorised when their link goes down.
#include "switchapi/auth.h"

#include <atomic>
#include <cstring>

#include "chip/cm.h"
#include "chip/drv_services.h"
#include "chip/port.h"
#include "chip/soc_control.h"
#include "core/sal.h"
#include "switchapi/link.h"
#include "switchapi/robo_unit.h"

namespace {

// States and mask bits of the chip's port security service.
enum : uint32_t {
    SEC_STATE_NO_AUTH = 1,
    SEC_STATE_UNAUTH = 2,
    SEC_STATE_AUTH = 3,
    // The mask numbering differs from the API's mode bits, so a mode has to be translated and not
    // passed through: BCM_AUTH_LINK_KEEP is 0x40 in a mode but 0x100 here, where 0x40 means
    // transmitter off.
    SEC_MASK_SA_NUM = 0x08,
    SEC_MASK_RESERVED = 0x20,
    SEC_MASK_TX_OFF = 0x40,
    SEC_MASK_APPLY_MODE = 0x80,
    SEC_MASK_LINK_KEEP = 0x100,
    SEC_MASK_FLAG_0X80 = 0x200,
};

// Secure-address operations of the chip's MAC service.
enum : uint32_t {
    MAC_TYPE_SECURE_ADD = 8,
    MAC_TYPE_SECURE_DELETE = 9,
    MAC_TYPE_SECURE_CLEAR = 10,
};

// The authorised-mode address-security bits and their mask bits, lowest
// mode bit first.
struct sec_bit {
    uint32_t mode_bit;
    uint32_t mask_bit;
};
// The order of the entries decides the result: authorised_mask stops at the first mode bit it
// finds set, so moving an entry changes which type wins when a caller gives several.
constexpr sec_bit SEC_BITS[] = {
    {BCM_AUTH_SEC_NONE, 0x1},      {BCM_AUTH_SEC_STATIC_ACCEPT, 0x2}, {BCM_AUTH_SEC_STATIC_REJECT, 0x4},
    {BCM_AUTH_SEC_SA_NUM, 0x8},    {BCM_AUTH_SEC_SA_MATCH, 0x10},     {BCM_AUTH_SEC_0X200000, 0x800},
    {BCM_AUTH_SEC_0X400000, 0x1000},
};

// Security types of bcm_robo_auth_sec_mode_set and their port properties.
struct sec_type {
    uint32_t type;
    uint32_t prop;
};
// BCM_AUTH_SEC_0X200000 and BCM_AUTH_SEC_0X400000 have no property here, so
// bcm_robo_auth_sec_mode_set answers BCM_E_PARAM for them although a mode word may carry them.
constexpr sec_type SEC_TYPES[] = {
    {BCM_AUTH_SEC_NONE, DRV_PORT_PROP_SEC_MODE_NONE},
    {BCM_AUTH_SEC_STATIC_ACCEPT, DRV_PORT_PROP_SEC_MODE_STATIC_ACCEPT},
    {BCM_AUTH_SEC_STATIC_REJECT, DRV_PORT_PROP_SEC_MODE_STATIC_REJECT},
    {BCM_AUTH_SEC_SA_NUM, DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_NUM},
    {BCM_AUTH_SEC_SA_MATCH, DRV_PORT_PROP_SEC_MODE_DYNAMIC_SA_MATCH},
};
// Exclusive bound: 0 to 4095 are accepted.
constexpr int SEC_SA_NUM_LIMIT = 4096;

// Size of the per-port arrays, so valid indexes are 0 to 26. Every function that indexes by port
// has to check against it first.
constexpr int AUTH_PORTS = 27;

// A singly linked node from sal_alloc. The list owns its nodes; one taken out by maclist_remove
// belongs to the caller, who frees it with sal_free.
struct maclist {
    uint8_t mac[6];
    maclist* next;
};

// The mode is the word as the caller gave it, stored after the chip accepted its translation. The
// count must equal the length of the list, so both change together under the unit's lock.
struct auth_port_state {
    uint32_t mode;
    int mac_count;
    int sec_value;
    uint32_t sec_type;
    maclist* macs;
};

struct auth_unit_state {
    uint32_t initialised;
    auth_port_state ports[AUTH_PORTS];
};

// Kept apart from auth_unit_state because init clears that one whole: the user's callback and the
// registration mark have to survive a repeated init, or the link handler would be registered a
// second time.
struct auth_callback {
    uint32_t link_registered;
    bcm_auth_cb_t unauth_cb;
    void* cookie;
};

auth_unit_state auth_state[BCM_UNITS_MAX];
auth_callback auth_cb[BCM_UNITS_MAX];

// A port's mode is read by the link-scan thread's callback while management
// threads set it: both go through these.
uint32_t mode_of(int unit, bcm_port_t port) {
    // Relaxed order is enough, since the mode word stands alone: a reader needs an untorn value,
    // and no other data is published through it.
    return std::atomic_ref<uint32_t>(auth_state[unit].ports[port].mode).load(std::memory_order_relaxed);
}
void mode_put(int unit, bcm_port_t port, uint32_t mode) {
    std::atomic_ref<uint32_t>(auth_state[unit].ports[port].mode).store(mode, std::memory_order_relaxed);
}
// Ports able to authenticate, for the whole system (every init writes it).
bcm_pbmp_t auth_pbmp = 0;
// Management threads add and remove addresses side by side; the lists and
// counts change only under this lock.
sal_mutex_t auth_lock[BCM_UNITS_MAX];

// The IEEE 802.1X group address that EAPOL frames are sent to. It belongs to no single station, so
// bcm_robo_auth_mac_add refuses it as an authorised address.
const uint8_t EAPOL_GROUP_MAC[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};

// Holds the unit's lock for a scope, so each early return in the address functions releases it.
// Before the first init there is no mutex yet, and the guard then does nothing.
class list_guard {
public:
    explicit list_guard(int unit) : m_(auth_lock[unit]) {
        if (m_) sal_mutex_take(m_, sal_mutex_FOREVER);
    }
    ~list_guard() {
        if (m_) sal_mutex_give(m_);
    }
    // A copy would give the same mutex back twice.
    list_guard(const list_guard&) = delete;
    list_guard& operator=(const list_guard&) = delete;

private:
    sal_mutex_t m_;
};

// ---- authorised-MAC lists --------------------------------------------------

int maclist_lookup(maclist* list, const uint8_t* mac) {
    for (maclist* n = list; n != nullptr; n = n->next) {
        if (std::memcmp(n->mac, mac, 6) == 0) return 1;
    }
    return 0;
}

// The new node goes to the head, and the list is touched only once the allocation has succeeded,
// so BCM_E_EXISTS and BCM_E_MEMORY leave it as it was. The node argument may be null.
int maclist_insert(maclist** list, const uint8_t* mac, maclist** node) {
    if (maclist_lookup(*list, mac)) return BCM_E_EXISTS;
    maclist* n = static_cast<maclist*>(sal_alloc(sizeof(maclist), "maclist"));
    if (n == nullptr) return BCM_E_MEMORY;
    std::memcpy(n->mac, mac, 6);
    n->next = *list;
    *list = n;
    if (node) *node = n;
    return BCM_E_NONE;
}

// Walks the links rather than the nodes: link points at the pointer leading to the current node,
// so removing the head needs no special case. The node comes back detached with its next pointer
// cleared, and the caller must free it.
int maclist_remove(maclist** list, const uint8_t* mac, maclist** node) {
    for (maclist** link = list; *link != nullptr; link = &(*link)->next) {
        if (std::memcmp((*link)->mac, mac, 6) == 0) {
            *node = *link;
            *link = (*link)->next;
            (*node)->next = nullptr;
            return BCM_E_NONE;
        }
    }
    return BCM_E_NOT_FOUND;
}

// Frees every node and leaves the head null. An already empty list gives BCM_E_EMPTY, which
// bcm_robo_auth_mac_delete_all hands on to its caller.
int maclist_destroy(maclist** list) {
    if (*list == nullptr) return BCM_E_EMPTY;
    while (*list != nullptr) {
        maclist* n = *list;
        *list = n->next;
        sal_free(n);
    }
    return BCM_E_NONE;
}

// ---- checks ----------------------------------------------------------------

bool is_bcm5324(int unit) { return (SOC_INFO(unit).chip & SOC_CLASS_BCM5324) != 0; }

// -3 for a bad unit, -17 before init, -16 without a capable port.
int check_unit(int unit) {
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!auth_state[unit].initialised) return BCM_E_INIT;
    // Testing word 0 covers the whole bitmap, because init fills it from a 32-bit device property.
    if (SOC_PBMP_WORD_GET(auth_pbmp, 0) == 0) return BCM_E_UNAVAIL;
    return BCM_E_NONE;
}

// The bound on AUTH_PORTS keeps later indexing of the ports array in range, even if the unit has
// more ports. Beyond that, the port must be an Ethernet port and among those the chip reported as
// able to authenticate.
bool port_valid(int unit, bcm_port_t port) {
    if (!bcm_robo_port_valid(unit, port) || port >= AUTH_PORTS) return false;
    return SOC_PBMP_MEMBER(SOC_INFO(unit).ether.bitmap, port) && SOC_PBMP_MEMBER(auth_pbmp, port);
}

// The address and security-mode operations also refuse gigabit ports here.
int check_mac_port(int unit, bcm_port_t port) {
    if (is_bcm5324(unit) && SOC_PBMP_MEMBER(SOC_INFO(unit).ge.bitmap, port)) return BCM_E_BADID;
    return port_valid(unit, port) ? BCM_E_NONE : BCM_E_BADID;
}

// The 1 is widened to the bitmap type before the shift, so the shift is done in that type's width
// and not in int.
bcm_pbmp_t port_pbmp(bcm_port_t port) { return bcm_pbmp_t(1) << port; }

// Translates an authorised mode into the service's mask. For example 0xA0024, which is AUTH,
// SEC_MODE_APPLY, STATIC_ACCEPT and SA_NUM, gives 0x80 for the apply bit and 0x2 for
// STATIC_ACCEPT, the first match; SA_NUM is dropped and the result is 0x82.
uint32_t authorised_mask(uint32_t mode) {
    uint32_t mask = 0;
    if (mode & BCM_AUTH_SEC_MODE_APPLY) mask |= SEC_MASK_APPLY_MODE;
    if (mode & BCM_AUTH_LINK_KEEP) mask |= SEC_MASK_LINK_KEEP;
    if (mode & BCM_AUTH_FLAG_0X80) mask |= SEC_MASK_FLAG_0X80;
    uint32_t sec = 0x1;  // no address security when no type is given
    for (const sec_bit& b : SEC_BITS) {
        if (mode & b.mode_bit) {
            sec = b.mask_bit;
            break;
        }
    }
    return mask | sec;
}

// Frees the lists of the ports in pbmp and zeroes their counts, leaving the chip's table alone. It
// takes no lock itself, so init and detach call it with the unit's lock held. Bits above port 26
// are ignored, which lets callers pass an all-ones bitmap.
void free_lists(int unit, bcm_pbmp_t pbmp) {
    auth_unit_state& st = auth_state[unit];
    for (int port = 0; port < AUTH_PORTS; port++) {
        if (!SOC_PBMP_MEMBER(pbmp, port)) continue;
        maclist_destroy(&st.ports[port].macs);  // an empty list's -5 means nothing here
        st.ports[port].mac_count = 0;
    }
}

}  // namespace

// ---- dispatch stubs --------------------------------------------------------

int bcm_auth_detach(int unit) { return BCM_DISPATCH(auth_detach, unit); }
int bcm_auth_egress_get(int unit, bcm_port_t port, int* enable) {
    return BCM_DISPATCH(auth_egress_get, unit, port, enable);
}
int bcm_auth_egress_set(int unit, bcm_port_t port, int enable) {
    return BCM_DISPATCH(auth_egress_set, unit, port, enable);
}
int bcm_auth_init(int unit) { return BCM_DISPATCH(auth_init, unit); }
int bcm_auth_mac_add(int unit, bcm_port_t port, bcm_mac_t mac) { return BCM_DISPATCH(auth_mac_add, unit, port, mac); }
int bcm_auth_mac_delete(int unit, bcm_port_t port, bcm_mac_t mac) {
    return BCM_DISPATCH(auth_mac_delete, unit, port, mac);
}
int bcm_auth_mac_delete_all(int unit, bcm_port_t port) { return BCM_DISPATCH(auth_mac_delete_all, unit, port); }
int bcm_auth_mode_get(int unit, bcm_port_t port, uint32_t* modep) {
    return BCM_DISPATCH(auth_mode_get, unit, port, modep);
}
int bcm_auth_mode_set(int unit, bcm_port_t port, uint32_t mode) {
    return BCM_DISPATCH(auth_mode_set, unit, port, mode);
}
int bcm_auth_unauth_callback(int unit, bcm_auth_cb_t func, void* cookie) {
    return BCM_DISPATCH(auth_unauth_callback, unit, func, cookie);
}

// ---- implementation --------------------------------------------------------

int bcm_robo_auth_init(int unit) {
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_init()..\n");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t cap = 0;
    int rv = sv->dev_prop_get(unit, DRV_DEV_PROP_AUTH_PBMP, &cap);
    if (rv < 0) return rv;
    auth_pbmp = bcm_pbmp_t(cap);
    if (cap == 0) return BCM_E_UNAVAIL;

    // Created once and reused by later inits, since another thread may be waiting on it.
    if (auth_lock[unit] == nullptr) {
        auth_lock[unit] = sal_mutex_create("auth");
        if (auth_lock[unit] == nullptr) return BCM_E_MEMORY;
    }
    {
        // A repeated init (bcm_clear, bcm_init) must not lose the nodes.
        list_guard g(unit);
        free_lists(unit, ~bcm_pbmp_t(0));
        // This also clears the initialised mark, so if the security_set below fails, the other
        // calls answer BCM_E_INIT until an init gets past it.
        auth_state[unit] = auth_unit_state{};
    }

    const bcm_pbmp_t pbmp = SOC_INFO(unit).ether.bitmap & auth_pbmp;
    rv = sv->security_set(unit, pbmp, SEC_STATE_NO_AUTH, 0x1);
    if (rv < 0) return rv;

    auth_state[unit].initialised = 1;
    // Matches the stored modes to the state just programmed. Ports outside the bitmap keep mode 0,
    // which the link handler ignores.
    for (int port = 0; port < AUTH_PORTS; port++) {
        if (SOC_PBMP_MEMBER(pbmp, port)) mode_put(unit, port, BCM_AUTH_MODE_UNCONTROLLED);
    }
    // The mark is set only after a successful registration, so a later init tries again if this
    // one fails.
    if (!auth_cb[unit].link_registered) {
        rv = bcm_linkscan_register(unit, _bcm_robo_auth_linkscan_cb);
        if (rv < 0) return rv;
        auth_cb[unit].link_registered = 1;
    }
    return BCM_E_NONE;
}

// Returns the ports to the uncontrolled state by running init again, then forgets the callback and
// unregisters the link handler. It needs an initialised unit with a capable port, as check_unit
// demands.
int bcm_robo_auth_detach(int unit) {
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_detach()..\n");
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    bcm_pbmp_t pbmp = SOC_INFO(unit).ether.bitmap & auth_pbmp;
    // On this chip check_mac_port refuses gigabit ports, so no address can have been listed on
    // them.
    if (is_bcm5324(unit)) pbmp &= ~SOC_INFO(unit).ge.bitmap;
    {
        // The scope ends before bcm_auth_init is called, because init takes the same lock itself.
        list_guard g(unit);
        free_lists(unit, pbmp);
    }
    rv = bcm_auth_init(unit);
    if (rv < 0) return rv;
    auth_cb[unit].unauth_cb = nullptr;
    auth_cb[unit].cookie = nullptr;
    if (auth_cb[unit].link_registered) {
        // This has to follow the init above: init registers the handler whenever the mark is
        // clear, so unregistering first would put it straight back.
        rv = bcm_linkscan_unregister(unit, _bcm_robo_auth_linkscan_cb);
        if (rv < 0) return rv;
        auth_cb[unit].link_registered = 0;
    }
    return BCM_E_NONE;
}

// Translates the mode word into a security state and mask, programs the port, and stores the word
// only if the chip took it; after a failure mode_get still reports the previous mode.
int bcm_robo_auth_mode_set(int unit, bcm_port_t port, uint32_t mode) {
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_mode_set()..port=%d, mode=0x%x\n", port, mode);
    if (!port_valid(unit, port)) return BCM_E_BADID;

    uint32_t state = 0, mask = 0;
    // If several mode bits are set, the first test that matches wins: uncontrolled, then
    // unauthorised, then authorised. A word with none of them is refused.
    if (mode & BCM_AUTH_MODE_UNCONTROLLED) {
        state = SEC_STATE_NO_AUTH;
    } else if (mode & BCM_AUTH_MODE_UNAUTH) {
        state = SEC_STATE_UNAUTH;
        // Either way the SA_NUM bit is set: 0x48 with BCM_AUTH_BLOCK_INOUT, 0x28 without it.
        mask = SEC_MASK_SA_NUM | ((mode & BCM_AUTH_BLOCK_INOUT) ? SEC_MASK_TX_OFF : SEC_MASK_RESERVED);
    } else if (mode & BCM_AUTH_MODE_AUTH) {
        state = SEC_STATE_AUTH;
        mask = authorised_mask(mode);
    } else {
        return BCM_E_PARAM;
    }
    rv = DRV_SERVICES(unit)->security_set(unit, port_pbmp(port), state, mask);
    if (rv < 0) return rv;
    mode_put(unit, port, mode);
    return BCM_E_NONE;
}

// Answers from the stored word, not from the chip, so bits without a chip effect come back as they
// were set.
int bcm_robo_auth_mode_get(int unit, bcm_port_t port, uint32_t* modep) {
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    if (!port_valid(unit, port)) return BCM_E_BADID;
    if (modep == nullptr) return BCM_E_PARAM;
    *modep = mode_of(unit, port);
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_mode_get()....port=%d, mode=0x%x\n", port, *modep);
    return BCM_E_NONE;
}

// One callback per unit: a new one replaces the old, and null turns the notice off. The cookie is
// handed back unchanged. The link handler makes the call, so it runs on the link-scan thread.
int bcm_robo_auth_unauth_callback(int unit, bcm_auth_cb_t func, void* cookie) {
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_unauth_callback()..\n");
    if (!bcm_robo_unit_valid(unit)) return BCM_E_UNIT;
    if (!auth_state[unit].initialised) return BCM_E_INIT;
    auth_cb[unit].unauth_cb = func;
    auth_cb[unit].cookie = cookie;
    return BCM_E_NONE;
}

// In any other mode the request is accepted and ignored: the caller gets BCM_E_NONE and the chip
// is not touched.
int bcm_robo_auth_egress_set(int unit, bcm_port_t port, int enable) {
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_egress_set()..\n");
    if (!port_valid(unit, port)) return BCM_E_BADID;
    const uint32_t mode = mode_of(unit, port);
    // The transmitter is only switched while the port is held fully blocked.
    if (!(mode & BCM_AUTH_MODE_UNAUTH) || !(mode & BCM_AUTH_BLOCK_INOUT)) return BCM_E_NONE;
    rv = DRV_SERVICES(unit)->port_prop17_set(unit, port_pbmp(port), enable ? 1 : 0);
    return rv < 0 ? rv : BCM_E_NONE;
}

// Reads the chip's setting whatever the port's mode is, unlike the set, which acts only on a fully
// blocked port.
int bcm_robo_auth_egress_get(int unit, bcm_port_t port, int* enable) {
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_egress_get()..\n");
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    if (!port_valid(unit, port)) return BCM_E_BADID;
    if (enable == nullptr) return BCM_E_PARAM;
    uint32_t v = 0;
    rv = DRV_SERVICES(unit)->port_prop17_get(unit, uint32_t(port), &v);
    if (rv < 0) return rv;
    *enable = int(v);
    return BCM_E_NONE;
}

// Adds an address to the chip first and the list second, under one lock, so that the two stay the
// same. The limit per port comes from the chip. Fullness is tested before duplicates, so a listed
// address offered to a full port gives BCM_E_FULL, not BCM_E_EXISTS.
int bcm_robo_auth_mac_add(int unit, bcm_port_t port, bcm_mac_t mac) {
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_mac_add()..\n");
    rv = check_mac_port(unit, port);
    if (rv < 0) return rv;
    static const uint8_t zero[6] = {0, 0, 0, 0, 0, 0};
    if (mac == nullptr || std::memcmp(mac, zero, 6) == 0) return BCM_E_PARAM;
    if (std::memcmp(mac, EAPOL_GROUP_MAC, 6) == 0) return BCM_E_PARAM;

    const drv_services_t* sv = DRV_SERVICES(unit);
    uint32_t max = 0;
    rv = sv->dev_prop_get(unit, DRV_DEV_PROP_SEC_MAC_NUM_PER_PORT, &max);
    if (rv < 0) return rv;
    if (max == 0) return BCM_E_UNAVAIL;

    // Held from the count check to the increment; otherwise two threads could both pass the check
    // with one place left.
    list_guard g(unit);
    auth_port_state& ps = auth_state[unit].ports[port];
    if (ps.mac_count >= int(max)) return BCM_E_FULL;
    if (maclist_lookup(ps.macs, mac)) return BCM_E_EXISTS;  // the chip holds it already
    rv = sv->mac_set(unit, port_pbmp(port), MAC_TYPE_SECURE_ADD, mac, 0);
    if (rv < 0) return rv;
    rv = maclist_insert(&ps.macs, mac, nullptr);
    if (rv < 0) {
        // Keep the chip to what the list says.
        sv->mac_set(unit, port_pbmp(port), MAC_TYPE_SECURE_DELETE, mac, 0);
        return rv;
    }
    ps.mac_count++;
    return BCM_E_NONE;
}

// The chip entry goes first; if the chip refuses, the list is left alone and still names the
// address. An address that was not listed gives BCM_E_NOT_FOUND, but only after the chip has been
// asked to delete it.
int bcm_robo_auth_mac_delete(int unit, bcm_port_t port, bcm_mac_t mac) {
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_mac_delete()..\n");
    rv = check_mac_port(unit, port);
    if (rv < 0) return rv;
    if (mac == nullptr) return BCM_E_PARAM;

    list_guard g(unit);
    auth_port_state& ps = auth_state[unit].ports[port];
    rv = DRV_SERVICES(unit)->mac_set(unit, port_pbmp(port), MAC_TYPE_SECURE_DELETE, mac, 0);
    if (rv < 0) return rv;
    maclist* node = nullptr;
    rv = maclist_remove(&ps.macs, mac, &node);
    if (rv < 0) return rv;
    sal_free(node);
    ps.mac_count--;
    return BCM_E_NONE;
}

// Clears the port's addresses in the chip, then its list. With nothing listed the result is
// BCM_E_EMPTY, though the chip's clear has been carried out.
int bcm_robo_auth_mac_delete_all(int unit, bcm_port_t port) {
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    soc_cm_debug(DK_VERBOSE, "BCM API : bcm_robo_auth_mac_delete_all()..\n");
    rv = check_mac_port(unit, port);
    if (rv < 0) return rv;

    list_guard g(unit);
    auth_port_state& ps = auth_state[unit].ports[port];
    rv = DRV_SERVICES(unit)->mac_set(unit, port_pbmp(port), MAC_TYPE_SECURE_CLEAR, nullptr, 0);
    if (rv < 0) return rv;
    rv = maclist_destroy(&ps.macs);
    ps.mac_count = 0;
    return rv;
}

// Sets the address-security type directly through a port property, independent of the mode word.
// The value is checked and passed on for BCM_AUTH_SEC_SA_NUM alone; the other types send 0 to the
// chip, while the record keeps the value as given.
int bcm_robo_auth_sec_mode_set(int unit, bcm_port_t port, uint32_t type, int value) {
    int rv = check_unit(unit);
    if (rv < 0) return rv;
    rv = check_mac_port(unit, port);
    if (rv < 0) return rv;
    const sec_type* t = nullptr;
    for (const sec_type& s : SEC_TYPES) {
        if (s.type == type) t = &s;
    }
    if (t == nullptr) return BCM_E_PARAM;
    uintptr_t pass = 0;
    if (type == BCM_AUTH_SEC_SA_NUM) {
        if (value < 0 || value >= SEC_SA_NUM_LIMIT) return BCM_E_PARAM;
        pass = uintptr_t(value);
    }
    rv = DRV_SERVICES(unit)->port_set(unit, port_pbmp(port), t->prop, pass);
    if (rv < 0) return rv;
    auth_state[unit].ports[port].sec_value = value;
    auth_state[unit].ports[port].sec_type = type;
    return BCM_E_NONE;
}

// Runs on the link-scan thread for each reported port, and acts when an authorised port without
// BCM_AUTH_LINK_KEEP is reported down. Before init the stored mode is 0, so the AUTH test below
// ends the call.
void _bcm_robo_auth_linkscan_cb(int unit, bcm_port_t port, bcm_port_info_t* info) {
    if (!bcm_robo_unit_valid(unit) || info == nullptr) return;
    if (port < 0 || port >= AUTH_PORTS || !SOC_PBMP_MEMBER(SOC_INFO(unit).ether.bitmap, port)) return;
    const uint32_t mode = mode_of(unit, port);
    // Tested before AUTH because bcm_robo_auth_mode_set gives the uncontrolled bit precedence: a
    // word with both bits left the port uncontrolled.
    if (mode & BCM_AUTH_MODE_UNCONTROLLED) return;
    if (info->link_status) return;
    if (!(mode & BCM_AUTH_MODE_AUTH)) return;
    if (mode & BCM_AUTH_LINK_KEEP) return;
    // An authorised port lost its link: the peer must authenticate again.
    bcm_auth_mode_set(unit, port, BCM_AUTH_MODE_UNAUTH);
    const bcm_auth_cb_t cb = auth_cb[unit].unauth_cb;
    if (cb != nullptr) cb(auth_cb[unit].cookie, unit, port, BCM_AUTH_REASON_LINK);
}

int _bcm_robo_auth_mac_count(int unit, bcm_port_t port) {
    if (unit < 0 || unit >= BCM_UNITS_MAX || port < 0 || port >= AUTH_PORTS) return -1;
    return auth_state[unit].ports[port].mac_count;
}

int _bcm_robo_auth_link_registered(int unit) {
    if (unit < 0 || unit >= BCM_UNITS_MAX) return 0;
    return int(auth_cb[unit].link_registered);
}

// Drops the software state of all units without calling a chip service. It takes no lock and
// destroys the mutexes, so no other thread may be inside the family meanwhile.
void bcm_robo_auth_reset() {
    for (int unit = 0; unit < BCM_UNITS_MAX; unit++) {
        free_lists(unit, ~bcm_pbmp_t(0));
        auth_state[unit] = auth_unit_state{};
        auth_cb[unit] = auth_callback{};
        if (auth_lock[unit] != nullptr) {
            sal_mutex_destroy(auth_lock[unit]);
            auth_lock[unit] = nullptr;
        }
    }
    auth_pbmp = 0;
}
