/*
 * Resolves host names, directly or through a fixed table of slots served by a worker thread, and
 * caches the answers. A queued query gets a slot index as its id; the caller polls the status,
 * reads the address once it is done, then erases the item to free the slot. Direct and queued
 * lookups share one cache, and one lock guards both cache and slots. The actual lookup is left to
 * _resolve_hostname, and the object is made by the function that _create points to.
 */
#include "core/io/ip.h"

#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/method_bind_ext.inc"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <atomic>

static const char *const IP_FILE = "core/io/ip";
static const char *const IP_FILE_CPP = "core/io/ip.cpp";

// State shared by the callers and the worker. Hold lock to touch slots or cache; stop_requested is
// atomic because the worker's loop condition reads it without the lock.
struct HostResolver {
	struct ResolveSlot {
		IP::ResolverStatus status = IP::RESOLVER_STATUS_NONE;
		IP_Address address;
		String host;
		IP::Type ip_type = IP::TYPE_NONE;
	};

	ResolveSlot slots[IP::RESOLVER_MAX_QUERIES];
	Mutex lock;
	Semaphore wakeup;
	Thread worker;
	std::atomic<bool> stop_requested{ false };
	HashMap<String, IP_Address> cache;

	// The type is part of the key, so answers for different types don't replace each other: a type
	// of value 1 and host "localhost" give "1localhost".
	static String cache_key(const String &p_host, IP::Type p_type) {
		return String::from_int(int64_t(p_type)) + p_host;
	}

	// Runs with the lock held.
	void resolve_pending() {
		for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
			if (slots[i].status != IP::RESOLVER_STATUS_WAITING) {
				continue;
			}
			// resolve_hostname takes the lock again on this same thread, so Mutex has to be
			// recursive. Going through it also fills the cache: if two slots wait for the same
			// host and type, the second gets the first one's valid answer without another lookup.
			slots[i].address = IP::get_singleton()->resolve_hostname(slots[i].host, slots[i].ip_type);
			// An invalid address is the sign of failure; there is no separate error code.
			slots[i].status = slots[i].address.is_valid() ? IP::RESOLVER_STATUS_DONE : IP::RESOLVER_STATUS_ERROR;
		}
	}
};

IP *IP::singleton = nullptr;
IP *(*IP::_create)() = nullptr;

void IP::_resolver_loop(void *p_userdata) {
	HostResolver *resolver = static_cast<HostResolver *>(p_userdata);
	while (!resolver->stop_requested) {
		// A pass settles all waiting slots, so posts and passes need not pair up. With three
		// queries queued before the worker wakes, the first pass resolves all three and the next
		// two wake-ups find nothing to do.
		resolver->wakeup.wait();
		MutexLock guard(resolver->lock);
		// Once shut-down began the platform lookup may be gone with the
		// derived object: pending slots stay unresolved.
		if (!resolver->stop_requested) {
			resolver->resolve_pending();
		}
	}
}

IP_Address IP::resolve_hostname(const String &p_hostname, Type p_type) {
	MutexLock guard(resolver->lock);
	const String key = HostResolver::cache_key(p_hostname, p_type);
	const IP_Address *cached = resolver->cache.getptr(key);
	// Failed lookups are stored too, but an invalid entry does not count as a hit, so the name is
	// looked up again next time.
	if (cached && cached->is_valid()) {
		return *cached;
	}
	IP_Address address = _resolve_hostname(p_hostname, p_type);
	resolver->cache.set(key, address);
	return address;
}

IP::ResolverID IP::resolve_hostname_queue_item(const String &p_hostname, Type p_type) {
	MutexLock guard(resolver->lock);
	ResolverID id = RESOLVER_INVALID_ID;
	// The first free slot wins and its index becomes the id. Finished and failed items still
	// occupy theirs until erase_resolve_item, so callers that never erase run the table full.
	for (int i = 0; i < RESOLVER_MAX_QUERIES; i++) {
		if (resolver->slots[i].status == RESOLVER_STATUS_NONE) {
			id = i;
			break;
		}
	}
	if (id == RESOLVER_INVALID_ID) {
		report_error("resolve_hostname_queue_item", IP_FILE, __LINE__, "Out of resolver queries", "", ERROR_KIND_WARNING);
		return id;
	}
	HostResolver::ResolveSlot &slot = resolver->slots[id];
	slot.host = p_hostname;
	slot.ip_type = p_type;
	const IP_Address *cached = resolver->cache.getptr(HostResolver::cache_key(p_hostname, p_type));
	// A cached answer completes the query at once, without waking the worker.
	if (cached && cached->is_valid()) {
		slot.address = *cached;
		slot.status = RESOLVER_STATUS_DONE;
		return id;
	}
	// Clears the address that an earlier query may have left in this reused slot.
	slot.address = IP_Address();
	slot.status = RESOLVER_STATUS_WAITING;
	// Without a running worker nobody would answer the post, so the lookup runs inside this call
	// and the id comes back already done or failed.
	if (resolver->worker.get_id() != Thread::get_unassigned_id()) {
		resolver->wakeup.post();
	} else {
		resolver->resolve_pending();
	}
	return id;
}

