/*
 * Registers the placeholder platform bridges against a real Engine and checks both ends of their
 * life: after registration each singleton can be found through the Engine, and after unregistering
 * both pointers are null. In between, calls made by method name must come back with nothing usable
 * instead of failing. The Engine is created first and freed last, around everything published in
 * it.
 */
#include "core/class_db.h"
#include "core/engine.h"
#include "platform/server/api_placeholders.h"

#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformApiPlaceholdersTest, BridgesAnswerNullAndArePublished) {
	Engine *engine = memnew(Engine);
	register_javascript_api();
	register_java_bridge_api();

	ASSERT_NE(JavaScript::get_singleton(), nullptr);
	EXPECT_EQ(engine->get_singleton_object("JavaScript"), JavaScript::get_singleton());
	EXPECT_EQ(engine->get_singleton_object("JavaClassWrapper"), JavaClassWrapper::get_singleton());

	Variant::CallError error;
	const Variant code = "1 + 1";
	const Variant *args[1] = { &code };
	// "eval" takes its second argument from its default.
	const Variant result = JavaScript::get_singleton()->call("eval", args, 1, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(result.get_type(), Variant::NIL);

	const Variant wrapped = JavaClassWrapper::get_singleton()->call("wrap", "java.lang.String");
	EXPECT_EQ(wrapped.get_type(), Variant::OBJECT);
	// The Variant has the object type but holds null, which a check on the type alone would not
	// reveal.
	EXPECT_EQ(static_cast<Object *>(wrapped), nullptr);

	EXPECT_TRUE(ClassDB::can_instance("JavaClass"));
	EXPECT_FALSE(ClassDB::can_instance("JavaScript"));
	EXPECT_TRUE(ClassDB::class_exists("JNISingleton"));

	Ref<JavaClass> java_class = memnew(JavaClass);
	// Preset to a value other than CALL_OK so that the check below can show the call leaves it
	// untouched.
	error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	EXPECT_EQ(java_class->call("anything", nullptr, 0, error).get_type(), Variant::NIL);
	EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);

	{
		QuietReports quiet;
		ReportCapture capture;
		JavaScript *second = memnew(JavaScript);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Condition \"singleton != __null\" is true.");
		EXPECT_EQ(capture.last().file, "platform/javascript/api/api.cpp");
		// The rejected second instance must not replace the first, and it stays the test's to
		// free.
		EXPECT_NE(JavaScript::get_singleton(), second);
		memdelete(second);
	}

	unregister_platform_api_placeholders();
	EXPECT_EQ(JavaScript::get_singleton(), nullptr);
	EXPECT_EQ(JavaClassWrapper::get_singleton(), nullptr);
	memdelete(engine);
}

} // namespace
