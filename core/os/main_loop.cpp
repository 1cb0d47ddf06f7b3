/*
 * Forwards main loop calls to callbacks of the attached script, each going through call_script
 * with a name from callback_names. Without a script instance a call does nothing, and the two
 * per-frame calls return false. The instance gives the order of use: init may attach a script and
 * calls its _initialize, iteration and idle follow, and finish calls _finalize and detaches it.
 * Later calls then find no instance and fall through.
 */
#include "core/os/main_loop.h"

#include "core/method_bind_ext.inc"
#include "core/os/input_event.h"
#include "core/script_language.h"

namespace {

// The fixed-argument call of a script instance: the arguments before the
// first nil one are passed, so at most five and possibly none.
Variant call_script(ScriptInstance *p_instance, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant()) {
	// Points at the caller's arguments, including temporaries, which live until the whole
	// call_script expression ends and so outlast the script call.
	const Variant *args[2] = { &p_arg1, &p_arg2 };
	int argc = 0;
	// Tests the type, not the value: a time of 0.0 still counts as an argument. For (7, nil) argc
	// becomes 1, for (nil, 7) it stays 0.
	while (argc < 2 && args[argc]->get_type() != Variant::NIL) {
		argc++;
	}
	Variant::CallError error;
	return p_instance->call(p_method, args, argc, error);
}

// The callback names, made once: looking a name up every frame would cost
// more than the call itself.
struct CallbackNames {
	StringName input_event{ "_input_event" };
	StringName input_text{ "_input_text" };
	StringName initialize{ "_initialize" };
	StringName iteration{ "_iteration" };
	StringName idle{ "_idle" };
	StringName finalize{ "_finalize" };
	StringName drop_files{ "_drop_files" };
	StringName global_menu_action{ "_global_menu_action" };
};

const CallbackNames &callback_names() {
	// Built on the first call instead of during static initialisation, so no StringName is created
	// before the program is running.
	static const CallbackNames names;
	return names;
}

} // namespace

void MainLoop::register_bindings() {
	ClassDB::bind_native_method("input_event", &MainLoop::input_event);
	ClassDB::bind_native_method("input_text", &MainLoop::input_text);
	ClassDB::bind_native_method("init", &MainLoop::init);
	ClassDB::bind_native_method("iteration", &MainLoop::iteration);
	ClassDB::bind_native_method("idle", &MainLoop::idle);
	ClassDB::bind_native_method("finish", &MainLoop::finish);

	// Scripts see the notifications listed here, so a new one needs its own entry.
	static const struct {
		const char *name;
		int value;
	} constants[] = {
		{ "NOTIFICATION_WM_MOUSE_ENTER", NOTIFICATION_WM_MOUSE_ENTER },
		{ "NOTIFICATION_WM_MOUSE_EXIT", NOTIFICATION_WM_MOUSE_EXIT },
		{ "NOTIFICATION_WM_FOCUS_IN", NOTIFICATION_WM_FOCUS_IN },
		{ "NOTIFICATION_WM_FOCUS_OUT", NOTIFICATION_WM_FOCUS_OUT },
		{ "NOTIFICATION_WM_QUIT_REQUEST", NOTIFICATION_WM_QUIT_REQUEST },
		{ "NOTIFICATION_WM_GO_BACK_REQUEST", NOTIFICATION_WM_GO_BACK_REQUEST },
		{ "NOTIFICATION_WM_UNFOCUS_REQUEST", NOTIFICATION_WM_UNFOCUS_REQUEST },
		{ "NOTIFICATION_OS_MEMORY_WARNING", NOTIFICATION_OS_MEMORY_WARNING },
		{ "NOTIFICATION_TRANSLATION_CHANGED", NOTIFICATION_TRANSLATION_CHANGED },
		{ "NOTIFICATION_WM_ABOUT", NOTIFICATION_WM_ABOUT },
		{ "NOTIFICATION_CRASH", NOTIFICATION_CRASH },
		{ "NOTIFICATION_OS_IME_UPDATE", NOTIFICATION_OS_IME_UPDATE },
		{ "NOTIFICATION_APP_RESUMED", NOTIFICATION_APP_RESUMED },
		{ "NOTIFICATION_APP_PAUSED", NOTIFICATION_APP_PAUSED },
	};
	const StringName class_name = get_class_static();
	for (const auto &constant : constants) {
		ClassDB::bind_integer_constant(class_name, StringName(), StringName(constant.name), constant.value);
	}

	ClassDB::add_signal(class_name, MethodDescriptor("on_request_permissions_result", PropertyInfo(Variant::STRING, "permission"), PropertyInfo(Variant::BOOL, "granted")));
}

void MainLoop::input_event(const Ref<InputEvent> &p_event) {
	if (get_script_instance()) {
		call_script(get_script_instance(), callback_names().input_event, p_event);
	}
}

void MainLoop::input_text(const String &p_text) {
	if (get_script_instance()) {
		call_script(get_script_instance(), callback_names().input_text, p_text);
	}
}

void MainLoop::init() {
	// Attaching comes before the instance check; in the other order a script given through
	// init_script would miss its _initialize call.
	if (!init_script.is_null()) {
		set_script(init_script);
	}
	if (get_script_instance()) {
		call_script(get_script_instance(), callback_names().initialize);
	}
}

bool MainLoop::iteration(float p_time) {
	if (!get_script_instance()) {
		return false;
	}
	// The script's return value is reduced to a bool, so a returned 0 gives false and 1 gives
	// true.
	return call_script(get_script_instance(), callback_names().iteration, double(p_time)).booleanize();
}

bool MainLoop::idle(float p_time) {
	if (!get_script_instance()) {
		return false;
	}
	return call_script(get_script_instance(), callback_names().idle, double(p_time)).booleanize();
}

void MainLoop::finish() {
	if (!get_script_instance()) {
		return;
	}
	// Has to come before the detach, since the call runs on the instance. A second finish() stops
	// at the check above, so _finalize is not repeated.
	call_script(get_script_instance(), callback_names().finalize);
	// Detaching frees the script instance, also when it was attached
	// without a script holder.
	set_script_instance(nullptr);
}

void MainLoop::drop_files(const Vector<String> &p_files, int p_from_screen) {
	if (!get_script_instance()) {
		return;
	}
	// Copied into an array type that a Variant can hold. An empty list becomes an empty array, not
	// nil, so the screen number is still passed.
	PoolStringArray files;
	for (int i = 0; i < p_files.size(); i++) {
		files.push_back(p_files[i]);
	}
	call_script(get_script_instance(), callback_names().drop_files, files, p_from_screen);
}

void MainLoop::global_menu_action(const Variant &p_id, const Variant &p_meta) {
	if (get_script_instance()) {
		// Both values come from the caller and may be nil: with a nil p_meta the script receives
		// p_id alone.
		call_script(get_script_instance(), callback_names().global_menu_action, p_id, p_meta);
	}
}

MainLoop::MainLoop() {}

// Makes no script call; _finalize runs from finish() alone.
MainLoop::~MainLoop() {}
