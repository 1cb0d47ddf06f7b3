#pragma once

// Stand-ins for the browser and Android platform bridges, so projects that
// call them by name load and run here: every bridge operation does nothing
// and returns null.

#include "core/object.h"
#include "core/reference.h"

// The browser bridge; "eval" always answers null.
class JavaScript : public Object {
	OVCLASS(JavaScript, Object);

	static JavaScript *singleton;

protected:
	static void register_bindings();

public:
	static JavaScript *get_singleton() { return singleton; }

	Variant eval(const String &p_code, bool p_use_global_execution_context = false);

	JavaScript();
	~JavaScript() override;
};

// An Android singleton; answers like any object.
class JNISingleton : public Object {
	OVCLASS(JNISingleton, Object);

public:
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override;
};

// An Android class; every call answers null without an error.
class JavaClass : public Reference {
	OVCLASS(JavaClass, Reference);

public:
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override;
};

// Wraps Android classes by name; always answers a null reference.
class JavaClassWrapper : public Object {
	OVCLASS(JavaClassWrapper, Object);

	static JavaClassWrapper *singleton;

protected:
	static void register_bindings();

public:
	static JavaClassWrapper *get_singleton() { return singleton; }

	Ref<JavaClass> wrap(const String &p_class);

	JavaClassWrapper();
	~JavaClassWrapper() override;
};

// Registers "JavaScript" and publishes its one object under that name.
void register_javascript_api();
// Registers the Android bridge classes and publishes "JavaClassWrapper".
void register_java_bridge_api();
// Deletes the two singleton objects: the wrapper first, then the browser
// bridge.
void unregister_platform_api_placeholders();
