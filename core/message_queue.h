#pragma once

// The engine-wide queue of deferred work: method calls, property sets and
// notifications addressed to objects by instance id, run by flush() on the
// main thread. Messages are packed back to back in one fixed buffer that
// never grows or moves.
//
//     MessageQueue::get_singleton()->push_call(obj, "update", 3);
//     MessageQueue::get_singleton()->flush(); // runs update(3) if obj lives

#include "core/os/mutex.h"
#include "core/string_name.h"
#include "core/variant.h"

class Object;

class MessageQueue {
public:
	enum {
		// Default capacity in KiB.
		DEFAULT_MAX_SIZE_KB = 4096,
	};

private:
	enum {
		MESSAGE_CALL = 0,
		MESSAGE_NOTIFICATION = 1,
		MESSAGE_SET = 2,
		MESSAGE_KIND_MASK = 0x3FFF,
		MESSAGE_SHOW_ERROR = 1 << 14,
	};

	struct QueuedMessage {
		uint64_t instance_id;
		StringName target;
		uint16_t kind_and_flags;
		int16_t count_or_notification;
	};

	static MessageQueue *singleton;

	Mutex mutex;
	uint8_t *buffer = nullptr;
	uint32_t used_bytes = 0;
	uint32_t peak_used_bytes = 0;
	uint32_t capacity_bytes = 0;
	bool flushing = false;

	static uint32_t _message_size(const QueuedMessage *p_message);
	void _release_message(QueuedMessage *p_message);
	// Places a header at used_bytes and the arguments after it; the caller
	// has checked the room.
	void _write_message(uint64_t p_id, const StringName &p_target, uint16_t p_kind_and_flags, int16_t p_count, const Variant **p_args, int p_arg_count);
	static String _target_class(uint64_t p_id);

	static void _call_function(Object *p_target, const StringName &p_method, const Variant *p_args, int p_arg_count, bool p_show_error);

public:
	static MessageQueue *get_singleton() { return singleton; }

	Error push_call(uint64_t p_id, const StringName &p_method, const Variant **p_args, int p_arg_count, bool p_show_error = false);
	// Passes the arguments before the first NIL (0 to 5).
	Error push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	Error push_set(uint64_t p_id, const StringName &p_property, const Variant &p_value);
	Error push_notification(uint64_t p_id, int p_notification);

	// Runs every queued message in push order, including those pushed while
	// it runs, then empties the queue.
	void flush();
	// Prints what is queued, by kind and name.
	void dump_usage();

	uint32_t get_peak_used_bytes() const { return peak_used_bytes; }
	uint32_t get_used_bytes() const { return used_bytes; }
	uint32_t get_capacity_bytes() const { return capacity_bytes; }

	// The capacity comes from "memory/limits/message_queue/max_size_kb".
	explicit MessageQueue(uint32_t p_max_size_kb = DEFAULT_MAX_SIZE_KB);
	~MessageQueue();
};
