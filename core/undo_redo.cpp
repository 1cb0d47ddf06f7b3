/*
 * Records named groups of steps on objects and replays them along a single line of history.
 * create_action opens a slot just past current_action, the add_ methods append steps to its two
 * lists, and the outermost commit_action performs the do list by calling redo, so committing and
 * redoing share one path. Undo and redo both replay through _process_operation_list, which finds
 * targets by object id. action_level counts the open actions: recording needs it above zero, while
 * undo, redo and clear_history need it at zero.
 */
#include "core/undo_redo.h"

#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "core/os/os.h"

static const char *const UNDO_REDO_FILE = "core/undo_redo";

// Merges happen only within this many milliseconds of the last action.
static const uint64_t MERGE_WINDOW_MSEC = 800;

namespace {

// Frees what a dropped list owns, the targets of its reference steps. Method and property steps
// merely point at their objects, so those are left alone.
void delete_referenced_objects(const List<UndoRedo::Operation> &p_ops) {
	for (const List<UndoRedo::Operation>::Element *E = p_ops.front(); E; E = E->next()) {
		if (E->get().kind != UndoRedo::Operation::TYPE_REFERENCE) {
			continue;
		}
		// The lookup by id gives null for an object already deleted elsewhere or listed twice, so
		// it is not deleted again.
		Object *object = ObjectDB::get_instance(E->get().object_id);
		if (object) {
			delete_object(object);
		}
	}
}

} // namespace

// With five actions and current_action at 2, actions 3 and 4 go and three stay; with
// current_action at -1 the whole history goes.
void UndoRedo::discard_redo_actions() {
	if (current_action == actions.size() - 1) {
		return;
	}
	// These actions are undone, so the objects in their undo lists are back in use and must not be
	// deleted here.
	for (int i = current_action + 1; i < actions.size(); i++) {
		delete_referenced_objects(actions[i].do_ops);
	}
	actions.resize(current_action + 1);
}

// Only the outermost call uses the name and the mode; a nested call just raises action_level, and
// its steps land in the outer action. Each call needs its own commit_action, or the steps do not
// run and undo and redo stay refused.
void UndoRedo::create_action(const String &p_name, MergeMode p_mode) {
	// The tick as a 32-bit count, which wraps after about 49 days.
	const uint32_t ticks = uint32_t(OS::get_singleton()->get_ticks_msec());

	if (action_level == 0) {
		discard_redo_actions();

		// With the last action stamped at 1000, a tick of 1799 still merges and 1800 starts a new
		// action.
		if (p_mode != MERGE_DISABLE && actions.size() && actions[actions.size() - 1].name == p_name && uint64_t(ticks) < actions[actions.size() - 1].time_msec + MERGE_WINDOW_MSEC) {
			// Stepping back puts the last action in the slot current_action + 1, where a new
			// action would stand, so recording and committing need no separate path for a merge.
			current_action = actions.size() - 2;
			Action &last = actions.write[actions.size() - 1];
			// MERGE_ENDS keeps the oldest undo state and the newest do state. If a value went from
			// 0 to 1 and now goes to 2, the do list ends up with 2 and the undo list still has 0,
			// so one undo crosses both changes. MERGE_ALL appends to both lists instead.
			if (p_mode == MERGE_ENDS) {
				// Only the do operations added from now on stay.
				while (last.do_ops.size()) {
					if (last.do_ops.front()->get().kind == Operation::TYPE_REFERENCE) {
						Object *object = ObjectDB::get_instance(last.do_ops.front()->get().object_id);
						if (object) {
							delete_object(object);
						}
					}
					last.do_ops.pop_front();
				}
			}
			// The window restarts at each merge, so a run of edits with gaps under 800 ms stays
			// one action however long it lasts.
			last.time_msec = ticks;
			merge_mode = p_mode;
			merging = true;
		} else {
			Action action;
			action.name = p_name;
			action.time_msec = ticks;
			actions.push_back(action);
			// Clears the mode left by an earlier MERGE_ENDS action, which would make the undo
			// adders skip their steps.
			merge_mode = MERGE_DISABLE;
		}
	}

	action_level++;
}

