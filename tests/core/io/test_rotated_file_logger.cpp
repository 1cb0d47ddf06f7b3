#include "core/io/logger.h"

#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

void touch(const std::string &p_path, const char *p_content = "old") {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fputs(p_content, f);
	fclose(f);
}

// Gives a marker text for a file that cannot be opened, so a comparison can tell it from an empty
// log, which gives an empty string.
std::string read_raw(const std::string &p_path) {
	std::string bytes;
	FILE *f = fopen(p_path.c_str(), "rb");
	if (!f) {
		return "<missing>";
	}
	int c;
	while ((c = fgetc(f)) != EOF) {
		bytes += (char)c;
	}
	fclose(f);
	return bytes;
}

std::set<std::string> entries(const std::string &p_dir) {
	std::set<std::string> names;
	DIR *d = opendir(p_dir.c_str());
	if (!d) {
		return names;
	}
	while (dirent *e = readdir(d)) {
		std::string name = e->d_name;
		if (name != "." && name != "..") {
			names.insert(name);
		}
	}
	closedir(d);
	return names;
}

void write_line(Logger &p_logger, bool p_err, const char *p_format, ...) {
	va_list list;
	va_start(list, p_format);
	p_logger.write_formatted(p_format, list, p_err);
	va_end(list);
}

class RotatedFileLoggerTest : public testing::Test {
protected:
	TestUnixOS os;
};

TEST_F(RotatedFileLoggerTest, FirstStartMakesTheDirectoryAndWritesLines) {
	{
		// The dot segment must resolve away, and the logs directory does not exist yet.
		RotatedFileLogger logger("user://logs/./orvik.log", 5);
		write_line(logger, false, "%s %d\n", "line", 1);
		// 2000 characters must arrive uncut, and the error flag must not send the line to another
		// file.
		const std::string long_text(2000, 'y');
		write_line(logger, true, "%s\n", long_text.c_str());
	}
	EXPECT_EQ(entries(os.path("logs")), (std::set<std::string>{ "orvik.log" }));
	EXPECT_EQ(read_raw(os.path("logs/orvik.log")), "line 1\n" + std::string(2000, 'y') + "\n");
}

TEST_F(RotatedFileLoggerTest, KeepsTheNewestBackupsOnly) {
	mkdir(os.path("logs").c_str(), 0755);
	touch(os.path("logs/orvik.log"), "previous");
	// Six old backups plus the copy of the previous log make seven. The limit of 5 counts the live
	// file, so four backups stay: the new copy and days 06, 05 and 04.
	for (int i = 1; i <= 6; i++) {
		touch(os.path("logs/orvik_2020-01-0" + std::to_string(i) + "_00.00.00.log"));
	}
	// These three do not look like backups of orvik.log (other base name, other extension, a
	// directory), so rotation must leave them alone.
	touch(os.path("logs/other.log"));
	touch(os.path("logs/orvik_old.txt"));
	mkdir(os.path("logs/orvik_dir.log").c_str(), 0755);

	{ RotatedFileLogger logger("user://logs/orvik.log", 5); }

	std::set<std::string> names = entries(os.path("logs"));
	int backups = 0;
	bool has_copy_of_previous = false;
	for (const std::string &name : names) {
		// Matches names whose timestamp starts with 2, which leaves out orvik.log, orvik_old.txt
		// and orvik_dir.log.
		if (name.rfind("orvik_2", 0) == 0) {
			backups++;
			if (read_raw(os.path("logs/" + name)) == "previous") {
				has_copy_of_previous = true;
			}
		}
	}
	EXPECT_EQ(backups, 4);
	EXPECT_TRUE(has_copy_of_previous);
	EXPECT_EQ(names.count("orvik_2020-01-03_00.00.00.log"), 0u);
	EXPECT_EQ(names.count("orvik_2020-01-04_00.00.00.log"), 1u);
	EXPECT_EQ(names.count("other.log"), 1u);
	EXPECT_EQ(names.count("orvik_old.txt"), 1u);
	EXPECT_EQ(names.count("orvik_dir.log"), 1u);
	EXPECT_EQ(read_raw(os.path("logs/orvik.log")), "");
}

TEST_F(RotatedFileLoggerTest, OneFileMeansNoBackups) {
	mkdir(os.path("logs").c_str(), 0755);
	touch(os.path("logs/plain"), "previous");
	{ RotatedFileLogger logger("user://logs/plain", 0); }
	EXPECT_EQ(entries(os.path("logs")), (std::set<std::string>{ "plain" }));
	EXPECT_EQ(read_raw(os.path("logs/plain")), "");

	// Without an extension, backups are the path plus the timestamp.
	touch(os.path("logs/plain"), "previous");
	{ RotatedFileLogger logger("user://logs/plain", 2); }
	std::set<std::string> names = entries(os.path("logs"));
	ASSERT_EQ(names.size(), 2u);
	EXPECT_EQ(names.begin()->rfind("plain", 0), 0u);
}

TEST_F(RotatedFileLoggerTest, UnopenableFileWritesNothing) {
	mkdir(os.path("taken").c_str(), 0755);
	// The path names a directory, so opening it as a log fails. Construction and writing must both
	// survive that.
	RotatedFileLogger logger("user://taken", 3);
	write_line(logger, false, "%s\n", "lost");
	struct stat status = {};
	ASSERT_EQ(stat(os.path("taken").c_str(), &status), 0);
	EXPECT_TRUE(S_ISDIR(status.st_mode));
}

} // namespace
