#pragma once

// The object the platform drives once per frame. The base class does no work
// of its own: each operation is handed to the attached script under a fixed
// callback name, so a plain script can serve as a project's main loop.
//
//     MainLoop *loop = memnew(MainLoop);
//     loop->set_init_script(script); // attached by init()
//     loop->init();                  // "_initialize"
//     while (!loop->iteration(step) && !loop->idle(frame_time)) {}
//     loop->finish();                // "_finalize", script detached

#include "core/object.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

class InputEvent;

class MainLoop : public Object {
	OVCLASS(MainLoop, Object);

	// Attached by init(); set by start-up when a script runs as the main loop.
	RefPtr init_script;

protected:
	static void register_bindings();

public:
	enum {
		// Notifications of the window and the application, delivered through
		// the notification path.
		NOTIFICATION_WM_MOUSE_ENTER = 1002,
		NOTIFICATION_WM_MOUSE_EXIT = 1003,
		NOTIFICATION_WM_FOCUS_IN = 1004,
		NOTIFICATION_WM_FOCUS_OUT = 1005,
		NOTIFICATION_WM_QUIT_REQUEST = 1006,
		NOTIFICATION_WM_GO_BACK_REQUEST = 1007,
		NOTIFICATION_WM_UNFOCUS_REQUEST = 1008,
		NOTIFICATION_OS_MEMORY_WARNING = 1009,
		NOTIFICATION_TRANSLATION_CHANGED = 1010,
		NOTIFICATION_WM_ABOUT = 1011,
		NOTIFICATION_CRASH = 1012,
		NOTIFICATION_OS_IME_UPDATE = 1013,
		NOTIFICATION_APP_RESUMED = 1014,
		NOTIFICATION_APP_PAUSED = 1015,
	};

	// One input event, after the input state took it in: "_input_event".
	virtual void input_event(const Ref<InputEvent> &p_event);
	// Text typed by the user: "_input_text".
	virtual void input_text(const String &p_text);
	// Once before the first frame: attaches the init script, then
	// "_initialize".
	virtual void init();
	// One fixed physics step: "_iteration". True ends the main loop.
	virtual bool iteration(float p_time);
	// One frame: "_idle". True ends the main loop.
	virtual bool idle(float p_time);
	// Once after the last frame: "_finalize", then the script is detached.
	virtual void finish();
	// Files dropped on a window of the given screen: "_drop_files".
	virtual void drop_files(const Vector<String> &p_files, int p_from_screen = 0);
	// A choice of the global menu: "_global_menu_action".
	virtual void global_menu_action(const Variant &p_id, const Variant &p_meta);

	void set_init_script(const RefPtr &p_init_script) { init_script = p_init_script; }
	RefPtr get_init_script() const { return init_script; }

	MainLoop();
	~MainLoop() override;
};
