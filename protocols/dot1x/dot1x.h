// The IEEE 802.1X port authenticator with its RADIUS client, as the start-up,
// the settings registry, the management interfaces and the SNMP agent call
// it. Ports are 0-based port indexes (user port - 1); port sets are
// Dot1XPortBitmap bytes ((N + 7) / 8, bit p mod 8 of byte p / 8).
#pragma once
#include <cstdint>

#include "core/log.h"
#include "core/settings.h"

// Start-up, called once by the service start (a failure prints and leaves
// the component without locks; the management calls then answer -1).
void FE_Dot1X_Init();
int FL_Dot1X_ConfigHandler(int op, const serialize_access* access);

// Management: 0, or -1 (bad port, port not under 802.1X, id outside the
// tables, or an event the ring refused).
int FE_Dot1X_EnablePorts(const uint8_t* set);
int FE_Dot1X_DisablePorts(const uint8_t* set);
int FE_Dot1X_GetEnabledPorts(uint8_t* set);
int FE_Dot1X_SetSystemAuthControl(uint8_t on);
int FE_Dot1X_SetPortControl(int port, uint32_t value);
int FE_Dot1X_SetPortReAuthEnabled(int port, uint32_t value);
int FE_Dot1X_SetPortAdminCtrlDir(int port, uint32_t value);
int FE_Dot1X_ReAuthenticatePort(int port);
int FE_Dot1X_GetParam(int port, int id, void* out);
int FE_Dot1X_GetPortParam(int port, int id, uint32_t* out);
int FE_Dot1X_GetPortPaeParam(int port, int id, uint32_t* out);
int FE_Dot1X_SetPortPaeParam(int port, int id, uint32_t value);
int FE_Dot1X_SetQuietPeriod(int port, uint32_t value);
int FE_Dot1X_SetTxPeriod(int port, uint32_t value);
int FE_Dot1X_SetSuppTimeout(int port, uint32_t value);
int FE_Dot1X_SetServerTimeout(int port, uint32_t value);
int FE_Dot1X_SetReAuthPeriod(int port, uint32_t value);
int FE_Dot1X_SetMaxReq(int port, uint32_t value);
int FE_Dot1X_GetPortStatsParam(int port, int id, void* out);
int FE_Dot1X_GetPortDiagParam(int port, int id, uint32_t* out);
int FE_Dot1X_GetSessionStat(int port, int id, void* out);
int FE_Dot1X_GetPortAuthorized(int port, uint32_t* out);
// text: at least 18 bytes ("XX-XX-XX-XX-XX-XX" and its NUL).
void FE_Dot1X_GetPortAuthStatus(int port, char* text, uint8_t* status);
int FE_Dot1X_GetRadiusServer(int8_t index, uint32_t* addr, uint16_t* udp_port, char* secret);
// Secrets over 16 characters are refused (the settings item keeps 16 bytes):
// -1; 0 when the client took the server, 1 when its table refused it.
int FE_Dot1X_AddRadiusServer(uint32_t addr, uint16_t udp_port, const char* secret, uint8_t timeout, uint32_t tries);
void FE_Dot1X_DeleteRadiusServer(uint32_t addr);
int FE_Dot1X_AddRadiusServerText(const char* addr, uint16_t udp_port, const char* secret);
int FE_Dot1X_GetNextRadiusServer(int* index, char* addr, uint16_t* udp_port, char* secret);
int FE_Dot1X_DeleteRadiusServerText(const char* addr);

// Address texts: "%u.%u.%u.%u", most significant byte first.
int FL_Dot1X_ParseIpAddr(const char* text, uint32_t* out);
void FL_Dot1X_FormatIpAddr(uint32_t addr, char* text);

// Port status codes of FE_Dot1X_GetPortAuthStatus.
enum : uint8_t {
    DOT1X_STATUS_OPEN = 0,
    DOT1X_STATUS_FORCE_UNAUTH = 1,
    DOT1X_STATUS_AUTHENTICATED = 2,
    DOT1X_STATUS_AUTHENTICATING = 3,
    DOT1X_STATUS_OTHER = 4,
    DOT1X_STATUS_NO_EAPOL = 5,
};

// The trap-send call: filled by the SNMP agent once it can send traps.
// Until then (and always) each trap is recorded and logged.
typedef void (*dot1x_trap_send_fn)(int trap, int a, int b);
void dot1x_trap_sender_set(dot1x_trap_send_fn fn);
// Traps asked for since start-up, and the last one's number (0: none).
uint32_t dot1x_trap_count();
int dot1x_trap_last();