// Gate for the add_ methods, which index actions at current_action + 1 without another test.
// p_function puts the adder's name in the report instead of this helper's.
bool UndoRedo::_can_record(Object *p_object, const char *p_function) {
	if (unlikely(p_object == nullptr)) {
		report_error(p_function, UNDO_REDO_FILE, __LINE__, "Condition \"p_object == __null\" is true.");
		return false;
	}
	if (unlikely(action_level <= 0)) {
		report_error(p_function, UNDO_REDO_FILE, __LINE__, "Condition \"action_level <= 0\" is true.");
		return false;
	}
	if (unlikely((current_action + 1) >= actions.size())) {
		report_error(p_function, UNDO_REDO_FILE, __LINE__, "Condition \"(current_action + 1) >= actions.size()\" is true.");
		return false;
	}
	return true;
}

// The target is stored by id, so a step does not keep a plain object alive. A resource is
// reference-counted and could vanish with its last user, so the step also holds a Ref to it.
UndoRedo::Operation UndoRedo::_make_operation(Object *p_object, int p_kind) {
	Operation op;
	op.kind = p_kind;
	op.object_id = p_object->get_instance_id();
	if (Resource *resource = object_cast<Resource>(p_object)) {
		op.resource = Ref<Resource>(resource);
	}
	return op;
}

// Records the call without making it; that happens at commit. Five slots are copied, but replay
// stops at the first NIL, so the arguments (1, NIL, 3) lead to a call with 1 alone.
void UndoRedo::add_do_method(Object *p_object, const String &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	if (!_can_record(p_object, "add_do_method")) {
		return;
	}
	Operation op = _make_operation(p_object, Operation::TYPE_METHOD);
	op.name = p_method;
	const Variant *args[MAX_ARGS] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < MAX_ARGS; i++) {
		op.args[i] = *args[i];
	}
	actions.write[current_action + 1].do_ops.push_back(op);
}

// Undo steps run in the order they were added, not in reverse, so steps that depend on one another
// must be added in the order the undo needs.
void UndoRedo::add_undo_method(Object *p_object, const String &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	if (!_can_record(p_object, "add_undo_method")) {
		return;
	}
	// A merge that keeps the ends keeps the first action's undo operations.
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation op = _make_operation(p_object, Operation::TYPE_METHOD);
	op.name = p_method;
	const Variant *args[MAX_ARGS] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < MAX_ARGS; i++) {
		op.args[i] = *args[i];
	}
	actions.write[current_action + 1].undo_ops.push_back(op);
}

void UndoRedo::add_do_property(Object *p_object, const String &p_property, const Variant &p_value) {
	if (!_can_record(p_object, "add_do_property")) {
		return;
	}
	Operation op = _make_operation(p_object, Operation::TYPE_PROPERTY);
	op.name = p_property;
	op.args[0] = p_value;
	actions.write[current_action + 1].do_ops.push_back(op);
}

void UndoRedo::add_undo_property(Object *p_object, const String &p_property, const Variant &p_value) {
	if (!_can_record(p_object, "add_undo_property")) {
		return;
	}
	// The undo value recorded first already leads back past both changes, so the newer one is
	// dropped.
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	Operation op = _make_operation(p_object, Operation::TYPE_PROPERTY);
	op.name = p_property;
	op.args[0] = p_value;
	actions.write[current_action + 1].undo_ops.push_back(op);
}

// For an object that the do steps bring in, such as a new one: if the action is undone and then
// dropped, discard_redo_actions deletes it.
void UndoRedo::add_do_reference(Object *p_object) {
	if (!_can_record(p_object, "add_do_reference")) {
		return;
	}
	actions.write[current_action + 1].do_ops.push_back(_make_operation(p_object, Operation::TYPE_REFERENCE));
}

// For an object that the do steps take out: it must survive so that undo can put it back, and
// clear_history deletes it once that is no longer possible.
void UndoRedo::add_undo_reference(Object *p_object) {
	if (!_can_record(p_object, "add_undo_reference")) {
		return;
	}
	if (merge_mode == MERGE_ENDS) {
		return;
	}
	actions.write[current_action + 1].undo_ops.push_back(_make_operation(p_object, Operation::TYPE_REFERENCE));
}

void UndoRedo::commit_action() {
	if (unlikely(action_level <= 0)) {
		report_error("commit_action", UNDO_REDO_FILE, __LINE__, "Condition \"action_level <= 0\" is true.");
		return;
	}
	// The level must reach zero before redo is called, since redo refuses to run while an action
	// is open. With two nested actions the first commit goes from 2 to 1 and returns, and the
	// second runs the steps of both.
	action_level--;
	if (action_level > 0) {
		return;
	}

	if (merging) {
		// The redo below brings the version back to its value before the
		// merged action was opened.
		version--;
		merging = false;
	}

	// Lets code called by the steps or by the version signal ask is_commiting_action; a plain redo
	// does not raise the counter.
	committing++;
	redo();
	committing--;

	if (commit_hook && actions.size()) {
		commit_hook(commit_hook_data, actions[actions.size() - 1].name);
	}
}

