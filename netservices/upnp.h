// The switch as a UPnP root device: its settings, start and stop with the
// device thread "UpnpDevThd", the reaction to address changes of "eth1",
// SSDP (announcements and answers to searches, done by the board itself),
// and the description document "l2devicedesc.xml" on the web port.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "core/log.h"
#include "core/settings.h"
#include "switchapi/bcm_error.h"

struct net_if_info;

constexpr uint32_t LOG_UPNP = LOG_MODULE_UPNP;

constexpr int UPNP_WEB_PORT = 80;
constexpr const char* UPNP_DESC_FILE = "l2devicedesc.xml";
constexpr uint32_t UPNP_EXPIRY_DEFAULT = 1800, UPNP_EXPIRY_MIN = 1800;
constexpr uint32_t UPNP_TTL_DEFAULT = 4, UPNP_TTL_MIN = 1;
constexpr uint32_t UPNP_COPIES_DEFAULT = 2, UPNP_COPIES_MIN = 1, UPNP_COPIES_MAX = 3;
constexpr int UPNP_ITEM_SIZE = 18;
// The device as its description names it.
constexpr const char* UPNP_UDN = "uuid:Upnp-SW-1234567890001";
constexpr const char* UPNP_DEVICE_TYPE = "urn:schemas-upnp-org:device:switchdevice:1";
constexpr const char* UPNP_SERVICE_TYPE = "urn:schemas-upnp-org:service:switchcontrol:1";

// Answers of the management calls (the switch API's codes), and of the
// announcement calls (a handle that is no device's, a library failure).
enum : int {
    UPNP_OK = BCM_E_NONE,
    UPNP_E_PARAM = BCM_E_PARAM,
    UPNP_E_LOCK = BCM_E_FAIL,
    UPNP_E_START = BCM_E_INIT,
    UPNP_E_HANDLE = -100,
    UPNP_E_SDK = -911,
};

// ---- management (web front end, service start, settings item)
void FE_UPNP_Init();
int FE_UPNP_GetState(uint32_t* state);
int FE_UPNP_SetState(uint32_t state);
int FE_UPNP_GetAdvtExpTime(uint32_t* seconds);
int FE_UPNP_SetAdvtExpTime(uint32_t seconds);
int FE_UPNP_GetTTL(uint32_t* ttl);
int FE_UPNP_SetTTL(uint32_t ttl);
int FE_UPNP_GetNumPkts(uint32_t* copies);
int FE_UPNP_SetNumPkts(uint32_t copies);
int FE_UPNP_InProgress();
int FE_UPNP_Start(int wait);
int FE_UPNP_Stop(int ignored);
void FE_UPNP_SignalInit();
int FL_UPNP_InterfaceReady();
void FE_UPNP_PreIpChange(const char* ifname);
void FE_UPNP_SendSsdpBye();
void FE_UPNP_HandleIpUpdate(const net_if_info* info, int down);
int FE_UPNP_Serializer(int op, const serialize_access* access);

// ---- what the SSDP sending reads, without the lock
int FL_UPNP_GetSendAvt();
uint32_t FL_UPNP_GetAdvtExpTime();
uint32_t FL_UPNP_GetTTL();
uint32_t FL_UPNP_GetNumPkts();

// After an address change: SSDP restarted on the new address, the device
// re-registered under its new description URL and announced, its handle in
// *handle; 0 or a negative code. The caller holds "UPNP_LOCK".
int upnp_readvertise(int* handle, const char* desc_url, const char* address);

// ---- SSDP (upnp_ssdp.cpp), sent with the glue's TTL and number of copies
// The device's "ssdp:byebye" from `address`: -100 when the handle is no
// device's, else 0 or -1 when nothing could be sent.
int upnp_send_byebye(int handle, const char* address);
// The device's "ssdp:alive" announcements for `desc_url` from `address`,
// while the send flag is 1; 0 or -1.
int upnp_send_alive(const char* desc_url, const char* address);
// One SSDP NOTIFY of the device (nt_index 0..UPNP_NT_COUNT-1) into out;
// its length, 0 when it does not fit.
constexpr int UPNP_NT_COUNT = 4;
int upnp_notify_build(std::span<char> out, int nt_index, bool alive, const char* desc_url, uint32_t max_age);

// ---- answers to searches
// A search's MX above this counts as this many seconds, as the UPnP device
// architecture says.
constexpr int UPNP_MX_MAX = 5;
// Answers waiting for their time: in all, per asking address (a quarter,
// so that other hosts always find room), and per asking socket (address
// and port: one control point, so that several on one host are answered
// beside one another).
constexpr int UPNP_PENDING_MAX = 64;
constexpr int UPNP_PENDING_PER_HOST = 16;
constexpr int UPNP_PENDING_PER_SOCKET = 4;
// The rows of the device's notification types (bit i: nt_index i) that an
// SSDP datagram searches for, with its delay bound in seconds in *mx
// (0..UPNP_MX_MAX); 0 when it is no "ssdp:discover" M-SEARCH for this
// device. A search sent to the multicast group must carry an MX; one sent
// to the device itself (`multicast` false) needs none and, without one, is
// answered at once. Header lines end at the first empty line.
unsigned upnp_search_match(std::string_view datagram, bool multicast, int* mx);
// Whether a search from `source` is answered: from the management subnet
// (`own` and `mask`) and admitted by the management access list. Network
// order. Answering no one else keeps the board from reflecting answers
// (several times the search's size) at a forged source.
bool upnp_search_admitted(uint32_t source, uint32_t own, uint32_t mask);
// The answer of the device's row nt_index to a search; its length, 0 when
// it does not fit.
int upnp_search_answer_build(std::span<char> out, int nt_index, const char* desc_url, uint32_t max_age);
// Starts SSDP on `address` (with `netmask`) for the description at
// `desc_url`: announces the device and answers searches on port 1900 (the
// thread "UpnpSsdp") until upnp_ssdp_stop; 0, or -1 with nothing started.
// Both under "UPNP_LOCK".
int upnp_ssdp_start(const char* address, const char* netmask, const char* desc_url);
void upnp_ssdp_stop();
// How many answers wait now (0 while stopped); read while SSDP runs.
int upnp_ssdp_waiting();
