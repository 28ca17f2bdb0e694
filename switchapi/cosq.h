// Switch API: class-of-service queues.
// Until this family is built, its operations take any arguments and answer
// -16 ("Feature unavailable"), except the steps of unit initialisation,
// which answer 0; the family's own module replaces this header and
// switchapi/pending/cosq.cpp.
#pragma once

int bcm_cosq_config_get(int unit, ...);
int bcm_cosq_config_set(int unit, ...);
int bcm_cosq_detach(int unit, ...);
int bcm_cosq_init(int unit, ...);
int bcm_cosq_mapping_get(int unit, ...);
int bcm_cosq_mapping_set(int unit, ...);
int bcm_cosq_port_bandwidth_get(int unit, ...);
int bcm_cosq_port_bandwidth_set(int unit, ...);
int bcm_cosq_port_mapping_get(int unit, ...);
int bcm_cosq_port_sched_get(int unit, ...);
int bcm_cosq_port_sched_set(int unit, ...);
int bcm_cosq_sched_get(int unit, ...);
int bcm_cosq_sched_set(int unit, ...);
int bcm_cosq_sched_weight_max_get(int unit, ...);

int bcm_robo_cosq_config_get(int unit, ...);
int bcm_robo_cosq_config_set(int unit, ...);
int bcm_robo_cosq_detach(int unit, ...);
int bcm_robo_cosq_init(int unit, ...);
int bcm_robo_cosq_mapping_get(int unit, ...);
int bcm_robo_cosq_mapping_set(int unit, ...);
int bcm_robo_cosq_port_bandwidth_get(int unit, ...);
int bcm_robo_cosq_port_bandwidth_set(int unit, ...);
int bcm_robo_cosq_port_mapping_get(int unit, ...);
int bcm_robo_cosq_port_sched_get(int unit, ...);
int bcm_robo_cosq_port_sched_set(int unit, ...);
int bcm_robo_cosq_sched_get(int unit, ...);
int bcm_robo_cosq_sched_set(int unit, ...);
int bcm_robo_cosq_sched_weight_max_get(int unit, ...);
