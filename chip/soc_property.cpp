/*
 * Resolves configuration properties from the most specific name to the plainest, and keeps small
 * pieces of per-unit state: the feature bitmap, the link-forwarding bitmap and the link-scan hook.
 * The typed getters build a qualified name for a port, channel or class, try it first and then
 * fall back to the string getter, which applies the unit and chip suffixes. Port lookups and the
 * state functions index the unit's control record without checking it, so that record must exist
 * first.
 */
#include "chip/soc_property.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "chip/soc_control.h"
#include "chip/soc_error.h"
#include "core/helpers.h"

namespace {

constexpr int PROP_NAME_MAX = 256;

// The property of the formatted name; a name too long for the buffer is
// not looked up rather than looked up cut short.
__attribute__((format(printf, 2, 3))) const char* lookup(int unit, const char* fmt, ...) {
    char buf[PROP_NAME_MAX];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // vsnprintf returns the full length without the terminator, so 255 characters still fit and
    // 256 do not.
    if (n < 0 || n >= int(sizeof buf)) return nullptr;
    return soc_cm_config_var_get(unit, buf);
}

}  // namespace

// For unit 0 with a BCM5324_A1 driver the order is name.0, name.BCM5324_A1, name.BCM5324, then the
// bare name; the first hit wins.
const char* soc_property_get_str(int unit, const char* name) {
    const char* s = lookup(unit, "%s.%d", name, unit);
    if (s) return s;
    // Properties can be read before the unit has a record or driver; the chip-specific names are
    // then skipped.
    soc_control_t* soc = unit >= 0 && unit < SOC_MAX_NUM_DEVICES ? soc_control[unit] : nullptr;
    if (soc && soc->chip_driver) {
        int type = soc->chip_driver->type;
        if (type >= 0 && type < SOC_CHIP_TYPES_COUNT) {
            if ((s = lookup(unit, "%s.%s", name, soc_chip_type_names[type]))) return s;
            int group = soc_chip_type_to_group(type);
            if ((s = lookup(unit, "%s.%s", name, soc_chip_group_names[group]))) return s;
        }
    }
    return soc_cm_config_var_get(unit, name);
}

int soc_property_get(int unit, const char* name, int def) {
    const char* s = soc_property_get_str(unit, name);
    return s ? util_parse_int(s) : def;
}

soc_pbmp_t soc_property_get_pbmp(int unit, const char* name, int defneg) {
    const char* s = soc_property_get_str(unit, name);
    // The default applies only when the property is absent; text that fails to parse gives an
    // empty bitmap even if defneg is set.
    if (!s) return defneg ? ~soc_pbmp_t(0) : 0;
    uint32_t words[2] = {0, 0};
    if (util_parse_u64(s, words) < 0) return 0;
    // Word 0 holds ports 0 to 31 and word 1 ports 32 to 63; the cast widens the value before the
    // shift.
    return (soc_pbmp_t(words[1]) << 32) | words[0];
}

// For a port named ge0 the order is name_ge0, name_ge, name_portN, then the general property. The
// first three are looked up without unit or chip suffixes.
int soc_property_port_get(int unit, int port, const char* name, int def) {
    const soc_info_t& si = soc_control[unit]->info;
    const char* pname = si.port_name[port];
    const char* s = lookup(unit, "%s_%s", name, pname);
    if (!s) {
        // The trailing digits are stripped from a copy, because the name in the record must stay
        // intact.
        char ptype[SOC_PBLK_NAME_LEN];
        std::snprintf(ptype, sizeof ptype, "%s", pname);
        size_t len = std::strlen(ptype);
        while (len > 0 && std::isdigit(static_cast<unsigned char>(ptype[len - 1]))) ptype[--len] = '\0';
        s = lookup(unit, "%s_%s", name, ptype);
    }
    if (!s) {
        // N is the port's one-based position in the port list, not its number: in a list 0, 2, 5,
        // port 5 is read as name_port3.
        int k = 0;
        while (k < si.port.num && k < SOC_MAX_NUM_PORTS && si.port.port[k] != port) k++;
        s = lookup(unit, "%s_port%d", name, k + 1);
    }
    if (!s) s = soc_property_get_str(unit, name);
    return s ? util_parse_int(s) : def;
}

int soc_property_ch_get(int unit, int channel, const char* name, int def) {
    char buf[PROP_NAME_MAX];
    int n = std::snprintf(buf, sizeof buf, "%s_ch%1d", name, channel);
    // Channel 2 is read as name_ch2, with the unit and chip suffixes tried on it as well. A name
    // that does not fit goes straight to the general property.
    const char* s = (n > 0 && n < int(sizeof buf)) ? soc_property_get_str(unit, buf) : nullptr;
    if (!s) s = soc_property_get_str(unit, name);
    return s ? util_parse_int(s) : def;
}

int soc_property_cos_get(int unit, int cos, const char* name, int def) {
    char buf[PROP_NAME_MAX];
    int n = std::snprintf(buf, sizeof buf, "%s_cos%1d", name, cos);
    const char* s = (n > 0 && n < int(sizeof buf)) ? soc_property_get_str(unit, buf) : nullptr;
    if (!s) s = soc_property_get_str(unit, name);
    return s ? util_parse_int(s) : def;
}