IP::ResolverStatus IP::get_resolve_item_status(ResolverID p_id) const {
	if (p_id < 0 || p_id >= RESOLVER_MAX_QUERIES) {
		report_index_error("get_resolve_item_status", IP_FILE_CPP, __LINE__, p_id, RESOLVER_MAX_QUERIES, "p_id", "IP::RESOLVER_MAX_QUERIES");
		return RESOLVER_STATUS_NONE;
	}
	MutexLock guard(resolver->lock);
	const ResolverStatus status = resolver->slots[p_id].status;
	// Asking about a free slot is reported as an error, so stop polling an id once it is erased.
	if (status == RESOLVER_STATUS_NONE) {
		report_error("get_resolve_item_status", IP_FILE_CPP, __LINE__, "Condition status == IP::RESOLVER_STATUS_NONE");
		return RESOLVER_STATUS_NONE;
	}
	return status;
}

IP_Address IP::get_resolve_item_address(ResolverID p_id) const {
	if (p_id < 0 || p_id >= RESOLVER_MAX_QUERIES) {
		report_index_error("get_resolve_item_address", IP_FILE_CPP, __LINE__, p_id, RESOLVER_MAX_QUERIES, "p_id", "IP::RESOLVER_MAX_QUERIES");
		return IP_Address();
	}
	MutexLock guard(resolver->lock);
	const HostResolver::ResolveSlot &slot = resolver->slots[p_id];
	// Covers failed items as well as waiting ones; check the status first to tell them apart.
	if (slot.status != RESOLVER_STATUS_DONE) {
		report_error("get_resolve_item_address", IP_FILE_CPP, __LINE__, "Resolve of '" + slot.host + "'' didn't complete yet.");
		return IP_Address();
	}
	return slot.address;
}

void IP::erase_resolve_item(ResolverID p_id) {
	if (p_id < 0 || p_id >= RESOLVER_MAX_QUERIES) {
		report_index_error("erase_resolve_item", IP_FILE_CPP, __LINE__, p_id, RESOLVER_MAX_QUERIES, "p_id", "IP::RESOLVER_MAX_QUERIES");
		return;
	}
	MutexLock guard(resolver->lock);
	// Resetting the status is enough: the worker skips the slot, and the next query overwrites its
	// other fields. The id may then be handed out again, so a kept copy could refer to someone
	// else's query.
	resolver->slots[p_id].status = RESOLVER_STATUS_NONE;
}

void IP::clear_cache(const String &p_hostname) {
	MutexLock guard(resolver->lock);
	if (p_hostname.empty()) {
		resolver->cache.clear();
		return;
	}
	// Visits the key of each type, which relies on the enum values running without gaps from
	// TYPE_NONE to TYPE_ANY. A type added outside that range would keep its cached entries.
	for (int type = TYPE_NONE; type <= TYPE_ANY; type++) {
		resolver->cache.erase(HostResolver::cache_key(p_hostname, Type(type)));
	}
}

void IP::get_local_addresses(List<IP_Address> *r_addresses) const {
	ERR_FAIL_NULL(r_addresses);
	Map<String, LocalInterface> interfaces;
	get_local_interfaces(&interfaces);
	for (const Map<String, LocalInterface>::Element *e = interfaces.front(); e; e = e->next()) {
		for (const List<IP_Address>::Element *a = e->value().addresses.front(); a; a = a->next()) {
			// Adds in front of whatever the caller's list already holds, so the order is reversed:
			// addresses A, B come out as B, A.
			r_addresses->push_front(a->get());
		}
	}
}

Array IP::_get_local_addresses() const {
	Array result;
	List<IP_Address> addresses;
	get_local_addresses(&addresses);
	for (const List<IP_Address>::Element *a = addresses.front(); a; a = a->next()) {
		result.push_back(String(a->get()));
	}
	return result;
}

