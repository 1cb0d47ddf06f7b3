// Signals and connections of Object.

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/message_queue.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/script_language.h"

// Connects objects through signals and delivers emissions to the connected methods. A connection
// is stored twice: the source keeps a slot in signal_map under the signal name, keyed by target id
// and method, and the target keeps a copy in its connections list. The slot remembers the list
// element of that copy, so connect, _disconnect and _release_connections have to change both sides
// together. emit_signal walks a snapshot of the slots, which lets called methods connect,
// disconnect or free objects meanwhile. The remaining methods declare user signals, whose
// descriptor lives in the same signal_map records, and list signals, connections and methods for
// C++ and for scripts.
static const char *const OBJECT_FILE = "core/object.cpp";

// Orders by source, signal, target and method in turn. Binds and flags are left out, so two
// connections that differ just in those count as equivalent. Objects compare by address, so the
// order carries no meaning between runs.
bool Connection::operator<(const Connection &p_connection) const {
	if (source != p_connection.source) {
		return source < p_connection.source;
	}
	if (signal != p_connection.signal) {
		return signal < p_connection.signal;
	}
	if (target != p_connection.target) {
		return target < p_connection.target;
	}
	return method < p_connection.method;
}

// The attached script, when the holder holds a script.
static _FORCE_INLINE_ const Script *attached_script(const RefPtr &p_script) {
	return object_cast<Script>(static_cast<Object *>(p_script.get()));
}

static bool script_has_signal(const RefPtr &p_script, const StringName &p_signal) {
	const Script *script = attached_script(p_script);
	return script && script->has_script_signal(p_signal);
}

static void script_signal_list(const RefPtr &p_script, List<MethodDescriptor> *p_signals) {
	const Script *script = attached_script(p_script);
	if (script) {
		script->get_script_signal_list(p_signals);
	}
}

// Asks the class first, then the attached script. Signals from add_user_signal are not found here;
// callers look in signal_map before they ask, because such a signal has a record there from the
// start.
bool Object::_is_declared_signal(const StringName &p_signal) const {
	if (ClassDB::has_signal(get_class_name_ref(), p_signal)) {
		return true;
	}
	return !script.is_null() && script_has_signal(script, p_signal);
}

// Connecting

Error Object::connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds, uint32_t p_flags) {
	if (unlikely(!p_to_object)) {
		report_error("connect", OBJECT_FILE, __LINE__, "Parameter \"p_to_object\" is null.");
		return ERR_INVALID_PARAMETER;
	}
	// A record exists for a user signal from its declaration, and for a class or script signal
	// from its first connection. An existing record therefore skips the validity check below.
	SignalRecord *record = signal_map.getptr(p_signal);
	if (!record) {
		const bool signal_is_valid = _is_declared_signal(p_signal);
		if (unlikely(!signal_is_valid)) {
			report_error("connect", OBJECT_FILE, __LINE__, "Condition \"!signal_is_valid\" is true. Returned: ERR_INVALID_PARAMETER");
			return ERR_INVALID_PARAMETER;
		}
		HashMap<StringName, SignalRecord>::Pair *pair = signal_map.set(p_signal, SignalRecord());
		ERR_FAIL_NULL_V(pair, ERR_OUT_OF_MEMORY);
		record = &pair->data;
	}

	// The key holds the instance id rather than the pointer, so an emission can ask ObjectDB
	// whether the target still lives without touching it.
	const SignalTarget target(p_to_object->get_instance_id(), p_to_method);
	const int existing = record->slot_map.find(target);
	if (existing >= 0) {
		// A repeated counted connect just raises the count; the binds and flags of the first call
		// stay in force. Three such connects give a count of 3, and it takes three disconnects to
		// remove the slot.
		if (p_flags & CONNECT_REFERENCE_COUNTED) {
			record->slot_map.getv(existing).reference_count++;
			return OK;
		}
		report_error("connect", OBJECT_FILE, __LINE__, "Method failed. Returning: ERR_INVALID_PARAMETER");
		return ERR_INVALID_PARAMETER;
	}

	SignalSlot slot;
	slot.connection.source = this;
	slot.connection.signal = p_signal;
	slot.connection.target = p_to_object;
	slot.connection.method = p_to_method;
	slot.connection.flags = p_flags;
	slot.connection.binds = p_binds;
	slot.reference_count = (p_flags & CONNECT_REFERENCE_COUNTED) ? 1 : 0;
	// The target's copy is made before the slot is inserted, because the slot has to carry the
	// list element that _disconnect later erases.
	slot.incoming_element = p_to_object->connections.push_back(slot.connection);
	if (unlikely(record->slot_map.insert(target, slot) < 0)) {
		// Out of memory: keep both sides consistent.
		p_to_object->connections.erase(slot.incoming_element);
		return ERR_OUT_OF_MEMORY;
	}
	return OK;
}

