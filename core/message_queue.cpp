/*
 * Stores deferred calls, property sets and notifications as raw records in a byte buffer and runs
 * them later in order. Each push checks the room under the mutex and then appends a header
 * followed by its argument values. Flushing walks the records from the start, looks each target up
 * by id, dispatches by kind and destroys the record. The write position, used_bytes, is shared by
 * the pushes, the flush and the usage dump, and returns to zero only after a whole flush. Every
 * walk relies on the same size calculation to find the next header.
 */
#include "core/message_queue.h"

#include "core/error_macros.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/print_string.h"

#include <alloca.h>
#include <new>

// The size accounting counts 24 bytes per header and per value.
static_assert(sizeof(Variant) == 24, "queued values are 24 bytes each");

MessageQueue *MessageQueue::singleton = nullptr;

// These are the strides used both to write and to walk the buffer. HEADER_BYTES must cover
// sizeof(QueuedMessage), and both values must keep the following header or value aligned.
static const uint32_t HEADER_BYTES = 24;
static const uint32_t VARIANT_BYTES = 24;

uint32_t MessageQueue::_message_size(const QueuedMessage *p_message) {
	// The kind has to be tested first, because a notification keeps its number, not an argument
	// count, in the shared field. A call with three arguments takes 24 + 3 * 24 = 96 bytes; a
	// notification takes 24 whatever its number.
	if ((p_message->kind_and_flags & MESSAGE_KIND_MASK) == MESSAGE_NOTIFICATION) {
		return HEADER_BYTES;
	}
	return HEADER_BYTES + VARIANT_BYTES * uint32_t(p_message->count_or_notification);
}

// Ends the lifetime of the values and then of the header, without giving back buffer space. The
// header must go last, since its kind and count are read to find the values. Callers take the
// message size beforehand for the same reason.
void MessageQueue::_release_message(QueuedMessage *p_message) {
	if ((p_message->kind_and_flags & MESSAGE_KIND_MASK) != MESSAGE_NOTIFICATION) {
		Variant *args = reinterpret_cast<Variant *>(reinterpret_cast<uint8_t *>(p_message) + HEADER_BYTES);
		for (int i = 0; i < p_message->count_or_notification; i++) {
			args[i].~Variant();
		}
	}
	p_message->~QueuedMessage();
}

void MessageQueue::_write_message(uint64_t p_id, const StringName &p_target, uint16_t p_kind_and_flags, int16_t p_count, const Variant **p_args, int p_arg_count) {
	// The buffer is raw bytes, so the header and each value are constructed in place before
	// anything is assigned to them. The mutex must be held, as used_bytes moves forward with every
	// piece written.
	QueuedMessage *message = new (buffer + used_bytes) QueuedMessage;
	message->instance_id = p_id;
	message->target = p_target;
	message->kind_and_flags = p_kind_and_flags;
	message->count_or_notification = p_count;
	used_bytes += HEADER_BYTES;
	for (int i = 0; i < p_arg_count; i++) {
		Variant *slot = new (buffer + used_bytes) Variant;
		used_bytes += VARIANT_BYTES;
		*slot = *p_args[i];
	}
}

String MessageQueue::_target_class(uint64_t p_id) {
	// Gives an empty string when the object no longer exists, so the failure text can still be
	// printed.
	Object *object = ObjectDB::get_instance(p_id);
	return object ? object->get_class() : String();
}

