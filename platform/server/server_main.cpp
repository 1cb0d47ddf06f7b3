// The program entry of the headless build.

#include "main/main.h"
#include "platform/server/os_server.h"

int main(int argc, char *argv[]) {
	OS_Server os;
	if (Main::setup(argv[0], argc - 1, &argv[1]) != OK) {
		return 255;
	}
	if (Main::start() && os.get_main_loop()) {
		os.run_loop();
	}
	Main::cleanup();
	return os.get_exit_code();
}