void Object::disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) {
	_disconnect(p_signal, p_to_object, p_to_method, false);
}

void Object::_disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, bool p_force) {
	if (unlikely(!p_to_object)) {
		report_error("_disconnect", OBJECT_FILE, __LINE__, "Parameter \"p_to_object\" is null.");
		return;
	}
	SignalRecord *record = signal_map.getptr(p_signal);
	if (!record) {
		// Both branches leave everything unchanged and differ in the message: a declared signal
		// merely has no connections now, an undeclared one is unknown.
		if (_is_declared_signal(p_signal)) {
			report_error("_disconnect", OBJECT_FILE, __LINE__, "Condition \"signal_is_valid\" is true.");
		} else {
			report_error("_disconnect", OBJECT_FILE, __LINE__, "Condition \"!s\" is true.");
		}
		return;
	}
	const SignalTarget target(p_to_object->get_instance_id(), p_to_method);
	const int index = record->slot_map.find(target);
	if (unlikely(index < 0)) {
		report_error("_disconnect", OBJECT_FILE, __LINE__, "Condition \"!s->slot_map.has(target)\" is true.");
		return;
	}
	SignalSlot &slot = record->slot_map.getv(index);
	if (!p_force) {
		// A plain connection (count 0) goes at once; a counted one with its
		// last count.
		slot.reference_count--;
		// The count has already dropped here: a plain slot goes from 0 to -1 and a counted one
		// from 1 to 0, and both fall through to removal. A count of 2 drops to 1 and the
		// connection stays.
		if (slot.reference_count > 0) {
			return;
		}
	}
	// The list element goes first, since slot refers into slot_map and is gone after the erase
	// that follows.
	p_to_object->connections.erase(slot.incoming_element);
	record->slot_map.erase(target);

	// Empty records are dropped for class signals alone. The record of a user signal holds its
	// declaration, so erasing it with the last connection would make the signal itself disappear.
	if (record->slot_map.empty() && ClassDB::has_signal(get_class_name_ref(), p_signal)) {
		signal_map.erase(p_signal);
	}
}

bool Object::is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const {
	if (unlikely(!p_to_object)) {
		report_error("is_connected", OBJECT_FILE, __LINE__, "Parameter \"p_to_object\" is null.");
		return false;
	}
	const SignalRecord *record = signal_map.getptr(p_signal);
	if (record) {
		return record->slot_map.has(SignalTarget(p_to_object->get_instance_id(), p_to_method));
	}
	// A declared signal without a record is simply unconnected and answers false quietly; an
	// unknown name gives the same answer with an error report.
	if (_is_declared_signal(p_signal)) {
		return false;
	}
	report_error("is_connected", OBJECT_FILE, __LINE__, "Method failed. Returning: false");
	return false;
}

// Clears both directions and ignores reference counts. A connection from the object to itself
// already goes in the first loop, which erases its list copy too, so the second loop is left with
// other sources.
void Object::_release_connections() {
	// Outgoing: only the targets' copies go; no disconnect runs.
	const StringName *name;
	// The search restarts from the first key on each pass, because the body erases the entry that
	// name points to. The loop ends once the map is empty.
	while ((name = signal_map.next(nullptr))) {
		SignalRecord &record = *signal_map.getptr(*name);
		for (int i = 0; i < record.slot_map.size(); i++) {
			const SignalSlot &slot = record.slot_map.getv(i);
			slot.connection.target->connections.erase(slot.incoming_element);
		}
		// Copied because name points at the key inside the entry about to be erased.
		const StringName erased = *name;
		signal_map.erase(erased);
	}
	// Incoming: each source removes its slot and this object's copy.
	while (!connections.empty()) {
		const List<Connection>::Element *front = connections.front();
		// A copy, since _disconnect erases this list element while still using the signal and
		// method names passed to it by reference.
		const Connection connection = front->get();
		connection.source->_disconnect(connection.signal, connection.target, connection.method, true);
		// An unchanged front means _disconnect returned early. Without the erase below, the loop
		// would meet the same element forever.
		if (unlikely(connections.front() == front)) {
			// The source did not know the connection: drop the copy anyway so
			// nothing points at this object any more.
			connections.erase(front);
		}
	}
}

