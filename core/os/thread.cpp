/*
 * Runs a callback on a new standard thread, wrapped in optional hooks. start launches
 * _start_routine, which caches the new thread's id, then runs the entry hooks, the callback and
 * the exit hooks in turn. The object's id tells whether it holds a thread: start sets it and
 * wait_to_finish puts back the unassigned value.
 */
#include "core/os/thread.h"

#include "core/error_macros.h"

#include <system_error>

Error (*Thread::name_hook)(const String &p_name) = nullptr;
void (*Thread::priority_hook)(Thread::Priority p_priority) = nullptr;
void (*Thread::init_hook)() = nullptr;
void (*Thread::term_hook)() = nullptr;
void (*Thread::script_thread_enter_hook)() = nullptr;
void (*Thread::script_thread_exit_hook)() = nullptr;

// Static initialisation runs on the starting thread.
Thread::ID Thread::main_thread_id = Thread::_hash_id(std::this_thread::get_id());

void Thread::_start_routine(Settings p_settings, Callback p_callback, void *p_userdata) {
	caller_id = _hash_id(std::this_thread::get_id());
	caller_id_cached = true;

	if (priority_hook) {
		priority_hook(p_settings.priority);
	}
	if (init_hook) {
		init_hook();
	}
	if (script_thread_enter_hook) {
		script_thread_enter_hook();
	}

	p_callback(p_userdata);

	if (script_thread_exit_hook) {
		script_thread_exit_hook();
	}
	if (term_hook) {
		term_hook();
	}
}

Error Thread::set_name(const String &p_name) {
	if (!name_hook) {
		return ERR_UNAVAILABLE;
	}
	return name_hook(p_name);
}

void Thread::start(Callback p_callback, void *p_userdata, const Settings &p_settings) {
	ERR_FAIL_NULL(p_callback);

	if (id != get_unassigned_id()) {
		// Assigning over a joinable std::thread would terminate the process.
		thread.detach();
		id = get_unassigned_id();
	}

	// The standard facility signals a refused thread creation with an
	// exception; turn it into a report and leave the object idle.
	try {
		// The settings are copied into the new thread, but p_userdata is passed as a bare pointer,
		// so its target must stay valid while the callback uses it.
		thread = std::thread(&Thread::_start_routine, p_settings, p_callback, p_userdata);
	} catch (const std::system_error &e) {
		report_error("start", "core/os/thread", __LINE__, "Method failed.", e.what());
		return;
	}
	id = _hash_id(thread.get_id());
}

void Thread::wait_to_finish() {
	if (id == get_unassigned_id()) {
		return;
	}
	if (id == get_caller_id()) {
		report_error("wait_to_finish", "core/os/thread", __LINE__, "Condition \"id == get_caller_id()\" is true.");
		return;
	}
	thread.join();
	thread = std::thread();
	id = get_unassigned_id();
}

Thread::~Thread() {
	// Destroying a joinable std::thread would terminate the process.
	if (thread.joinable()) {
		thread.detach();
	}
}
