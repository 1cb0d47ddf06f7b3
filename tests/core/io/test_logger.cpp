/*
 * Checks that a composite logger hands a line to its children, and deletes them, in the order they
 * were added. Tagged children write both events into one shared string.
 */
#include "core/io/logger.h"

#include "core/os/memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Records the lines it is given and, in the shared log, when it is deleted.
class TaggedLogger : public Logger {
	std::string *log;
	std::string tag;

public:
	TaggedLogger(std::string *p_log, const char *p_tag) :
			log(p_log), tag(p_tag) {}
	void write_formatted(const char *p_format, va_list p_list, bool p_err) override {
		char buffer[128];
		// This uses up the argument list, so a composite has to give each child a fresh copy. The
		// "%s %d" line would expose a list shared between children.
		vsnprintf(buffer, sizeof(buffer), p_format, p_list);
		*log += tag + (p_err ? "!" : ":") + buffer;
	}
	~TaggedLogger() override { *log += "~" + tag; }
};

void write_line(Logger *p_logger, const char *p_format, ...) {
	va_list list;
	va_start(list, p_format);
	p_logger->write_formatted(p_format, list, false);
	va_end(list);
}

TEST(CompositeLogger, ConstructedFromVectorWritesInOrderAndDeletesChildrenInOrder) {
	std::string log;
	uint64_t before = Memory::get_allocation_count();
	Vector<Logger *> children;
	children.push_back(memnew(TaggedLogger(&log, "a")));
	children.push_back(memnew(TaggedLogger(&log, "b")));
	CompositeLogger *composite = memnew(CompositeLogger(children));
	// Empties only the caller's list of pointers; the composite must have kept its own.
	children.clear();
	composite->add_logger(memnew(TaggedLogger(&log, "c")));
	EXPECT_EQ(composite->get_logger_count(), 3);

	write_line(composite, "%s %d\n", "n", 1);
	EXPECT_EQ(log, "a:n 1\nb:n 1\nc:n 1\n");

	log.clear();
	memdelete(composite);
	EXPECT_EQ(log, "~a~b~c");
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

} // namespace