// Emitting

Error Object::emit_signal(const StringName &p_name, const Variant **p_args, int p_arg_count) {
	if (block_signals) {
		return ERR_CANT_ACQUIRE_RESOURCE;
	}
	const SignalRecord *record = signal_map.getptr(p_name);
	// A declared signal that has no record yet ends here too, so ERR_UNAVAILABLE can simply mean
	// that nobody is connected; nothing is reported.
	if (!record) {
		return ERR_UNAVAILABLE;
	}

	// The emission walks a shared copy: connections made or removed by the
	// called methods make the record copy its array first.
	const VMap<SignalTarget, SignalSlot> snapshot = record->slot_map;
	const int slot_count = snapshot.size();
	const VMap<SignalTarget, SignalSlot>::Pair *slots = snapshot.get_array();

	// The guard sits on this stack frame and is chained to those of outer emissions of the same
	// object. That way source_alive can still be read after the object itself is gone.
	EmissionGuard guard;
	guard.outer = emission_guards;
	emission_guards = &guard;

	// Room for the arguments with the binds appended.
	static constexpr int STACK_ARGUMENTS = 16;
	const Variant *stack_args[STACK_ARGUMENTS];
	Vector<const Variant *> heap_args;

	Vector<SignalTarget> pending_oneshots;
	Error result = OK;

	for (int i = 0; i < slot_count; i++) {
		const SignalTarget &target_key = slots[i].key;
		const Connection &connection = slots[i].value.connection;
		Object *target = ObjectDB::get_instance(target_key.id);
		if (!target) {
			// Freed by an earlier call of this emission.
			continue;
		}

		// Without binds the caller's array is passed on as it is. With binds, pointers to both
		// parts are laid out in one array: 3 arguments and 2 binds make 5 and fit the stack array,
		// while 14 and 3 make 17 and use the heap one, which grows when needed and is reused by
		// later slots.
		const Variant **args = p_args;
		int arg_count = p_arg_count;
		const int bind_count = connection.binds.size();
		if (bind_count > 0) {
			arg_count = p_arg_count + bind_count;
			if (arg_count <= STACK_ARGUMENTS) {
				args = stack_args;
			} else {
				if (heap_args.size() < arg_count) {
					heap_args.resize(arg_count);
				}
				args = heap_args.ptrw();
			}
			for (int j = 0; j < p_arg_count; j++) {
				args[j] = p_args[j];
			}
			// These pointers lead into the snapshot, which keeps the binds alive even if the
			// called method disconnects its own slot.
			for (int j = 0; j < bind_count; j++) {
				args[p_arg_count + j] = &connection.binds[j];
			}
		}

		if (connection.flags & CONNECT_DEFERRED) {
			MessageQueue *queue = MessageQueue::get_singleton();
			ERR_CONTINUE(!queue);
			queue->push_call(target_key.id, target_key.method, args, arg_count, true);
		} else {
			Variant::CallError error;
			// Saved and restored rather than cleared, so that a nested emission does not reset the
			// flag while the outer one is still running.
			const bool was_emitting = emitting;
			emitting = true;
			target->call(target_key.method, args, arg_count, error);
			// This check must come before any member access. The return also skips unchaining the
			// guard and the one-shot removal, as both would touch the freed object.
			if (!guard.source_alive) {
				// A called method freed this object: nothing of it may be
				// touched any more.
				return result;
			}
			emitting = was_emitting;
			if (error.error != Variant::CallError::CALL_OK) {
				// The target may have been freed by its own method.
				Object *called = ObjectDB::get_instance(target_key.id);
				// A missing method is passed over silently when the living target's class is not
				// registered in ClassDB. Any other call error is reported and sets the result, yet
				// the remaining slots are still called.
				const bool silent = error.error == Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND && called && !ClassDB::class_exists(called->get_class_name());
				if (!silent) {
					const String text = "Error calling method from signal '" + String(p_name) + "': " + Variant::get_call_error_text(called, target_key.method, args, arg_count, error) + ".";
					report_error("emit_signal", OBJECT_FILE, __LINE__, text.to_narrow().char_ptr());
					result = ERR_METHOD_NOT_FOUND;
				}
			}
		}

		// One-shots are gathered by key and removed after the loop. A deferred one is thus
		// disconnected at the end of this emission, not when its queued call runs.
		if (connection.flags & CONNECT_ONESHOT) {
			pending_oneshots.push_back(target_key);
		}
	}

	emission_guards = guard.outer;

	for (int i = 0; i < pending_oneshots.size(); i++) {
		const SignalTarget &pending = pending_oneshots[i];
		Object *target = ObjectDB::get_instance(pending.id);
		if (!target) {
			// Its destructor already removed the connection.
			continue;
		}
		// A called method may have disconnected it already.
		const SignalRecord *current = signal_map.getptr(p_name);
		// The live record is consulted because the snapshot may be outdated; without this test
		// _disconnect would report an error for a connection already gone.
		if (!current || !current->slot_map.has(pending)) {
			continue;
		}
		// Not forced, so a counted one-shot loses one count per emission: with a count of 2 it
		// fires in two emissions.
		_disconnect(p_name, target, pending.method, false);
	}
	return result;
}

