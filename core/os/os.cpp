#include "core/os/os.h"

#include "core/io/logger.h"
#include "core/os/memory.h"

#include <chrono>

static uint64_t monotonic_nsec() {
	return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

OS *OS::singleton = nullptr;

OS::OS() {
	singleton = this;
	start_ticks_nsec = monotonic_nsec();
	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	set_logger(memnew(CompositeLogger(loggers)));
}

OS::~OS() {
	memdelete(logger);
	logger = nullptr;
	singleton = nullptr;
}

void OS::set_logger(CompositeLogger *p_logger) {
	if (logger) {
		memdelete(logger);
	}
	logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	logger->add_logger(p_logger);
}

void OS::print(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	logger->write_formatted(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	logger->write_formatted(p_format, argp, true);
	va_end(argp);
}

uint64_t OS::get_ticks_usec() const {
	return (monotonic_nsec() - start_ticks_nsec) / 1000;
}
