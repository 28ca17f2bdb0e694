#!/usr/bin/env bash
# Installs the Debian packages that are missing, only those: with "run" what
# building and booting switchfw need (run.sh), with "test" (the default) the
# tests' clients and peers as well (test.sh). Needs root or sudo, and the
# package registry.
set -euo pipefail
WHAT=${1:-test}

# Building and booting: the compilers and the libraries switchfw links; iproute2
# for lab mode (--netns).
PACKAGES=(
  build-essential cmake ninja-build pkg-config lld python3
  libssl-dev zlib1g-dev libsnmp-dev libssh-dev iproute2
)
[ "$WHAT" = run ] || PACKAGES+=(
  libgtest-dev libgmock-dev libbenchmark-dev
  iputils-ping openvswitch-switch tcpdump
  # IGMP snooping's hosts, sender and router side (tests/system/igmp_netns_test.cpp); socat also moves
  # bulk TCP through the front ports (tests/system/forwarding_netns_test.cpp)
  socat python3-scapy
  # DHCP server and NTP server peers of the management network tests (tests/netservices, tests/system/mgmt_netns_test)
  dnsmasq-base chrony
  # 802.1X system tests: the supplicant and the RADIUS server
  wpasupplicant freeradius
  # TFTP client tests (tests/netservices/tftp_test.cpp); netbase gives getprotobyname("icmp") to ping
  tftpd-hpa netbase
  # traffic over the LACP trunk to the Open vSwitch bond (tests/system/lacp_netns_test.cpp), TCP in bench/
  iperf3
  # LLDP peer of the LLDP system test (tests/system/lldp_netns_test.cpp)
  lldpd
  # CPU hog on every core for the suite's run under load (scripts/stress-test.sh)
  stress-ng
  # gssdp-discover as the UPnP control point of tests/system/upnp_netns_test.cpp
  gupnp-tools
  # the snmp tools and snmptrapd as the SNMP agent's peers, snmpd in bench/
  snmp snmptrapd snmpd
  # web interface system tests: curl and openssl s_client as clients, headless Chromium driven by selenium
  curl openssl chromium chromium-driver python3-selenium
  # ab as a browser's or a NAT's many parallel connections to the web server
  apache2-utils
  # ssh, sshpass and the telnet client as the SSH and telnet servers' peers; paramiko for an SSH
  # client that sends its password requests without waiting for the answers (tests/cli/ssh_pipeline.py)
  openssh-client sshpass telnet python3-paramiko
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || true
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