// Counts arguments up to the first NIL, so a NIL cannot be passed this way and hides whatever
// follows it: ("a", NIL, "b") emits one argument.
Error Object::emit_signal(const StringName &p_name, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int count = 0;
	while (count < 5 && args[count]->get_type() != Variant::NIL) {
		count++;
	}
	return emit_signal(p_name, args, count);
}

// Variadic form that takes the signal name as first argument and forwards the rest: "moved", 3, 4
// emits "moved" with two arguments. The error from emit_signal is dropped, so r_error tells just
// whether the name was usable.
Variant Object::_emit_signal(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	if (unlikely(p_arg_count < 1)) {
		r_error.argument = 0;
		report_error("_emit_signal", OBJECT_FILE, __LINE__, "Condition \"p_argcount < 1\" is true. Returned: Variant()");
		return Variant();
	}
	if (unlikely(p_args[0]->get_type() != Variant::STRING)) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::STRING;
		report_error("_emit_signal", OBJECT_FILE, __LINE__, "Condition \"p_args[0]->get_type() != Variant::STRING\" is true. Returned: Variant()");
		return Variant();
	}
	r_error.error = Variant::CallError::CALL_OK;
	const StringName signal = *p_args[0];
	const Variant **args = p_arg_count > 1 ? &p_args[1] : nullptr;
	emit_signal(signal, args, p_arg_count - 1);
	return Variant();
}

// User signals

void Object::add_user_signal(const MethodDescriptor &p_signal) {
	if (unlikely(p_signal.name == "")) {
		report_error("add_user_signal", OBJECT_FILE, __LINE__, "Condition \"p_signal.name == \"\"\" is true.");
		return;
	}
	const StringName name = p_signal.name;
	if (unlikely(ClassDB::has_signal(get_class_name_ref(), name))) {
		report_error("add_user_signal", OBJECT_FILE, __LINE__, "Condition \"ClassDB::has_signal(get_class_name(), p_signal.name)\" is true.");
		return;
	}
	// Also refuses a name whose record came from connecting to a script signal, since set would
	// replace that record and lose its slots.
	if (unlikely(signal_map.has(name))) {
		report_error("add_user_signal", OBJECT_FILE, __LINE__, "Condition \"signal_map.has(p_signal.name)\" is true.");
		return;
	}
	// The non-empty name in user is what marks a record as a user signal; has_user_signal and
	// get_signal_list rely on it.
	SignalRecord record;
	record.user = p_signal;
	signal_map.set(name, record);
}

// Builds the descriptor from an array of dictionaries with optional "name" and "type" keys. A
// missing or out-of-range type, such as -1, leaves the argument as NIL instead of failing.
void Object::add_user_signal_from_script(const String &p_name, const Array &p_arguments) {
	MethodDescriptor signal;
	signal.name = p_name;
	for (int i = 0; i < p_arguments.size(); i++) {
		const Dictionary description = p_arguments[i];
		PropertyInfo argument;
		argument.type = Variant::NIL;
		argument.usage = PROPERTY_USAGE_DEFAULT;
		if (description.has("name")) {
			argument.name = description.get_valid("name");
		}
		if (description.has("type")) {
			const int type = description.get_valid("type");
			// Only the known types: anything else would be an invalid tag.
			if (type >= 0 && type < Variant::VARIANT_MAX) {
				argument.type = Variant::Type(type);
			}
		}
		signal.arguments.push_back(argument);
	}
	add_user_signal(signal);
}

// The record alone proves nothing, because connecting to a class or script signal creates one as
// well, with an empty descriptor name.
bool Object::has_user_signal(const StringName &p_name) const {
	const SignalRecord *record = signal_map.getptr(p_name);
	return record && !record->user.name.empty();
}

