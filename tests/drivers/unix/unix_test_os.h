#pragma once

// A Unix OS for tests whose user data directory is a fresh temporary
// directory, removed with everything in it when the object goes.

#include "drivers/unix/os_unix.h"

#include <cstdlib>
#include <string>

class TestUnixOS : public OS_Unix {
	String user_dir;

public:
	std::string root;

	String get_user_data_dir() const override { return user_dir; }

	// Paths below the temporary directory.
	std::string path(const std::string &p_name) const { return root + "/" + p_name; }
	String user_path(const std::string &p_name) const { return String(path(p_name).c_str()); }

	TestUnixOS() {
		char templ[] = "/tmp/orvik_test_XXXXXX";
		const char *dir = mkdtemp(templ);
		root = dir ? dir : "";
		user_dir = String(root.c_str());
		initialize_core();
	}
	~TestUnixOS() override {
		if (!root.empty()) {
			const std::string command = "rm -rf '" + root + "'";
			const int result = system(command.c_str());
			(void)result;
		}
	}
};