// Runs the steps from E to the end of the list. A failing call is reported and the later steps
// still run; there is no rollback.
void UndoRedo::_process_operation_list(List<Operation>::Element *E) {
	for (; E; E = E->next()) {
		Operation &op = E->get();
		Object *object = ObjectDB::get_instance(op.object_id);
		// The target may have been deleted since the step was recorded; the step is then skipped
		// without a report.
		if (!object) {
			continue;
		}
		switch (op.kind) {
			case Operation::TYPE_METHOD: {
				const Variant *argptrs[MAX_ARGS];
				int argc = 0;
				for (; argc < MAX_ARGS; argc++) {
					if (op.args[argc].get_type() == Variant::NIL) {
						break;
					}
					argptrs[argc] = &op.args[argc];
				}
				const StringName method = op.name;
				Variant::CallError err;
				object->call(method, argptrs, argc, err);
				if (err.error != Variant::CallError::CALL_OK) {
					const String text = "Error calling method from signal '" + op.name + "': " + Variant::get_call_error_text(object, method, argptrs, argc, err);
					report_error("_process_operation_list", UNDO_REDO_FILE, __LINE__, text.encode_utf8().char_ptr());
				}
				// The hook runs after the call, and also when the call failed.
				if (method_hook) {
					const Variant *all_args[MAX_ARGS];
					for (int i = 0; i < MAX_ARGS; i++) {
						all_args[i] = &op.args[i];
					}
					method_hook(method_hook_data, object, method, all_args);
				}
			} break;
			case Operation::TYPE_PROPERTY: {
				object->set(op.name, op.args[0]);
				if (property_hook) {
					property_hook(property_hook_data, object, op.name, op.args[0]);
				}
			} break;
			// Nothing to replay: the step exists so that the object can be found and deleted with
			// its action.
			case Operation::TYPE_REFERENCE: {
			} break;
		}
	}
}

bool UndoRedo::redo() {
	if (unlikely(action_level > 0)) {
		report_error("redo", UNDO_REDO_FILE, __LINE__, "Condition \"action_level > 0\" is true. Returned: false");
		return false;
	}
	if ((current_action + 1) >= actions.size()) {
		return false;
	}
	// The index moves before the steps run, so get_current_action_name already gives this action's
	// name to code they call.
	current_action++;
	_process_operation_list(actions.write[current_action].do_ops.front());
	version++;
	emit_signal("version_changed");
	return true;
}

bool UndoRedo::undo() {
	if (unlikely(action_level > 0)) {
		report_error("undo", UNDO_REDO_FILE, __LINE__, "Condition \"action_level > 0\" is true. Returned: false");
		return false;
	}
	if (current_action < 0) {
		return false;
	}
	_process_operation_list(actions.write[current_action].undo_ops.front());
	// The index moves only after the steps, so during them the action being undone is still the
	// current one.
	current_action--;
	// Counting down restores the number held before the action: a commit takes the version from 1
	// to 2, undo gives 1 and redo gives 2 again.
	version--;
	emit_signal("version_changed");
	return true;
}

void UndoRedo::clear_history(bool p_increase_version) {
	if (unlikely(action_level > 0)) {
		report_error("clear_history", UNDO_REDO_FILE, __LINE__, "Condition \"action_level > 0\" is true.");
		return;
	}
	discard_redo_actions();

	// Only performed actions remain here, and they own the objects in their undo lists. Removing
	// the oldest shifts the others down, so current_action drops too and stays on the last one:
	// size 3 with index 2 becomes 2 with 1, and finally 0 with -1.
	while (actions.size()) {
		discard_redo_actions();
		delete_referenced_objects(actions[0].undo_ops);
		actions.remove(0);
		if (current_action >= 0) {
			current_action--;
		}
	}

	if (p_increase_version) {
		version++;
		emit_signal("version_changed");
	}
}

// An action may itself have an empty name, so has_undo is the way to tell an unnamed action from
// none.
String UndoRedo::get_current_action_name() const {
	if (unlikely(action_level > 0)) {
		report_error("get_current_action_name", UNDO_REDO_FILE, __LINE__, "Condition \"action_level > 0\" is true. Returned: \"\"");
		return "";
	}
	if (current_action < 0) {
		return "";
	}
	return actions[current_action].name;
}