bool Object::has_signal(const StringName &p_name) const {
	if (!script.is_null() && script_has_signal(script, p_name)) {
		return true;
	}
	if (ClassDB::has_signal(get_class_name_ref(), p_name)) {
		return true;
	}
	return has_user_signal(p_name);
}

// Listings

void Object::get_signal_list(List<MethodDescriptor> *p_signals) const {
	ERR_FAIL_NULL(p_signals);
	// Results are appended in the order script, class, user; the list is not cleared first.
	if (!script.is_null()) {
		script_signal_list(script, p_signals);
	}
	ClassDB::get_signal_list(get_class_name_ref(), p_signals);
	const StringName *name = nullptr;
	while ((name = signal_map.next(name))) {
		const SignalRecord *record = signal_map.getptr(*name);
		// Records that merely hold connections of class or script signals are skipped; their
		// signals come from the two sources above.
		if (!record->user.name.empty()) {
			p_signals->push_back(record->user);
		}
	}
}

void Object::get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const {
	ERR_FAIL_NULL(p_connections);
	const SignalRecord *record = signal_map.getptr(p_signal);
	// An unknown signal and an unconnected one look the same here: nothing is appended and no
	// error is raised.
	if (!record) {
		return;
	}
	// One entry per slot, so a counted connection made three times is listed once.
	for (int i = 0; i < record->slot_map.size(); i++) {
		p_connections->push_back(record->slot_map.getv(i).connection);
	}
}

void Object::get_all_signal_connections(List<Connection> *p_connections) const {
	ERR_FAIL_NULL(p_connections);
	const StringName *name = nullptr;
	while ((name = signal_map.next(name))) {
		const SignalRecord *record = signal_map.getptr(*name);
		for (int i = 0; i < record->slot_map.size(); i++) {
			p_connections->push_back(record->slot_map.getv(i).connection);
		}
	}
}

// Reads this object's own copies, so no source has to be visited.
void Object::get_incoming_connections(List<Connection> *p_connections) const {
	ERR_FAIL_NULL(p_connections);
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		p_connections->push_back(E->get());
	}
}

static Array binds_to_array(const Vector<Variant> &p_binds) {
	Array binds;
	for (int i = 0; i < p_binds.size(); i++) {
		binds.push_back(p_binds[i]);
	}
	return binds;
}

// Collects the connections of all signals and keeps those whose name matches, so an unknown name
// yields an empty array.
Array Object::get_signal_connection_list_from_script(const String &p_signal) const {
	List<Connection> all;
	get_all_signal_connections(&all);
	Array result;
	for (const List<Connection>::Element *E = all.front(); E; E = E->next()) {
		const Connection &connection = E->get();
		if (connection.signal != p_signal) {
			continue;
		}
		Dictionary entry;
		entry["signal"] = String(connection.signal);
		entry["method"] = String(connection.method);
		entry["source"] = connection.source;
		entry["target"] = connection.target;
		entry["binds"] = binds_to_array(connection.binds);
		entry["flags"] = int64_t(connection.flags);
		result.push_back(entry);
	}
	return result;
}

// The keys here are "signal_name" and "method_name", unlike "signal" and "method" in
// get_signal_connection_list_from_script. Scripts look entries up by these strings, so they must
// stay as they are.
Array Object::get_incoming_connections_from_script() const {
	Array result;
	for (const List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		const Connection &connection = E->get();
		Dictionary entry;
		entry["source"] = connection.source;
		entry["signal_name"] = String(connection.signal);
		entry["method_name"] = String(connection.method);
		result.push_back(entry);
	}
	return result;
}

Array Object::get_signal_list_from_script() const {
	List<MethodDescriptor> signals;
	get_signal_list(&signals);
	Array result;
	for (const List<MethodDescriptor>::Element *E = signals.front(); E; E = E->next()) {
		result.push_back(Dictionary(E->get()));
	}
	return result;
}

// Class methods come first, then those of the script instance if there is one; the two lists are
// joined without filtering out duplicates.
Array Object::get_method_list_from_script() const {
	List<MethodDescriptor> methods;
	ClassDB::get_method_list(get_class_name_ref(), &methods);
	if (script_instance) {
		script_instance->get_method_list(&methods);
	}
	Array result;
	for (const List<MethodDescriptor>::Element *E = methods.front(); E; E = E->next()) {
		result.push_back(Dictionary(E->get()));
	}
	return result;
}
