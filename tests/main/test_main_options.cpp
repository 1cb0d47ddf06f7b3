/*
 * Feeds argument lists to the start-up parser and checks both places where results land: the
 * CommandLine object held by the fixture and the process-wide values read through Main's getters.
 * A test calls parse(), which normalizes the arguments before parsing them, then compares fields,
 * getters or captured output. Because a parse can also change the working directory, the fixture
 * saves it before each test and restores it afterwards.
 */
#include "main/main.h"
#include "platform/server/os_server.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Parses a command line on the server OS, keeping the process's working
// directory and the options' process-wide values as they were.
class MainOptionsTest : public testing::Test {
protected:
	OS_Server os;
	std::string saved_cwd;
	std::string printed;
	Main::CommandLine command_line;

	void SetUp() override {
		char buffer[4096];
		// If getcwd fails, "." is saved, so the chdir in TearDown stays where it is.
		saved_cwd = getcwd(buffer, sizeof(buffer)) ? buffer : ".";
		Main::reset_options();
	}
	void TearDown() override {
		EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
		Main::reset_options();
		os.set_stdout_verbose(false);
	}

	Error parse(std::vector<const char *> p_args) {
		// This array has no closing null pointer, so its end is known only from the count passed
		// along. The const_cast fits the char pointers to the parameter type; they still lead to
		// string literals, which must not be written to.
		std::vector<char *> argv;
		for (const char *arg : p_args) {
			argv.push_back(const_cast<char *>(arg));
		}
		// A test may parse several times. A new CommandLine drops the earlier fields, while the
		// fixture resets Main's process-wide values only around the whole test.
		command_line = Main::CommandLine();
		QuietReports quiet;
		return Main::parse_command_line(Main::normalize_arguments(int(argv.size()), argv.data()), command_line);
	}

	std::vector<std::string> main_args() const {
		std::vector<std::string> args;
		for (const List<String>::Element *E = command_line.main_args.front(); E; E = E->next()) {
			args.push_back(E->get().encode_utf8().char_ptr());
		}
		return args;
	}
};

TEST_F(MainOptionsTest, ArgumentsAreTrimmedAndBlanksDecoded) {
	ASSERT_EQ(parse({ "  --verbose ", "my%20scene.tscn", " %20x" }), OK);
	EXPECT_TRUE(os.is_stdout_verbose());
	// Trimming comes before decoding: " %20x" first becomes "%20x" and then " x", so the encoded
	// blank survives.
	EXPECT_EQ(main_args(), (std::vector<std::string>{ "my scene.tscn", " x" }));
}

TEST_F(MainOptionsTest, AnOptionTakesTheNextArgumentWhateverItIs) {
	ASSERT_EQ(parse({ "--path", "--verbose" }), OK);
	EXPECT_FALSE(os.is_stdout_verbose());
	EXPECT_EQ(command_line.project_path, "--verbose");
}

TEST_F(MainOptionsTest, PathChangesTheWorkingDirectoryWhenItCan) {
	ASSERT_EQ(parse({ "--path", "/" }), OK);
	EXPECT_EQ(command_line.project_path, ".");
	char buffer[4096];
	ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
	EXPECT_STREQ(buffer, "/");

	// The file name is cut off, and the directory stays as written because it can't be entered;
	// after a successful change it would be "." as above.
	ASSERT_EQ(parse({ "/no/such/dir/project.orvik" }), OK);
	EXPECT_EQ(command_line.project_path, "/no/such/dir");
	EXPECT_TRUE(main_args().empty());
	ASSERT_EQ(parse({ "C:\\games\\x\\project.orvik" }), OK);
	EXPECT_EQ(command_line.project_path, "C:\\games\\x");
}

TEST_F(MainOptionsTest, ValuesAndSwitches) {
	ASSERT_EQ(parse({ "--", "-q", "--fixed-fps", "30", "--print-fps", "--frame-delay", "16", "-b", "a:1,,b:2", "--render-thread", "bogus", "-l", "de_DE", "--remote-debug", "127.0.0.1:6007", "--upwards" }), OK);
	EXPECT_TRUE(Main::is_auto_quit());
	EXPECT_EQ(Main::get_fixed_fps(), 30);
	EXPECT_TRUE(Main::is_print_fps());
	EXPECT_EQ(Main::get_frame_delay(), 16);
	// "a:1,,b:2" splits into "a:1", "" and "b:2". The size is asserted first so that index 1
	// exists.
	ASSERT_EQ(command_line.breakpoints.size(), 3);
	EXPECT_EQ(command_line.breakpoints[1], "");
	EXPECT_EQ(command_line.render_thread_mode, -1);
	EXPECT_EQ(Main::get_locale(), "de_DE");
	EXPECT_EQ(command_line.debug_mode, "remote");
	EXPECT_TRUE(command_line.upwards);
	EXPECT_EQ(main_args(), (std::vector<std::string>{ "--" }));
}

TEST_F(MainOptionsTest, FailuresAndTheirMessages) {
	struct Case {
		std::vector<const char *> args;
		const char *message;
	};
	const Case cases[] = {
		{ { "--fixed-fps" }, "Missing fixed-fps argument, aborting.\n" },
		{ { "--path" }, "Missing relative or absolute path, aborting.\n" },
		{ { "--remote-debug", "localhost" }, "Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		{ { "--audio-driver", "Pulse" }, "Unknown audio driver 'Pulse', aborting.\nValid options are 'Dummy'.\n" },
		{ { "--video-driver", "GLES3" }, "Unknown video driver 'GLES3', aborting.\nValid options are 'Dummy'.\n" },
		{ { "--help", "--fixed-fps" }, "" },
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStdout();
		const Error err = parse(c.args);
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(err, ERR_INVALID_PARAMETER) << c.args[0];
		EXPECT_EQ(out, c.message) << c.args[0];
	}
	// In the last case --help ends the parse with the same error code but no message, before the
	// incomplete --fixed-fps is reported; this flag tells it from a real failure.
	EXPECT_TRUE(Main::is_help_requested());
}

TEST_F(MainOptionsTest, UsageTextColumns) {
	testing::internal::CaptureStdout();
	Main::print_help("orvik");
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Usage: orvik [options] [path to scene or 'project.orvik' file]\n"), std::string::npos);
	// Descriptions start after 35 characters, here and in the audio driver line, however long the
	// option is.
	EXPECT_NE(out.find("\n  -h, --help                       Display this help message.\n"), std::string::npos);
	EXPECT_NE(out.find("  --audio-driver <driver>          Audio driver ('Dummy').\n"), std::string::npos);
	EXPECT_NE(out.find("(use %20 instead)."), std::string::npos);
	EXPECT_EQ(out.find("--test"), std::string::npos);
}

} // namespace
