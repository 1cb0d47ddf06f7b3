#pragma once

// A linear history of named actions. Each action is recorded between
// create_action and commit_action as a do list and an undo list of method
// calls, property assignments and references (objects whose lifetime the
// history owns); committing performs the do list, undo and redo move one
// action back or forward.
//
//     undo_redo->create_action("Move");
//     undo_redo->add_do_property(node, "position", new_position);
//     undo_redo->add_undo_property(node, "position", old_position);
//     undo_redo->commit_action(); // sets the new position
//     undo_redo->undo();          // back to the old one
//
// An action opened inside another folds into it; one created with a merge
// mode within 800 ms of the last action of the same name merges into it.

#include "core/list.h"
#include "core/object.h"
#include "core/resource.h"

class UndoRedo : public Object {
	OVCLASS(UndoRedo, Object);

public:
	enum MergeMode {
		MERGE_DISABLE,
		MERGE_ENDS,
		MERGE_ALL
	};

	typedef void (*CommitNotifyCallback)(void *p_ud, const String &p_name);
	// Gets the five argument slots, NIL ones included.
	typedef void (*MethodNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_name, const Variant **p_args);
	typedef void (*PropertyNotifyCallback)(void *p_ud, Object *p_base, const StringName &p_property, const Variant &p_value);

	static constexpr int MAX_ARGS = 5;

	// One recorded step.
	struct Operation {
		enum Kind {
			TYPE_METHOD,
			TYPE_PROPERTY,
			TYPE_REFERENCE
		};

		int kind = TYPE_METHOD;
		// Keeps a resource target alive while the step exists.
		Ref<Resource> resource;
		ObjectID object_id = 0;
		String name;
		Variant args[MAX_ARGS];
	};

	struct Action {
		String name;
		List<Operation> do_ops;
		List<Operation> undo_ops;
		uint64_t time_msec = 0;
	};

private:
	Vector<Action> actions;
	int current_action = -1;
	int action_level = 0;
	MergeMode merge_mode = MERGE_DISABLE;
	bool merging = false;
	uint64_t version = 1;

	CommitNotifyCallback commit_hook = nullptr;
	void *commit_hook_data = nullptr;
	void *method_hook_data = nullptr;
	void *property_hook_data = nullptr;
	MethodNotifyCallback method_hook = nullptr;
	PropertyNotifyCallback property_hook = nullptr;

	int committing = 0;

	// Drops the actions after the current one, deleting the objects that
	// their do lists hold by reference.
	void discard_redo_actions();
	void _process_operation_list(List<Operation>::Element *E);
	// The three checks of every add_ operation; false after a report.
	bool _can_record(Object *p_object, const char *p_function);
	static Operation _make_operation(Object *p_object, int p_kind);
	Variant _add_do_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _add_undo_method(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Checks a script call's argument list; false with the call error set.
	static bool _check_method_arguments(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

protected:
	static void register_bindings();

public:
	void create_action(const String &p_name = "", MergeMode p_mode = MERGE_DISABLE);

	// The arguments end at the first NIL one.
	void add_do_method(Object *p_object, const String &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	void add_undo_method(Object *p_object, const String &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	void add_do_property(Object *p_object, const String &p_property, const Variant &p_value);
	void add_undo_property(Object *p_object, const String &p_property, const Variant &p_value);
	void add_do_reference(Object *p_object);
	void add_undo_reference(Object *p_object);

	bool is_commiting_action() const { return committing > 0; }
	void commit_action();

	bool redo();
	bool undo();
	String get_current_action_name() const;
	void clear_history(bool p_increase_version = true);

	bool has_undo() { return current_action >= 0; }
	bool has_redo() { return (current_action + 1) < actions.size(); }

	uint64_t get_version() const { return version; }

	void set_commit_notify_callback(CommitNotifyCallback p_callback, void *p_ud);
	void set_method_notify_callback(MethodNotifyCallback p_method_callback, void *p_ud);
	void set_property_notify_callback(PropertyNotifyCallback p_property_callback, void *p_ud);

	UndoRedo() {}
	~UndoRedo() override;
};