Error MessageQueue::push_call(uint64_t p_id, const StringName &p_method, const Variant **p_args, int p_arg_count, bool p_show_error) {
	MutexLock lock(mutex);
	// The count lives in a 16-bit field of the header.
	ERR_FAIL_COND_V(p_arg_count < 0 || p_arg_count > 32767, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_arg_count > 0 && !p_args, ERR_INVALID_PARAMETER);

	// The sum is done in 64 bits so that it cannot wrap before the comparison. A message that
	// would exactly fill the buffer is refused too: with 1024 bytes of capacity and 960 used, a
	// 64-byte need would already fail.
	uint64_t room = uint64_t(used_bytes) + HEADER_BYTES + uint64_t(VARIANT_BYTES) * uint64_t(p_arg_count);
	if (room >= capacity_bytes) {
		print_text_line("Failed method: " + _target_class(p_id) + ":" + String(p_method) + " target ID: " + String::from_uint(p_id));
		dump_usage();
		report_error("push_call", "core/message_queue", __LINE__, "Method failed. Returning: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}

	// The error flag is bit 14, just above the kind mask, so a flagged call is stored as 0x4000
	// and still masks to MESSAGE_CALL.
	uint16_t kind = MESSAGE_CALL | (p_show_error ? MESSAGE_SHOW_ERROR : 0);
	_write_message(p_id, p_method, kind, int16_t(p_arg_count), p_args, p_arg_count);
	return OK;
}

Error MessageQueue::push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	ERR_FAIL_NULL_V(p_object, ERR_INVALID_PARAMETER);
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int count = 0;
	// Stops at the first NIL even if later arguments are set: (1, NIL, 3) queues only the 1. To
	// pass a NIL argument, use the overload that takes an explicit count.
	while (count < 5 && args[count]->get_type() != Variant::NIL) {
		count++;
	}
	// Only the instance id is queued, not the pointer, so the object may be deleted before the
	// flush. Error display is off here, so a failed call made through this overload is not
	// reported by the queue.
	return push_call(p_object->get_instance_id(), p_method, args, count, false);
}

Error MessageQueue::push_set(uint64_t p_id, const StringName &p_property, const Variant &p_value) {
	MutexLock lock(mutex);

	if (uint64_t(used_bytes) + HEADER_BYTES + VARIANT_BYTES >= capacity_bytes) {
		print_text_line("Failed set: " + _target_class(p_id) + ":" + String(p_property) + " target ID: " + String::from_uint(p_id));
		dump_usage();
		report_error("push_set", "core/message_queue", __LINE__, "Method failed. Returning: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}

	// The value is stored as the single argument of the record, where flush reads it back as
	// args[0].
	const Variant *args[1] = { &p_value };
	_write_message(p_id, p_property, MESSAGE_SET, 1, args, 1);
	return OK;
}

Error MessageQueue::push_notification(uint64_t p_id, int p_notification) {
	MutexLock lock(mutex);
	ERR_FAIL_COND_V(p_notification < 0, ERR_INVALID_PARAMETER);
	// The number lives in a 16-bit field of the header.
	ERR_FAIL_COND_V(p_notification > 32767, ERR_INVALID_PARAMETER);

	if (uint64_t(used_bytes) + HEADER_BYTES >= capacity_bytes) {
		print_text_line("Failed notification: " + String::from_int(p_notification) + " target ID: " + String::from_uint(p_id));
		dump_usage();
		report_error("push_notification", "core/message_queue", __LINE__, "Method failed. Returning: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}

	// The notification number goes where other kinds keep their argument count; no values follow
	// and the target name stays empty.
	_write_message(p_id, StringName(), MESSAGE_NOTIFICATION, int16_t(p_notification), nullptr, 0);
	return OK;
}

void MessageQueue::dump_usage() {
	// The push methods call this while already holding the mutex, so the mutex must let its owning
	// thread lock it again.
	MutexLock lock(mutex);

	Map<StringName, int> set_count;
	Map<StringName, int> call_count;
	Map<int, int> notify_count;
	int null_count = 0;

	uint32_t read_pos = 0;
	while (read_pos < used_bytes) {
		const QueuedMessage *message = reinterpret_cast<const QueuedMessage *>(buffer + read_pos);
		read_pos += _message_size(message);

		// A message whose object is gone counts only towards the NULL total, not under its kind
		// and name.
		if (!ObjectDB::get_instance(message->instance_id)) {
			print_text_line("Object was deleted while awaiting a callback");
			null_count++;
			continue;
		}

		switch (message->kind_and_flags & MESSAGE_KIND_MASK) {
			case MESSAGE_CALL:
				call_count[message->target]++;
				break;
			case MESSAGE_SET:
				set_count[message->target]++;
				break;
			case MESSAGE_NOTIFICATION:
				notify_count[message->count_or_notification]++;
				break;
			default:
				break;
		}
	}

	print_text_line("TOTAL BYTES: " + String::from_uint(used_bytes));
	print_text_line("NULL count: " + String::from_int(null_count));
	for (Map<StringName, int>::Element *e = set_count.front(); e; e = e->next()) {
		print_text_line("SET " + String(e->key()) + ": " + String::from_int(e->value()));
	}
	for (Map<StringName, int>::Element *e = call_count.front(); e; e = e->next()) {
		print_text_line("CALL " + String(e->key()) + ": " + String::from_int(e->value()));
	}
	for (Map<int, int>::Element *e = notify_count.front(); e; e = e->next()) {
		print_text_line("NOTIFY " + String::from_int(e->key()) + ": " + String::from_int(e->value()));
	}
}

void MessageQueue::_call_function(Object *p_target, const StringName &p_method, const Variant *p_args, int p_arg_count, bool p_show_error) {
	// Stays null for a call without arguments. Otherwise the array lives in this stack frame,
	// which keeps it valid for the error text built after the call.
	const Variant **argptrs = nullptr;
	if (p_arg_count) {
		// The values are passed in place; only the pointer array is built.
		argptrs = static_cast<const Variant **>(alloca(sizeof(Variant *) * p_arg_count));
		for (int i = 0; i < p_arg_count; i++) {
			argptrs[i] = &p_args[i];
		}
	}

	Variant::CallError error;
	p_target->call(p_method, argptrs, p_arg_count, error);
	if (p_show_error && error.error != Variant::CallError::CALL_OK) {
		report_error("_call_function", "core/message_queue", __LINE__, "Error calling deferred method: " + Variant::get_call_error_text(p_target, p_method, argptrs, p_arg_count, error) + ".");
	}
}

void MessageQueue::flush() {
	if (used_bytes > peak_used_bytes) {
		peak_used_bytes = used_bytes;
	}

	mutex.lock();
	// The mutex is released while messages run, so this flag is what turns away a second flush,
	// whether from a called method or another thread.
	if (flushing) {
		report_error(__FUNCTION__, __FILE__, __LINE__, "Condition \"flushing\" is true.");
		mutex.unlock();
		return;
	}
	flushing = true;

	uint32_t read_pos = 0;
	// The limit is read again under the mutex on each pass, so messages pushed by a running
	// message are handled in this same flush. Their space adds to what is already used, because
	// nothing is reclaimed until the loop ends.
	while (read_pos < used_bytes) {
		QueuedMessage *message = reinterpret_cast<QueuedMessage *>(buffer + read_pos);
		read_pos += _message_size(message);

		// The buffer never moves and pushes only write past used_bytes, so
		// the message stays valid while others push.
		mutex.unlock();

		// The lookup happens just before dispatch, so an object deleted by an earlier message is
		// skipped. Its record is still released below.
		Object *target = ObjectDB::get_instance(message->instance_id);
		if (target) {
			Variant *args = reinterpret_cast<Variant *>(reinterpret_cast<uint8_t *>(message) + HEADER_BYTES);
			switch (message->kind_and_flags & MESSAGE_KIND_MASK) {
				case MESSAGE_CALL:
					_call_function(target, message->target, args, message->count_or_notification, (message->kind_and_flags & MESSAGE_SHOW_ERROR) != 0);
					break;
				case MESSAGE_NOTIFICATION:
					target->notification(message->count_or_notification);
					break;
				case MESSAGE_SET:
					target->set(message->target, args[0]);
					break;
				default:
					break;
			}
		}
		_release_message(message);

		mutex.lock();
	}

	used_bytes = 0;
	flushing = false;
	mutex.unlock();
}

MessageQueue::MessageQueue(uint32_t p_max_size_kb) {
	// A second queue leaves the first one registered and keeps a capacity of 0, so its pushes are
	// refused.
	if (singleton != nullptr) {
		report_error("MessageQueue", "core/message_queue", __LINE__, "Condition \"singleton != __null\" is true.");
		return;
	}
	singleton = this;

	// The size is given in KiB: the default 4096 becomes 4194304 bytes. With 0 no buffer is
	// allocated, and the room checks reject every message.
	capacity_bytes = p_max_size_kb << 10;
	if (capacity_bytes != 0) {
		buffer = memnew_arr(uint8_t, capacity_bytes);
		if (!buffer) {
			capacity_bytes = 0;
		}
	}
}

MessageQueue::~MessageQueue() {
	// Messages still queued are destroyed without being run, which releases the names and values
	// they hold before the buffer itself is freed.
	uint32_t read_pos = 0;
	while (read_pos < used_bytes) {
		QueuedMessage *message = reinterpret_cast<QueuedMessage *>(buffer + read_pos);
		read_pos += _message_size(message);
		_release_message(message);
	}
	used_bytes = 0;

	// Only the registered queue clears the pointer; destroying a rejected second one must not
	// unregister the first.
	if (singleton == this) {
		singleton = nullptr;
	}
	if (buffer) {
		memdelete_arr(buffer);
	}
}
