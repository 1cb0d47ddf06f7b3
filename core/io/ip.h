#pragma once

// Host-name resolution and the local network interfaces. Names resolve
// blocking on the caller's thread, or through a queue of 32 slots that a
// worker thread resolves in the background; both share one cache.
//
//     int id = IP::get_singleton()->resolve_hostname_queue_item("localhost");
//     ... each frame ...
//     if (IP::get_singleton()->get_resolve_item_status(id) == IP::RESOLVER_STATUS_DONE) {
//         IP_Address address = IP::get_singleton()->get_resolve_item_address(id);
//         IP::get_singleton()->erase_resolve_item(id);
//     }

#include "core/array.h"
#include "core/io/ip_address.h"
#include "core/list.h"
#include "core/map.h"
#include "core/object.h"

struct HostResolver;

class IP : public Object {
	OVCLASS(IP, Object);

public:
	enum ResolverStatus {
		RESOLVER_STATUS_NONE,
		RESOLVER_STATUS_WAITING,
		RESOLVER_STATUS_DONE,
		RESOLVER_STATUS_ERROR,
	};

	enum Type {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	enum {
		RESOLVER_MAX_QUERIES = 32,
		RESOLVER_INVALID_ID = -1,
	};

	typedef int ResolverID;

	struct LocalInterface {
		String name;
		String friendly_name;
		String index;
		List<IP_Address> addresses;
	};

private:
	HostResolver *resolver = nullptr;

	static void _resolver_loop(void *p_userdata);

	Array _get_local_addresses() const;
	Array _get_local_interfaces() const;

protected:
	static IP *singleton;
	static void register_bindings();

	// The platform lookup, blocking.
	virtual IP_Address _resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY) = 0;

	static IP *(*_create)();

public:
	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);
	ResolverID resolve_hostname_queue_item(const String &p_hostname, Type p_type = TYPE_ANY);
	ResolverStatus get_resolve_item_status(ResolverID p_id) const;
	IP_Address get_resolve_item_address(ResolverID p_id) const;
	void erase_resolve_item(ResolverID p_id);
	// Empties the cache, or only the four entries of the host when given.
	void clear_cache(const String &p_hostname = "");

	// Every address of every interface, interfaces in descending order of
	// name; the list is created when absent.
	virtual void get_local_addresses(List<IP_Address> *r_addresses) const;
	virtual void get_local_interfaces(Map<String, LocalInterface> *r_interfaces) const = 0;

	static IP *get_singleton() { return singleton; }
	// A new platform object through the creation function installed by the
	// platform; null (reported) when one exists already or none is set.
	static IP *create();

	IP();
	~IP();
};
