#pragma once

// Calls a built-in method through the method table, as scripts do.

#include "core/variant.h"

#include <gtest/gtest.h>

#include <initializer_list>

// The result of a successful call; a failed call is a test failure.
inline Variant call_method(Variant &p_self, const char *p_name, std::initializer_list<Variant> p_args = {}) {
	const Variant *args[8];
	int count = 0;
	for (const Variant &arg : p_args) {
		args[count++] = &arg;
	}
	Variant::CallError error;
	Variant result = p_self.call(p_name, args, count, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK) << p_name;
	return result;
}

inline Variant call_method(const Variant &p_self, const char *p_name, std::initializer_list<Variant> p_args = {}) {
	Variant self = p_self;
	return call_method(self, p_name, p_args);
}
