// Front-panel port back ends: each user port of the board is either
// unattached (no link) or wired to a Linux network interface through a
// packet socket, so that hosts in network namespaces, bridges and other
// boards can sit at the other end of its cable. Checksums and segmentation
// that a sending host left to its (virtual) hardware (TSO/GSO, on by
// default) are done here, as a real link partner does them before the
// wire: the chip sees the frames the wire would carry (offload.h).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class SwitchChip;

// The product board's user-port map: user ports 1-12 are chip ports 1, 3,
// ..., 23, user ports 13-24 chip ports 0, 2, ..., 22, and 25 and 26 the
// gigabit ports 25 and 26. -1 when there is no such port.
int user_port_to_chip(int user_port);
int chip_port_to_user(unsigned chip_port);

class FrontPorts {
public:
    explicit FrontPorts(SwitchChip& chip);
    ~FrontPorts();
    FrontPorts(const FrontPorts&) = delete;
    FrontPorts& operator=(const FrontPorts&) = delete;

    // Wires user port 1-26 to the interface `ifname` (promiscuous, VLAN tags
    // kept). The port's link follows the interface's carrier from then on.
    bool attach(int user_port, const std::string& ifname, std::string* error);
    bool attached(int user_port) const;
    // Starts the thread that receives from the attached interfaces and
    // watches their carrier, and the thread that sends what it forwards;
    // stop() ends them (also at destruction).
    bool start(std::string* error);
    void stop();

    // Test hooks. inject: a frame arrives on the user port's wire (no check
    // sequence). The capture sees every frame that leaves a front port,
    // attached or not, besides its interface.
    void inject(int user_port, const uint8_t* frame, size_t len);
    using Capture = std::function<void(int user_port, const uint8_t* frame, size_t len)>;
    void set_capture(Capture fn);

private:
    struct Port {
        int fd = -1;
        int ifindex = 0;
        std::string ifname;
        bool gone = false;  // the interface disappeared
        // The carrier last given to the PHY (-1: none yet). The chip's port
        // status cannot stand for it: it follows the firmware's link override.
        int carrier = -1;
        // Receive ring shared with the kernel (slots of kRingSlot bytes),
        // or none: then frames are read with recvmmsg.
        uint8_t* ring = nullptr;
        size_t ring_bytes = 0;
        unsigned ring_slots = 0, ring_next = 0;
    };
    void transmit(unsigned chip_port, const uint8_t* frame, size_t len);
    void flush_tx();
    void run();
    void run_tx();
    void refresh_links();
    void receive_one(unsigned chip_port);
    bool receive_ring(unsigned chip_port);
    void poll_rings(const std::vector<unsigned>& chip_ports);
    // One frame from the wire of chip port `cp`, as the socket gave it: the
    // virtio header `vh`, the frame `f` (`room` bytes writable, at least
    // len + 4 for a tag) and the tag the kernel took off, if any.
    void arrive(unsigned cp, const uint8_t* vh, uint8_t* f, size_t len, size_t room, bool tag_valid, uint16_t tpid,
                uint16_t tci);

    SwitchChip& chip_;
    std::array<Port, 27> ports_{};
    mutable std::mutex mu_;
    Capture capture_;
    std::atomic<bool> capturing_{false};  // capture_ is set: frames take the lock to reach it
    struct TxBatch;
    struct TxRing;
    TxRing* tx_ = nullptr;  // frames the receive thread forwards, in batches for the transmit thread
    std::thread thread_, tx_thread_;
    std::atomic<bool> running_{false};
    int stop_fd_ = -1;     // eventfd that wakes the thread to stop
    int netlink_fd_ = -1;  // link notifications
};

}  // namespace sim
