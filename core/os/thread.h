#pragma once

// A thread of the standard thread facility with an engine-wide 64-bit id.
//
//     Thread worker;
//     worker.start(&work_function, &work_data);
//     ...
//     worker.wait_to_finish();

#include "core/error_list.h"
#include "core/typedefs.h"

#include <functional>
#include <thread>

class String;

class Thread {
public:
	typedef void (*Callback)(void *p_userdata);
	typedef uint64_t ID;

	enum Priority : int32_t {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH,
	};

	struct Settings {
		Priority priority;
		Settings() :
				priority(PRIORITY_NORMAL) {}
	};

	// Platform hooks, all unset unless a platform installs them: naming the
	// calling thread, and the priority, start and end steps of every thread
	// started here. Set before any thread starts.
	static Error (*name_hook)(const String &p_name);
	static void (*priority_hook)(Priority p_priority);
	static void (*init_hook)();
	static void (*term_hook)();

	// Filled by the script server: tells every registered script language,
	// in registration order, that the calling thread starts or ends.
	static void (*script_thread_enter_hook)();
	static void (*script_thread_exit_hook)();

private:
	static ID main_thread_id;
	static inline thread_local ID caller_id = 0;
	static inline thread_local bool caller_id_cached = false;

	ID id = _hash_id(std::thread::id());
	std::thread thread;

	_FORCE_INLINE_ static ID _hash_id(const std::thread::id &p_native) { return std::hash<std::thread::id>()(p_native); }
	static void _start_routine(Settings p_settings, Callback p_callback, void *p_userdata);

public:
	// The id every thread object holds while it runs nothing.
	_FORCE_INLINE_ static ID get_unassigned_id() { return _hash_id(std::thread::id()); }

	_FORCE_INLINE_ ID get_id() const { return id; }
	_FORCE_INLINE_ static ID get_caller_id() {
		if (likely(caller_id_cached)) {
			return caller_id;
		}
		caller_id = _hash_id(std::this_thread::get_id());
		caller_id_cached = true;
		return caller_id;
	}
	_FORCE_INLINE_ static ID get_main_id() { return main_thread_id; }

	// Names the calling thread through the platform hook; ERR_UNAVAILABLE
	// when the platform installed none.
	static Error set_name(const String &p_name);

	// Runs the callback on a new thread. A thread this object still holds is
	// detached and runs on unobserved.
	void start(Callback p_callback, void *p_userdata, const Settings &p_settings = Settings());
	// Joins the running thread; does nothing on an idle object and refuses a
	// thread waiting for itself.
	void wait_to_finish();

	Thread() = default;
	Thread(const Thread &) = delete;
	Thread &operator=(const Thread &) = delete;
	~Thread();
};
