/*
 * Answers address questions with the system's resolver and interface list. Both lookups pass their
 * socket addresses through address_from_sockaddr, so the rest of the program sees IP_Address
 * values, and both free the system's list before returning. make_default only stores the creation
 * function; it builds no object.
 */
#include "drivers/unix/ip_unix.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

static const char *const IP_UNIX_FILE = "drivers/unix/ip_unix.cpp";

static IP_Address address_from_sockaddr(const struct sockaddr *p_addr) {
	IP_Address ip;
	if (p_addr->sa_family == AF_INET) {
		const struct sockaddr_in *addr4 = reinterpret_cast<const struct sockaddr_in *>(p_addr);
		ip.set_ipv4(reinterpret_cast<const uint8_t *>(&addr4->sin_addr.s_addr));
	} else if (p_addr->sa_family == AF_INET6) {
		const struct sockaddr_in6 *addr6 = reinterpret_cast<const struct sockaddr_in6 *>(p_addr);
		ip.set_ipv6(addr6->sin6_addr.s6_addr);
	}
	return ip;
}

IP_Address IP_Unix::_resolve_hostname(const String &p_hostname, IP::Type p_type) {
	struct addrinfo hints;
	struct addrinfo *result = nullptr;
	// getaddrinfo requires the unused hint fields to be zero.
	memset(&hints, 0, sizeof(struct addrinfo));
	if (p_type == TYPE_IPV4) {
		hints.ai_family = AF_INET;
	} else if (p_type == TYPE_IPV6) {
		hints.ai_family = AF_INET6;
		hints.ai_flags = 0;
	} else {
		hints.ai_family = AF_UNSPEC;
		// With no family requested, this limits the answers to families for which the host has an
		// address configured.
		hints.ai_flags = AI_ADDRCONFIG;
	}

	const int s = getaddrinfo(p_hostname.encode_utf8().char_ptr(), nullptr, &hints, &result);
	if (s != 0) {
		report_error("_resolve_hostname", IP_UNIX_FILE, __LINE__, "getaddrinfo failed! Cannot resolve hostname.");
		return IP_Address();
	}
	if (result == nullptr || result->ai_addr == nullptr) {
		report_error("_resolve_hostname", IP_UNIX_FILE, __LINE__, "Invalid response from getaddrinfo");
		if (result) {
			freeaddrinfo(result);
		}
		return IP_Address();
	}
	// The first entry is used and the rest of the list is ignored. The address is copied out
	// before the list is freed.
	const IP_Address ip = address_from_sockaddr(result->ai_addr);
	freeaddrinfo(result);
	return ip;
}

void IP_Unix::get_local_interfaces(Map<String, LocalInterface> *r_interfaces) const {
	ERR_FAIL_NULL(r_interfaces);
	struct ifaddrs *ifaddr = nullptr;
	if (getifaddrs(&ifaddr) == -1) {
		return;
	}
	for (struct ifaddrs *ifa = ifaddr; ifa; ifa = ifa->ifa_next) {
		// An interface without an address has a null pointer here.
		if (!ifa->ifa_addr) {
			continue;
		}
		const int family = ifa->ifa_addr->sa_family;
		if (family != AF_INET && family != AF_INET6) {
			continue;
		}
		const String name = String(ifa->ifa_name);
		Map<String, LocalInterface>::Element *e = r_interfaces->find(name);
		// getifaddrs yields one node per address, so names repeat: "eth0" with an IPv4 and an IPv6
		// address gives two nodes but one map entry with two addresses.
		if (!e) {
			LocalInterface info;
			info.name = name;
			info.friendly_name = name;
			info.index = String::from_uint(if_nametoindex(ifa->ifa_name));
			e = r_interfaces->insert(name, info);
		}
		// Adding at the front reverses the system's order within an interface.
		e->value().addresses.push_front(address_from_sockaddr(ifa->ifa_addr));
	}
	freeifaddrs(ifaddr);
}

IP *IP_Unix::_create_unix() {
	return memnew(IP_Unix);
}

void IP_Unix::make_default() {
	_create = &IP_Unix::_create_unix;
}
