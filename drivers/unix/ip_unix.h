#pragma once

// The Unix resolver singleton: host names through getaddrinfo, interfaces
// through getifaddrs.

#include "core/io/ip.h"

class IP_Unix : public IP {
	OVCLASS(IP_Unix, IP);

	IP_Address _resolve_hostname(const String &p_hostname, IP::Type p_type) override;

	static IP *_create_unix();

public:
	void get_local_interfaces(Map<String, LocalInterface> *r_interfaces) const override;

	// Installs the Unix resolver as the platform's creation function.
	static void make_default();

	IP_Unix() {}
};
