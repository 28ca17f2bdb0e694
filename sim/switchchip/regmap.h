// The switch chip's register map: every register with its address, length,
// instances and the value a freshly reset chip holds.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim::switchchip {

// How a register repeats.
enum class RegKind : uint8_t {
    Global,   // `count` copies at consecutive addresses of the register's length
    FePort,   // one per 10/100 port 0-23
    GePort,   // one per gigabit port 25-26
    CpuPort,  // the management port 24 only
    AllPort,  // one per port 0-26
    Counter,  // the whole page repeats per port: page + port, ports 0-26
};

constexpr unsigned kNumPorts = 27;     // 0-23 FE, 24 CPU (IMP), 25-26 GE
constexpr unsigned kCpuPort = 24;
constexpr unsigned kFirstGePort = 25;
constexpr uint32_t kAllPortsMask = 0x07FFFFFFu;

struct RegDef {
    const char* name;
    uint16_t addr;   // page << 8 | offset of instance 0
    uint8_t len;     // bytes, 1-8
    RegKind kind;
    uint8_t count;   // instances (ports or copies)
    uint64_t reset;  // value after reset (see RESET_VALUES.md)
};

// All registers of the map except the PHY pages (0x10 + port), which the
// PHY models answer.
extern const RegDef kRegDefs[];
extern const size_t kNumRegDefs;

// Address of instance `i` of a register.
inline uint16_t reg_instance_addr(const RegDef& d, unsigned i) {
    if (d.kind == RegKind::Counter) return static_cast<uint16_t>(d.addr + (i << 8));
    return static_cast<uint16_t>(d.addr + i * d.len);
}

// Port of instance `i` (for per-port kinds), else -1.
int reg_instance_port(const RegDef& d, unsigned i);

// Index in kRegDefs by name, or -1.
int reg_find(const char* name);

}  // namespace sim::switchchip
