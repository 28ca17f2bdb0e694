// One PHY behind the switch chip: clause-22 registers plus the vendor
// registers (auxiliary, shadow, expansion) the drivers touch, the link it
// resolves against its link partner, and its cable-test engine.
#pragma once
#include <array>
#include <cstdint>
#include <map>

namespace sim::switchchip {

enum class PhyModel : uint8_t {
    Fe5324,   // the switch's own 10/100 PHY (ports 0-24)
    Ge5461,   // gigabit copper PHY
    Ge5464,
    Ge5482,   // gigabit combo PHY, copper and 1000BASE-X fibre
    Ge5421S,  // gigabit combo PHY, older register set
    Absent,   // nothing answers: reads give 0xFFFF
    Serdes,   // 1000BASE-X SerDes without identifier registers (they read 0xFFFF)
};

// Port abilities, in the bit layout the drivers use for ability masks.
enum : uint32_t {
    kAb10Half = 0x1, kAb10Full = 0x2, kAb100Half = 0x4, kAb100Full = 0x8,
    kAb1000Half = 0x10, kAb1000Full = 0x20, kAbPause = 0x400, kAbAsymPause = 0x800,
};

// What sits at the other end of the port's cable.
struct LinkPartner {
    bool present = false;     // a live partner: the link can come up
    uint32_t abilities = kAb10Half | kAb10Full | kAb100Half | kAb100Full | kAbPause;
    bool autoneg = true;      // the partner negotiates (else it is forced)
    bool fibre = false;       // combo ports: partner on the fibre side
    bool crossed = false;     // pairs arrive crossed (MDI-X)
    // Combo ports: signals on both the copper and the fibre side; the link
    // comes up on the side the PHY has selected.
    bool both_media = false;
};

enum class PairState : uint8_t { Ok, Open, Short, Crosstalk, Unknown };

// The cable as the cable-test engines measure it.
struct Cable {
    unsigned length_m = 10;                  // cable length
    std::array<PairState, 4> pair{};         // per pair A-D
    std::array<unsigned, 4> fault_m{};       // distance of a pair's fault
    bool test_valid = true;                  // false: the engine reports an invalid result
    bool test_hangs = false;                 // true: the 10/100 engine never finishes
};

class Phy {
public:
    explicit Phy(PhyModel model = PhyModel::Fe5324, uint8_t revision = 1);

    PhyModel model() const { return model_; }
    void set_model(PhyModel model, uint8_t revision);
    bool gigabit() const { return model_ != PhyModel::Fe5324 && model_ != PhyModel::Absent; }
    // Combo PHYs report this in their mode-control shadow.
    void set_fibre_capable(bool on) {
        fibre_capable_ = on;
        ++generation_;
    }

    // Register access as the MII bus sees it (side effects included).
    uint16_t read(unsigned reg);
    void write(unsigned reg, uint16_t value);
    // The register's current value without side effects (dumps).
    uint16_t peek(unsigned reg) const;

    void set_partner(const LinkPartner& p) {
        partner_ = p;
        ++generation_;
    }
    const LinkPartner& partner() const { return partner_; }
    void set_cable(const Cable& c) {
        cable_ = c;
        ++generation_;
    }
    const Cable& cable() const { return cable_; }

    // Resolved state (what the link status bits say).
    bool link_up() const;
    unsigned speed() const;  // 10, 100, 1000; 0 with the link down
    bool full_duplex() const;
    bool pause() const;      // symmetric pause resolved
    bool fibre_active() const { return gigabit() && partner_.present && on_fibre(); }
    // Combo PHYs: energy on the copper side, signal on the fibre side, and
    // which side the PHY's medium selection points at.
    bool copper_signal() const { return partner_.present && (!partner_.fibre || partner_.both_media); }
    bool fibre_signal() const { return gigabit() && partner_.present && (partner_.fibre || partner_.both_media); }
    bool fibre_selected() const;

    // Power-on state of every register.
    void reset();

    // Moves on with every register access and every change of partner,
    // cable or model: whoever keeps state derived from the PHY (the switch's
    // port status) knows it still holds while the generation is the same.
    uint32_t generation() const { return generation_; }

    // Writes seen by a register since the model was made (10/100 shadow
    // registers counted apart), for tests that check what a driver leaves alone.
    unsigned write_count(unsigned reg, bool shadow = false) const {
        return (shadow ? shadow_writes_ : writes_)[reg & 0x1F];
    }
    // Cable tests started on the PHY's engines since the model was made.
    unsigned cable_test_count() const { return cable_tests_; }

private:
    uint16_t id0() const;
    uint16_t id1() const;
    uint16_t bank_reg(unsigned reg) const;      // clause-22 register of the active bank
    bool fibre_bank() const;
    uint16_t derived(unsigned reg, bool* is_derived) const;
    uint32_t local_abilities() const;
    bool resolve(unsigned* speed, bool* full) const;
    void start_fe_cable_test();
    void start_ge_cable_test(uint16_t start);
    uint16_t exp_read(unsigned n);
    uint16_t serdes_peek(unsigned reg) const;
    void serdes_write(unsigned reg, uint16_t value);
    bool on_fibre() const;  // the side the link resolves on
    // Echo-canceller taps of the gigabit software cable test.
    int echo_type() const;
    int32_t tap_value(unsigned rx, unsigned entry, bool link) const;
    void taps_latch(unsigned rx);
    void taps_stream_start(unsigned rx);
    bool dsp_read(uint16_t sel, uint16_t* out);
    void dsp_write(uint16_t sel, unsigned reg, uint16_t value);
    void bank_write(unsigned reg, uint16_t value);

    PhyModel model_;
    uint8_t rev_;
    uint32_t generation_ = 0;
    bool fibre_capable_ = false;
    LinkPartner partner_;
    Cable cable_;

    std::array<uint16_t, 16> copper_{};   // registers 0-15
    std::array<uint16_t, 16> fibre_{};    // fibre bank of registers 0-15
    std::array<uint16_t, 16> ext_{};      // registers 0x10-0x1f
    std::array<uint16_t, 16> fe_shadow_{};  // 10/100 shadow set of 0x10-0x1e
    std::array<uint16_t, 8> aux_{};       // auxiliary-control shadows (0x18)
    unsigned aux_sel_ = 0;
    std::array<uint16_t, 32> sh1c_{};     // register 0x1c shadows
    unsigned sh1c_sel_ = 0;
    std::map<uint16_t, uint16_t> dsp15_, dsp16_;  // selector (0x17) -> data (0x15 / 0x16)

    std::array<unsigned, 32> writes_{}, shadow_writes_{};
    unsigned cable_tests_ = 0;

    // 10/100 cable test: polls left while running, and which word a read gives.
    int fe_test_polls_ = -1;
    bool fe_test_lengths_next_ = false;
    uint16_t fe_test_status_ = 0, fe_test_lengths_ = 0;
    // Gigabit (expansion register) cable test results.
    uint16_t ge_r11_ = 0, ge_r12_ = 0, ge_r13_ = 0;
    // Gigabit software cable test: pairs sending the test pulse, sampling
    // phase, per-receiver captured taps and the tap words being read out.
    uint8_t tap_tx_ = 0;
    unsigned tap_phase_ = 0;
    std::array<std::array<int32_t, 192>, 4> tap_latched_{};
    std::array<bool, 4> tap_valid_{};
    int tap_stream_rx_ = -1;
    unsigned tap_stream_pos_ = 0;
    std::array<int32_t, 192> tap_stream_{};
};

}  // namespace sim::switchchip
