#pragma once

// Small stand-ins shared by the resource loading and saving tests.

#include "core/script_language.h"
#include "core/variant.h"

#include <map>
#include <string>

// A script instance that answers a fixed set of methods with fixed values
// and records the arguments of the last call.
class FixedScriptInstance : public ScriptInstance {
public:
	std::map<std::string, Variant> answers;
	std::string last_method;
	Vector<Variant> last_args;
	int calls = 0;

	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &, Variant &) const override { return false; }
	void get_property_list(List<PropertyInfo> *) const override {}
	bool has_method(const StringName &p_method) const override {
		return answers.count(String(p_method).encode_utf8().char_ptr()) > 0;
	}
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		const std::string name = String(p_method).encode_utf8().char_ptr();
		calls++;
		last_method = name;
		last_args.clear();
		for (int i = 0; i < p_arg_count; i++) {
			last_args.push_back(*p_args[i]);
		}
		auto it = answers.find(name);
		if (it == answers.end()) {
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		return it->second;
	}
	void call_multilevel(const StringName &, const Variant **, int) override {}
	void call_multilevel_reversed(const StringName &, const Variant **, int) override {}
	void notification(int) override {}
	RefPtr get_script() const override { return RefPtr(); }
};
