/*
 * Registers inert bridge classes with the class database and publishes one JavaScript and one
 * JavaClassWrapper object as engine singletons, so that lookups by name succeed. The objects are
 * held by static pointers that the constructors set and the destructors clear; the unregister step
 * deletes through those pointers.
 */
#include "platform/server/api_placeholders.h"

#include "core/engine.h"
#include "core/method_bind_ext.inc"

JavaScript *JavaScript::singleton = nullptr;
JavaClassWrapper *JavaClassWrapper::singleton = nullptr;

void JavaScript::register_bindings() {
	// The trailing false is the default for the second argument, so scripts may pass the code
	// alone.
	ClassDB::bind_native_method("eval", &JavaScript::eval, false);
}

Variant JavaScript::eval(const String &p_code, bool p_use_global_execution_context) {
	return Variant();
}

JavaScript::JavaScript() {
	// A second instance reports an error and leaves the first one published.
	if (singleton != nullptr) {
		report_error("JavaScript", "platform/javascript/api/api.cpp", __LINE__, "Condition \"singleton != __null\" is true.");
		return;
	}
	singleton = this;
}

JavaScript::~JavaScript() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

Variant JNISingleton::call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	return Object::call(p_method, p_args, p_arg_count, r_error);
}

Variant JavaClass::call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
	// Neither the arguments nor r_error are touched, so r_error keeps what the caller put there.
	return Variant();
}

void JavaClassWrapper::register_bindings() {
	ClassDB::bind_native_method("wrap", &JavaClassWrapper::wrap);
}

Ref<JavaClass> JavaClassWrapper::wrap(const String &p_class) {
	return Ref<JavaClass>();
}

JavaClassWrapper::JavaClassWrapper() {
	// Here the newest instance takes over the pointer, unlike in JavaScript, where the first one
	// stays.
	singleton = this;
}

JavaClassWrapper::~JavaClassWrapper() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

void register_javascript_api() {
	ClassDB::register_virtual_class<JavaScript>();
	JavaScript *javascript = memnew(JavaScript);
	// Without an engine the object still exists and is reachable through get_singleton, but not by
	// name.
	if (Engine::get_singleton()) {
		Engine::get_singleton()->add_singleton(Engine::Singleton("JavaScript", javascript));
	}
}

void register_java_bridge_api() {
	JavaClassWrapper *wrapper = memnew(JavaClassWrapper);
	ClassDB::register_class<JNISingleton>();
	ClassDB::register_class<JavaClass>();
	ClassDB::register_class<JavaClassWrapper>();
	if (Engine::get_singleton()) {
		Engine::get_singleton()->add_singleton(Engine::Singleton("JavaClassWrapper", wrapper));
	}
}

void unregister_platform_api_placeholders() {
	// Each destructor clears its pointer, so a repeated call finds null and deletes nothing.
	if (JavaClassWrapper::get_singleton()) {
		delete_object(JavaClassWrapper::get_singleton());
	}
	if (JavaScript::get_singleton()) {
		delete_object(JavaScript::get_singleton());
	}
}
