// Queue and QoS services. Answers "Feature unavailable" until that layer is built;
// the layer replaces this file with its own.
#include "chip/drv_services.h"
#include "chip/soc_error.h"

// Answers each queue and QoS call with SOC_E_UNAVAIL, without reading its arguments or touching
// the chip. The getters leave their output pointers unwritten, so a caller has to check the return
// code before it uses the value it asked for. The setters store nothing, so no call depends on
// another and the order of calls makes no difference.
int drv_queue_mode_set(int, uint32_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_queue_mode_get(int, uint32_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_queue_count_set(int, uint32_t, uint8_t) { return SOC_E_UNAVAIL; }
int drv_queue_count_get(int, uint32_t, uint8_t*) { return SOC_E_UNAVAIL; }
int drv_5324_queue_WRR_weight_set(int, uint32_t, uint8_t, uint32_t) { return SOC_E_UNAVAIL; }
int drv_queue_WRR_weight_get(int, uint32_t, uint8_t, uint32_t*) { return SOC_E_UNAVAIL; }
int drv_queue_prio_set(int, uint8_t, uint8_t) { return SOC_E_UNAVAIL; }
int drv_queue_prio_get(int, uint8_t, uint8_t*) { return SOC_E_UNAVAIL; }
int drv_queue_tos_set(int, uint8_t, uint8_t) { return SOC_E_UNAVAIL; }
int drv_queue_tos_get(int, uint8_t, uint8_t*) { return SOC_E_UNAVAIL; }
int drv_queue_dfsv_set(int, uint8_t, uint8_t) { return SOC_E_UNAVAIL; }
int drv_queue_dfsv_get(int, uint8_t, uint8_t*) { return SOC_E_UNAVAIL; }
int drv_queue_mapping_type_set(int, soc_pbmp_t, uint32_t, uint8_t) { return SOC_E_UNAVAIL; }
int drv_queue_mapping_type_get(int, uint32_t, uint32_t, uint8_t*) { return SOC_E_UNAVAIL; }