Array IP::_get_local_interfaces() const {
	Array result;
	Map<String, LocalInterface> interfaces;
	get_local_interfaces(&interfaces);
	for (const Map<String, LocalInterface>::Element *e = interfaces.front(); e; e = e->next()) {
		const LocalInterface &c = e->value();
		Dictionary entry;
		entry["name"] = c.name;
		entry["friendly"] = c.friendly_name;
		entry["index"] = c.index;
		Array addresses;
		for (const List<IP_Address>::Element *a = c.addresses.front(); a; a = a->next()) {
			addresses.push_front(String(a->get()));
		}
		entry["addresses"] = addresses;
		// Interfaces, like the addresses inside them, end up in the reverse of the order they are
		// walked in.
		result.push_front(entry);
	}
	return result;
}

// The constructor, not this function, sets singleton. _create must be assigned beforehand, or the
// result is null.
IP *IP::create() {
	if (singleton) {
		report_error("create", IP_FILE, __LINE__, "Condition \"singleton\" is true. Returned: nullptr");
		return nullptr;
	}
	if (!_create) {
		report_error("create", IP_FILE, __LINE__, "Condition \"!_create\" is true. Returned: nullptr");
		return nullptr;
	}
	return _create();
}

// The trailing arguments are script defaults: an omitted type means TYPE_ANY, and clear_cache
// without a name empties the whole cache. The two local getters are bound in their underscored
// forms, which return an Array.
void IP::register_bindings() {
	ClassDB::bind_native_method("resolve_hostname", &IP::resolve_hostname, TYPE_ANY);
	ClassDB::bind_native_method("resolve_hostname_queue_item", &IP::resolve_hostname_queue_item, TYPE_ANY);
	ClassDB::bind_native_method("get_resolve_item_status", &IP::get_resolve_item_status);
	ClassDB::bind_native_method("get_resolve_item_address", &IP::get_resolve_item_address);
	ClassDB::bind_native_method("erase_resolve_item", &IP::erase_resolve_item);
	ClassDB::bind_native_method("get_local_addresses", &IP::_get_local_addresses);
	ClassDB::bind_native_method("get_local_interfaces", &IP::_get_local_interfaces);
	ClassDB::bind_native_method("clear_cache", &IP::clear_cache, String());

	const StringName cls = get_class_static();
	ClassDB::bind_integer_constant(cls, StringName(), "RESOLVER_STATUS_NONE", RESOLVER_STATUS_NONE);
	ClassDB::bind_integer_constant(cls, StringName(), "RESOLVER_STATUS_WAITING", RESOLVER_STATUS_WAITING);
	ClassDB::bind_integer_constant(cls, StringName(), "RESOLVER_STATUS_DONE", RESOLVER_STATUS_DONE);
	ClassDB::bind_integer_constant(cls, StringName(), "RESOLVER_STATUS_ERROR", RESOLVER_STATUS_ERROR);
	ClassDB::bind_integer_constant(cls, StringName(), "RESOLVER_MAX_QUERIES", RESOLVER_MAX_QUERIES);
	ClassDB::bind_integer_constant(cls, StringName(), "RESOLVER_INVALID_ID", RESOLVER_INVALID_ID);
	ClassDB::bind_integer_constant(cls, StringName(), "TYPE_NONE", TYPE_NONE);
	ClassDB::bind_integer_constant(cls, StringName(), "TYPE_IPV4", TYPE_IPV4);
	ClassDB::bind_integer_constant(cls, StringName(), "TYPE_IPV6", TYPE_IPV6);
	ClassDB::bind_integer_constant(cls, StringName(), "TYPE_ANY", TYPE_ANY);
}

IP::IP() {
	singleton = this;
	resolver = memnew(HostResolver);
	// Started last, since the thread uses resolver at once and reaches this object through the
	// singleton.
	resolver->worker.start(&IP::_resolver_loop, resolver);
}

IP::~IP() {
	resolver->lock.lock();
	resolver->stop_requested = true;
	resolver->lock.unlock();
	// Wakes a worker asleep in wait(); without this post it would not see the flag and the join
	// below would never return. The join in turn must precede memdelete, as the thread still uses
	// the lock and semaphore inside resolver.
	resolver->wakeup.post();
	resolver->worker.wait_to_finish();
	memdelete(resolver);
	resolver = nullptr;
	if (singleton == this) {
		singleton = nullptr;
	}
}