void soc_feature_init(int unit) {
    soc_control_t* soc = soc_control[unit];
    // Clearing first means a repeated call leaves no stale bits, and a unit without a feature
    // callback ends up with no features.
    std::memset(soc->features, 0, sizeof soc->features);
    if (!soc->chip_driver || !soc->chip_driver->feature) return;
    for (int f = 0; f < SOC_FEATURE_COUNT; f++) {
        // Feature 234 lands in word 7, bit 10; soc_feature() reads it back with the same split.
        if (soc->chip_driver->feature(unit, f)) soc->features[f / 32] |= 1u << (f % 32);
    }
}

namespace {

struct type_name {
    uint32_t type;
    const char* name;
};

// Row order matters in both directions: a type with several bits takes the first matching row, and
// a name shared by several rows gives the first one's bit. Type 0x800 is named hg, but hg maps
// back to 0x400000.
constexpr type_name port_type_names[] = {
    {0x1, "fe"},    {0x2, "ge"},      {0x400, "ge"},      {0x400000, "hg"},   {0x4000000, "ge"},
    {0x8000000, "ge"}, {0x4, "hg"},   {0x8, "hg"},        {0x10, "xe"},       {0x800, "hg"},
    {0x20, "cpu"},  {0x40, "cpu"},    {0x800000, "spi"},  {0x1000000, "exp"},
};

struct block_name {
    uint32_t type;
    int short_form;
    const char* name;
};

// The one-letter names and cpu repeat bits of earlier rows, so they work for name to type, while
// type to name finds the long form first: 0x20 gives cmic, and cpu gives 0x20.
constexpr block_name block_type_names[] = {
    {0x1, 0, "epic"},        {0x2, 0, "gpic"},          {0x4, 0, "hpic"},       {0x8, 0, "ipic"},
    {0x10, 0, "xpic"},       {0x20, 0, "cmic"},         {0x40, 0, "cpic"},      {0x80, 0, "arl"},
    {0x100, 0, "mmu"},       {0x200, 0, "mcu"},         {0x400, 0, "gport"},    {0x800, 0, "xport"},
    {0x400000, 0, "gxport"}, {0x4000000, 0, "xgport"},  {0x8000000, 0, "sport"}, {0x1000, 0, "ipipe"},
    {0x2000, 0, "ipipe_hi"}, {0x4000, 0, "epipe"},      {0x8000, 0, "epipe_hi"}, {0x10000, 0, "igr"},
    {0x20000, 0, "egr"},     {0x40000, 0, "bse"},       {0x80000, 0, "cse"},    {0x100000, 0, "hse"},
    {0x200000, 0, "bsafe"},  {0x1, 1, "e"},             {0x2, 1, "g"},          {0x4, 1, "h"},
    {0x8, 1, "i"},           {0x10, 1, "x"},            {0x20, 1, "cpu"},
};
static_assert(sizeof(block_type_names) / sizeof(block_type_names[0]) == 31);

}  // namespace

const char* soc_port_type_name(uint32_t type) {
    for (const auto& r : port_type_names) {
        if (r.type & type) return r.name;
    }
    return "?";
}

uint32_t soc_port_type_by_name(const char* name) {
    for (const auto& r : port_type_names) {
        if (std::strcmp(r.name, name) == 0) return r.type;
    }
    return 0;
}

const char* soc_block_name(uint32_t type) {
    for (const auto& r : block_type_names) {
        if (r.type & type) return r.name;
    }
    return "?";
}

uint32_t soc_block_type_by_name(const char* name) {
    for (const auto& r : block_type_names) {
        if (std::strcmp(r.name, name) == 0) return r.type;
    }
    // No row has type 0, so 0 clearly means an unknown name.
    return 0;
}

namespace {

// The hardware side of the link-forwarding bitmap: this chip forwards by
// link on its own, so nothing is programmed.
int soc_link_fwd_hw_set(int unit) {
    soc_pbmp_t fwd = soc_control[unit]->link_fwd;
    (void)fwd;
    return 0;
}

}  // namespace

int soc_link_fwd_set(int unit, soc_pbmp_t fwd) {
    // The bitmap is stored before the hardware step, which takes its value from the record.
    soc_control[unit]->link_fwd = fwd;
    return soc_link_fwd_hw_set(unit);
}

int soc_link_fwd_get(int unit, soc_pbmp_t* fwd) {
    *fwd = soc_control[unit]->link_fwd;
    return 0;
}

int soc_linkscan_register(int unit, int (*hook)(int unit)) {
    soc_control_t* soc = soc_control[unit];
    // A second hook is refused, even the same one again; registering null clears the slot, so a
    // replacement needs that call first.
    if (hook && soc->link_hook) return SOC_E_EXISTS;
    soc->link_hook = hook;
    return 0;
}

int soc_linkscan_hw_stub(int unit, ...) { return 0; }

void soc_linkscan_pause(int unit) {}

void soc_linkscan_continue(int unit) {}

int soc_attached(int unit) {
    // The unit count and the array size are both checked before the record is indexed.
    if (unit < 0 || unit >= soc_ndev || unit >= SOC_MAX_NUM_DEVICES) return 0;
    soc_control_t* soc = soc_control[unit];
    // A record alone is not enough; the attached flag must be set too.
    return soc && (soc->soc_flags & SOC_F_ATTACHED) ? 1 : 0;
}

const char* soc_dev_name(int unit) {
    cm_device* d = soc_cm_device(unit);
    // The string is not copied, so the caller gets the device record's own pointer.
    return d && d->info && d->info->dev_name ? d->info->dev_name : "<UNKNOWN>";
}

int soc_misc_init(int unit) {
    // This check also guards the record access in the dispatch below.
    if (!soc_attached(unit)) return SOC_E_INIT;
    return soc_control[unit]->soc_functions->soc_misc_init(unit);
}