// p_ud is handed back as the hook's first argument. A null callback turns the hook off, and the
// same holds for the two setters below.
void UndoRedo::set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud) {
	commit_hook = p_callback;
	commit_hook_data = p_ud;
}

void UndoRedo::set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud) {
	method_hook = p_method_callback;
	method_hook_data = p_ud;
}

void UndoRedo::set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud) {
	property_hook = p_property_callback;
	property_hook_data = p_ud;
}

UndoRedo::~UndoRedo() {
	clear_history();
}

// The count is tested first because the type tests read the first two arguments. A null object is
// left for _can_record to report.
bool UndoRedo::_check_method_arguments(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (p_argcount < 2) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 0;
		return false;
	}
	if (p_args[0]->get_type() != Variant::OBJECT) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::OBJECT;
		return false;
	}
	if (p_args[1]->get_type() != Variant::STRING) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 1;
		r_error.expected = Variant::STRING;
		return false;
	}
	r_error.error = Variant::CallError::CALL_OK;
	return true;
}

Variant UndoRedo::_add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_arguments(p_args, p_argcount, r_error)) {
		return Variant();
	}
	Variant v[MAX_ARGS];
	// The recorded call's arguments start at index 2, after the object and the method name. With
	// four arguments, p_args[2] and p_args[3] fill v[0] and v[1]; the other slots stay NIL, which
	// ends the list at replay.
	for (int i = 0; i < MAX_ARGS && i + 2 < p_argcount; i++) {
		v[i] = *p_args[i + 2];
	}
	add_do_method(p_args[0]->operator Object *(), p_args[1]->operator String(), v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

Variant UndoRedo::_add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!_check_method_arguments(p_args, p_argcount, r_error)) {
		return Variant();
	}
	Variant v[MAX_ARGS];
	for (int i = 0; i < MAX_ARGS && i + 2 < p_argcount; i++) {
		v[i] = *p_args[i + 2];
	}
	add_undo_method(p_args[0]->operator Object *(), p_args[1]->operator String(), v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

void UndoRedo::register_bindings() {
	ClassDB::bind_native_method("create_action", &UndoRedo::create_action, Variant(0));
	ClassDB::bind_native_method("commit_action", &UndoRedo::commit_action);
	ClassDB::bind_native_method("is_commiting_action", &UndoRedo::is_commiting_action);

	// The method adders are bound as vararg because the recorded call takes a varying number of
	// arguments; the descriptor declares just the two fixed ones.
	MethodDescriptor do_method("add_do_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method<UndoRedo>("add_do_method", &UndoRedo::_add_do_method, do_method);
	MethodDescriptor undo_method("add_undo_method", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "method"));
	ClassDB::bind_vararg_method<UndoRedo>("add_undo_method", &UndoRedo::_add_undo_method, undo_method);

	ClassDB::bind_native_method("add_do_property", &UndoRedo::add_do_property);
	ClassDB::bind_native_method("add_undo_property", &UndoRedo::add_undo_property);
	ClassDB::bind_native_method("add_do_reference", &UndoRedo::add_do_reference);
	ClassDB::bind_native_method("add_undo_reference", &UndoRedo::add_undo_reference);
	ClassDB::bind_native_method("clear_history", &UndoRedo::clear_history, true);
	ClassDB::bind_native_method("get_current_action_name", &UndoRedo::get_current_action_name);
	ClassDB::bind_native_method("has_undo", &UndoRedo::has_undo);
	ClassDB::bind_native_method("has_redo", &UndoRedo::has_redo);
	ClassDB::bind_native_method("get_version", &UndoRedo::get_version);
	ClassDB::bind_native_method("redo", &UndoRedo::redo);
	ClassDB::bind_native_method("undo", &UndoRedo::undo);

	ClassDB::add_signal("UndoRedo", MethodDescriptor("version_changed"));

	ClassDB::bind_integer_constant("UndoRedo", StringName(), "MERGE_DISABLE", MERGE_DISABLE);
	ClassDB::bind_integer_constant("UndoRedo", StringName(), "MERGE_ENDS", MERGE_ENDS);
	ClassDB::bind_integer_constant("UndoRedo", StringName(), "MERGE_ALL", MERGE_ALL);
}
