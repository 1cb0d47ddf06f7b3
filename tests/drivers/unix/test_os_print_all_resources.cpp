/*
 * Checks the listing of live resources on its two routes, the print handlers and a file below the
 * temporary user directory, and then the error report for a path that cannot be opened.
 * LineCapture collects the printed lines while it is in scope.
 */
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "core/resource.h"

#include "test_utils.h"
#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LineCapture {
	std::vector<std::string> lines;
	PrintHandlerRecord record;
	LineCapture() {
		record.printfunc = [](void *p_self, const String &p_text, bool) {
			static_cast<LineCapture *>(p_self)->lines.push_back(p_text.encode_utf8().char_ptr());
		};
		// The handler gets this address back as p_self, so the object must stay in place until the
		// destructor unregisters it.
		record.userdata = this;
		add_print_handler(&record);
	}
	~LineCapture() { remove_print_handler(&record); }
};

TEST(OSPrintAllResources, ListsLiveResourcesToFileOrOutput) {
	TestUnixOS os;
	Ref<Resource> resource;
	resource.instance();
	resource->set_name("hero");
	const std::string expected = std::to_string(resource->get_instance_id()) + "Resource:hero - ";
	// A live object that is not a resource; its class name would show up in the lines if the
	// listing failed to filter it out.
	Object *plain = memnew(Object);

	{
		LineCapture capture;
		os.print_all_resources();
		bool found = false;
		for (const std::string &line : capture.lines) {
			found = found || line == expected;
			EXPECT_EQ(line.find("Object"), std::string::npos) << line;
		}
		EXPECT_TRUE(found);
	}

	os.print_all_resources("user://resources.txt");
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array("user://resources.txt");
	const std::string text(reinterpret_cast<const char *>(bytes.ptr()), bytes.size());
	EXPECT_NE(text.find(expected + "\n"), std::string::npos) << text;

	// A file that cannot be opened is reported and nothing is listed.
	QuietReports quiet;
	ReportCapture reports;
	os.print_all_resources("user://missing_dir/x.txt");
	ASSERT_GE(reports.count(), 1u);
	EXPECT_EQ(reports.last().error, "Method failed.");
	EXPECT_EQ(reports.last().function, "print_all_resources");
	memdelete(plain);
}

} // namespace
