#pragma once

// Helpers shared by the tests.

#include "core/error_macros.h"

#include <string>
#include <vector>

// Records every error report while it lives, newest handler first like any
// other handler.
class ReportCapture {
public:
	struct Report {
		std::string function;
		std::string file;
		int line = 0;
		std::string error;
		std::string message;
		ErrorKind kind = ERROR_KIND_ERROR;
	};

	std::vector<Report> reports;

	ReportCapture() {
		record.errfunc = &ReportCapture::handle;
		record.userdata = this;
		add_error_handler(&record);
	}
	~ReportCapture() { remove_error_handler(&record); }

	size_t count() const { return reports.size(); }
	const Report &last() const { return reports.back(); }
	bool has_error(const std::string &p_error) const {
		for (const Report &r : reports) {
			if (r.error == p_error) {
				return true;
			}
		}
		return false;
	}

private:
	ErrorHandlerRecord record;

	static void handle(void *p_self, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorKind p_kind) {
		static_cast<ReportCapture *>(p_self)->reports.push_back({ p_function, p_file, p_line, p_error, p_message, p_kind });
	}
};

// Silences the logger chain for the scope (handlers are still called), so
// tests that provoke reports keep the test log readable.
class QuietReports {
	bool saved_error = error_printing_enabled;

public:
	QuietReports() { error_printing_enabled = false; }
	~QuietReports() { error_printing_enabled = saved_error; }
};
