/*
 * Registers a small family of classes and checks what ClassDB answers about their methods,
 * properties, constants, signals and instancing. The bindings deliberately contain name clashes,
 * one-way properties and late-bound accessors, and the tests rely on the order in which these are
 * registered. The fixture repeats its registrations before each test and nothing here takes them
 * back, so tests that add classes use names of their own. The last test stands apart and converts
 * descriptions to dictionaries and back.
 */
#include "core/class_db.h"
#include "core/method_bind_ext.inc"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

class CDBBase : public Object {
	OVCLASS(CDBBase, Object);

public:
	enum {
		SHADOWED = 5,
	};
	int value = 0;
	int indexed[3] = { 0, 0, 0 };
	// Records the index the getter was handed, so a test can tell that it was passed on; -1 means
	// no call yet.
	int last_index = -1;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	// Indexed accessors take the index before the value, which is the order a property with an
	// index calls them in.
	void set_slot(int p_index, int p_value) {
		if (p_index >= 0 && p_index < 3) {
			indexed[p_index] = p_value;
		}
	}
	int get_slot(int p_index) {
		last_index = p_index;
		return (p_index >= 0 && p_index < 3) ? indexed[p_index] : -1;
	}

	static void register_bindings() {
		ClassDB::bind_native_method("set_value", &CDBBase::set_value);
		ClassDB::bind_native_method("get_value", &CDBBase::get_value);
		ClassDB::bind_native_method("set_slot", &CDBBase::set_slot);
		ClassDB::bind_native_method("get_slot", &CDBBase::get_slot);
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ClassDB::add_property_group("CDBBase", "Slots", "slot_");
		// The trailing 1 is the index handed to both accessors, so slot_1 reads and writes
		// indexed[1].
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::INT, "slot_1"), "set_slot", "get_slot", 1);
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::INT, "write_only"), "set_value", "");
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::INT, "read_only"), "", "get_value");
		// Bound after the property: reached by name instead of by binder.
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::INT, "late"), "set_late", "get_late");
		ClassDB::bind_native_method("set_late", &CDBBase::set_value);
		ClassDB::bind_native_method("get_late", &CDBBase::get_value);
		// The same name is registered twice on purpose, with different types: the list keeps both
		// entries, while a lookup by name finds the second, an integer.
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::STRING, "twice"), "", "get_value");
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::INT, "twice"), "set_value", "get_value");
		ClassDB::add_property("CDBBase", PropertyInfo(Variant::INT, "shared"), "", "get_value");
		// This dotted name and the plain "Mode" below must end up in one enumeration, which then
		// holds MODE_A and MODE_B.
		ClassDB::bind_integer_constant("CDBBase", "CDBBase.Mode.Inner", "MODE_A", 1);
		ClassDB::bind_integer_constant("CDBBase", "Mode", "MODE_B", 2);
		ClassDB::bind_integer_constant("CDBBase", "", "SHADOWED", SHADOWED);
		ClassDB::bind_integer_constant("CDBBase", "", "LONE", 4);
		ClassDB::add_signal("CDBBase", MethodDescriptor("changed"));
		ClassDB::add_signal("CDBBase", MethodDescriptor("moved"));
	}
};

class CDBDerived : public CDBBase {
	OVCLASS(CDBDerived, CDBBase);

public:
	static void register_bindings() {
		// The setter is the ancestor's binder.
		ClassDB::add_property("CDBDerived", PropertyInfo(Variant::INT, "alias"), "set_value", "get_value");
		// Two clashes with the base, in opposite directions: here a property hides the constant
		// SHADOWED, and on the next line a constant hides the property shared. In both cases the
		// derived class must win.
		ClassDB::add_property("CDBDerived", PropertyInfo(Variant::INT, "SHADOWED"), "", "get_value");
		ClassDB::bind_integer_constant("CDBDerived", "", "shared", 11);
		// Repeats the base's signal name with one argument added, so a lookup shows by the
		// argument count which class answered.
		ClassDB::add_signal("CDBDerived", MethodDescriptor("changed", PropertyInfo(Variant::INT, "how")));
	}
};

class CDBAbstract : public Object {
	OVCLASS(CDBAbstract, Object);
};

class CDBConcrete : public CDBAbstract {
	OVCLASS(CDBConcrete, CDBAbstract);
};

class CDBDisabled : public Object {
	OVCLASS(CDBDisabled, Object);
};

// Runs its registrations before every test that uses it, so registering a class again has to be
// harmless.
class ClassDBTest : public testing::Test {
protected:
	void SetUp() override {
		ClassDB::register_class<CDBBase>();
		ClassDB::register_class<CDBDerived>();
		ClassDB::register_virtual_class<CDBAbstract>();
		ClassDB::register_class<CDBConcrete>();
		ClassDB::register_class<CDBDisabled>();
		// Comes after the registration because only a known class can be switched off; for an
		// unknown one the call just reports an error.
		ClassDB::set_class_enabled("CDBDisabled", false);
		ClassDB::add_compatibility_name("CDBOldName", "CDBConcrete");
		// This name and the next belong to registered classes, not to retired ones. They let
		// instancing fall back to CDBConcrete when the class itself cannot be created.
		ClassDB::add_compatibility_name("CDBAbstract", "CDBConcrete");
		ClassDB::add_compatibility_name("CDBDisabled", "CDBConcrete");
	}
};

TEST_F(ClassDBTest, AddingAClassTwiceOrWithoutItsParentReports) {
	QuietReports quiet;
	ReportCapture capture;
	ClassDB::_add_class2("CDBBase", "Object");
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"classes.has(name)\" is true.");
	EXPECT_EQ(capture.last().function, "_add_class2");
	EXPECT_EQ(capture.last().file, "core/class_db.cpp");
	// The refused second registration must leave the first record intact, with its methods still
	// bound.
	EXPECT_NE(ClassDB::get_method("CDBBase", "get_value"), nullptr);

	ClassDB::_add_class2("CDBOrphan", "CDBMissingParent");
	EXPECT_EQ(capture.last().error, "Condition \"!classes.has(ti.inherits)\" is true.");
	// A missing parent is reported, yet the class is still recorded along with the name of that
	// parent.
	EXPECT_TRUE(ClassDB::class_exists("CDBOrphan"));
	EXPECT_EQ(ClassDB::get_parent_class_nocheck("CDBOrphan"), StringName("CDBMissingParent"));
	// The chain stops at the orphan.
	EXPECT_EQ(ClassDB::get_method("CDBOrphan", "get_value"), nullptr);
	// "call" is not found either, because the broken chain never reaches Object.
	EXPECT_FALSE(ClassDB::has_method("CDBOrphan", "call"));
}

TEST_F(ClassDBTest, PropertiesReadAndWriteThroughTheirAccessors) {
	CDBDerived *object = memnew(CDBDerived);
	bool valid = false;

	// The property belongs to the derived class but its setter to the base, so the write lands in
	// value and can be read back below under the base's own property name.
	EXPECT_TRUE(ClassDB::set_property(object, "alias", 7, &valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(object->value, 7);
	Variant value;
	EXPECT_TRUE(ClassDB::get_property(object, "value", value));
	EXPECT_EQ(value, Variant(7));

	// Indexed: the index goes first.
	EXPECT_TRUE(ClassDB::set_property(object, "slot_1", 42, &valid));
	EXPECT_EQ(object->indexed[1], 42);
	EXPECT_TRUE(ClassDB::get_property(object, "slot_1", value));
	EXPECT_EQ(value, Variant(42));
	EXPECT_EQ(object->last_index, 1);

	// Without getter: handled, value untouched; without setter: invalid.
	value = "untouched";
	EXPECT_TRUE(ClassDB::get_property(object, "write_only", value));
	EXPECT_EQ(value, Variant("untouched"));
	// Set to true beforehand, so the false expected below must have been written by the call. The
	// return value says that the property was found, valid says whether the write worked.
	valid = true;
	EXPECT_TRUE(ClassDB::set_property(object, "read_only", 1, &valid));
	EXPECT_FALSE(valid);

	// A setter bound after its property is called by name.
	EXPECT_TRUE(ClassDB::set_property(object, "late", 13, &valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(object->value, 13);

	// Constants read, never write; nearest record first, accessors before
	// constants.
	EXPECT_TRUE(ClassDB::get_property(object, "LONE", value));
	EXPECT_EQ(value, Variant(4));
	// Returns false, unlike the read-only property above: for writing, a constant does not count
	// as a property at all.
	EXPECT_FALSE(ClassDB::set_property(object, "LONE", 9, &valid));
	EXPECT_TRUE(ClassDB::get_property(object, "SHADOWED", value));
	// 13 is what the late setter stored, read through the derived property; the base's constant
	// would have given 5.
	EXPECT_EQ(value, Variant(13));
	EXPECT_TRUE(ClassDB::get_property(object, "shared", value));
	// Here the derived constant gives 11, where the base's property would have read 13.
	EXPECT_EQ(value, Variant(11));
	EXPECT_FALSE(ClassDB::get_property(object, "missing", value));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_FALSE(ClassDB::get_property(nullptr, "value", value));
	EXPECT_EQ(capture.last().error, "Parameter \"p_object\" is null.");
	EXPECT_FALSE(ClassDB::set_property(nullptr, "value", 1));
	EXPECT_EQ(capture.last().function, "set_property");
	memdelete(object);
}

TEST_F(ClassDBTest, PropertyListGroupsAndTypes) {
	List<PropertyInfo> list;
	ClassDB::get_property_list("CDBBase", &list);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(E->get().name.to_narrow().char_ptr());
	}
	// Entries come in the order they were registered. The group is an entry of its own, and
	// "twice" appears twice.
	const std::vector<std::string> expected = { "value", "Slots", "slot_1", "write_only", "read_only", "late", "twice", "twice", "shared" };
	EXPECT_EQ(names, expected);
	// A group is stored as a property without a type: its usage marks it as a group and
	// hint_string carries the prefix of its members.
	const PropertyInfo &group = list[1];
	EXPECT_EQ(group.type, Variant::NIL);
	EXPECT_EQ(group.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(group.usage, uint32_t(PROPERTY_USAGE_GROUP));
	EXPECT_EQ(group.hint_string, "slot_");

	bool valid = false;
	EXPECT_EQ(ClassDB::get_property_type("CDBDerived", "twice", &valid), Variant::INT);
	EXPECT_TRUE(valid);
	// NIL alone could also be a real property type, so valid is what tells that nothing was found.
	EXPECT_EQ(ClassDB::get_property_type("CDBDerived", "nothing", &valid), Variant::NIL);
	EXPECT_FALSE(valid);
	EXPECT_EQ(ClassDB::get_property_getter("CDBDerived", "late"), StringName("get_late"));
	EXPECT_EQ(ClassDB::get_property_getter("CDBDerived", "nothing"), StringName());
}

TEST_F(ClassDBTest, ConstantsAndEnumerations) {
	bool success = false;
	EXPECT_EQ(ClassDB::get_integer_constant("CDBDerived", "MODE_B", &success), 2);
	EXPECT_TRUE(success);
	// 0 is also a possible constant value; only success separates it from a missing name.
	EXPECT_EQ(ClassDB::get_integer_constant("CDBDerived", "MODE_C", &success), 0);
	EXPECT_FALSE(success);

	const List<StringName> *mode = ClassDB::get_enum_constants("CDBBase", "Mode");
	ASSERT_NE(mode, nullptr);
	ASSERT_EQ(mode->size(), 2);
	EXPECT_EQ(mode->front()->get(), StringName("MODE_A"));
	EXPECT_EQ(mode->back()->get(), StringName("MODE_B"));

	QuietReports quiet;
	ReportCapture capture;
	// A constant cannot be bound again: the value stays 1 and not 100, and the enumeration does
	// not gain a second MODE_A.
	ClassDB::bind_integer_constant("CDBBase", "Mode", "MODE_A", 100);
	EXPECT_EQ(capture.last().error, "Method failed.");
	EXPECT_EQ(ClassDB::get_integer_constant("CDBBase", "MODE_A", &success), 1);
	EXPECT_EQ(mode->size(), 2);
	ClassDB::bind_integer_constant("CDBNowhere", "", "X", 1);
	EXPECT_EQ(capture.last().error, "Condition \"!type\" is true.");
	EXPECT_EQ(capture.count(), 2u);
}

TEST_F(ClassDBTest, Signals) {
	EXPECT_TRUE(ClassDB::has_signal("CDBDerived", "moved"));
	EXPECT_FALSE(ClassDB::has_signal("CDBDerived", "jumped"));
	MethodDescriptor signal;
	// The nearest class answers first: CDBDerived gives its own version with one argument, CDBBase
	// the one without.
	ASSERT_TRUE(ClassDB::get_signal("CDBDerived", "changed", &signal));
	EXPECT_EQ(signal.arguments.size(), 1);
	ASSERT_TRUE(ClassDB::get_signal("CDBBase", "changed", &signal));
	EXPECT_EQ(signal.arguments.size(), 0);

	List<MethodDescriptor> own;
	// The final true limits the list to signals the class declares itself.
	ClassDB::get_signal_list("CDBDerived", &own, true);
	EXPECT_EQ(own.size(), 1);
	List<MethodDescriptor> all;
	// Names are not merged, so "changed" is counted for both classes: 1 of its own, 2 from the
	// base and 1 from Object make 4.
	ClassDB::get_signal_list("CDBDerived", &all);
	// Its own, the base's two and Object's "script_changed".
	EXPECT_EQ(all.size(), 4);

	QuietReports quiet;
	ReportCapture capture;
	List<MethodDescriptor> none;
	ClassDB::get_signal_list("CDBNowhere", &none);
	EXPECT_EQ(capture.last().error, "Condition \"!type\" is true.");
	EXPECT_EQ(none.size(), 0);
}

TEST_F(ClassDBTest, MethodFlagsAndLookups) {
	EXPECT_TRUE(ClassDB::has_method("CDBDerived", "get_value"));
	// With true as the last argument, inherited methods do not count.
	EXPECT_FALSE(ClassDB::has_method("CDBDerived", "get_value", true));
	EXPECT_TRUE(ClassDB::has_method("CDBBase", "get_value", true));

	// get_late and get_value bind the same C++ function but have separate records, so these flags
	// must not show up on get_value, which is checked below.
	ClassDB::set_method_flags("CDBBase", "get_late", METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR);
	EXPECT_EQ(ClassDB::get_method("CDBBase", "get_late")->get_method_flags(), uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR));

	QuietReports quiet;
	ReportCapture capture;
	// Flags can be set only through the class that bound the method. Going through a derived class
	// is reported and changes nothing.
	ClassDB::set_method_flags("CDBDerived", "get_value", METHOD_FLAG_EDITOR);
	EXPECT_EQ(capture.last().error, "Condition \"!check->method_map.has(p_method)\" is true.");
	EXPECT_EQ(ClassDB::get_method("CDBDerived", "get_value")->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT));
	ClassDB::set_method_flags("CDBNowhere", "get_value", METHOD_FLAG_EDITOR);
	EXPECT_EQ(capture.last().error, "Condition \"!check\" is true.");
}

TEST_F(ClassDBTest, ParentTests) {
	EXPECT_TRUE(ClassDB::is_parent_class("CDBDerived", "Object"));
	EXPECT_TRUE(ClassDB::is_parent_class("CDBDerived", "CDBDerived"));
	EXPECT_FALSE(ClassDB::is_parent_class("CDBBase", "CDBDerived"));
	// A class counts as its own parent, and the names are compared before any lookup, so this
	// holds even for a name that was never registered.
	EXPECT_TRUE(ClassDB::is_parent_class("CDBUnknown", "CDBUnknown"));
	EXPECT_FALSE(ClassDB::is_parent_class("", "Object"));

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_FALSE(ClassDB::is_parent_class("CDBUnknown", "Object"));
	ASSERT_EQ(capture.count(), 1u);
	// The test is done by a bool function, but the report quotes a StringName() result: it comes
	// from the search for the parent of the unknown class.
	EXPECT_EQ(capture.last().error, "Condition \"!ti\" is true. Returned: StringName()");
}

TEST_F(ClassDBTest, InstancingFollowsCompatibilityNames) {
	Object *object = ClassDB::instance("CDBBase");
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->get_class(), "CDBBase");
	// The caller owns what instance() returns and has to delete it.
	memdelete(object);

	// can_instance() looks only at the class it is given, while instance() goes on to the
	// compatibility name and creates a CDBConcrete.
	EXPECT_FALSE(ClassDB::can_instance("CDBAbstract"));
	EXPECT_TRUE(ClassDB::can_instance("CDBConcrete"));
	object = ClassDB::instance("CDBAbstract");
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->get_class(), "CDBConcrete");
	memdelete(object);
	object = ClassDB::instance("CDBOldName");
	ASSERT_NE(object, nullptr);
	memdelete(object);
	// An old name is no class of its own, yet it counts as enabled through the class it stands
	// for.
	EXPECT_FALSE(ClassDB::class_exists("CDBOldName"));
	EXPECT_TRUE(ClassDB::is_class_enabled("CDBOldName"));

	// Disabled with a creation function: not enabled, though instancing
	// follows the compatibility name.
	EXPECT_FALSE(ClassDB::is_class_enabled("CDBDisabled"));
	object = ClassDB::instance("CDBDisabled");
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->get_class(), "CDBConcrete");
	memdelete(object);

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(ClassDB::instance("CDBNowhere"), nullptr);
	// __null is what GCC and Clang expand NULL to, so this text depends on the compiler.
	EXPECT_EQ(capture.last().error, "Condition \"!ti\" is true. Returned: __null");
	EXPECT_FALSE(ClassDB::can_instance("CDBNowhere"));
	EXPECT_EQ(capture.last().error, "Condition \"!ti\" is true. Returned: false");
	EXPECT_FALSE(ClassDB::is_class_enabled("CDBNowhere"));
	EXPECT_EQ(capture.last().function, "is_class_enabled");

	// Adding only the record leaves the class without a creation function, and with no
	// compatibility name to fall back on, instancing fails.
	ClassDB::_add_class2("CDBOnlyInitialised", "Object");
	EXPECT_EQ(ClassDB::instance("CDBOnlyInitialised"), nullptr);
	EXPECT_EQ(capture.last().error, "Condition \"!ti->creation_func\" is true. Returned: __null");
	ClassDB::_add_class2("CDBOffDuty", "Object");
	ClassDB::set_class_enabled("CDBOffDuty", false);
	// This class also lacks a creation function, but the report names the disabled state, so that
	// is checked first.
	EXPECT_EQ(ClassDB::instance("CDBOffDuty"), nullptr);
	EXPECT_EQ(capture.last().error, "Condition \"ti->disabled\" is true. Returned: __null");
	ClassDB::set_class_enabled("CDBNowhere", false);
	EXPECT_EQ(capture.last().error, "Condition \"!classes.has(p_class)\" is true.");
}

TEST_F(ClassDBTest, SideTables) {
	ClassDB::add_resource_base_extension("cdbx", "CDBBase");
	ClassDB::add_resource_base_extension("cdbx", "CDBDerived");
	List<String> extensions;
	ClassDB::get_resource_base_extensions(&extensions);
	EXPECT_NE(extensions.find("cdbx"), nullptr);

	ClassDB::set_property_default_value("CDBBase", "value", 3);
	// A second default for the same property replaces the first, so 4 is expected below.
	ClassDB::set_property_default_value("CDBBase", "value", 4);
	const Variant *value = ClassDB::get_property_default_value("CDBBase", "value");
	ASSERT_NE(value, nullptr);
	EXPECT_EQ(*value, Variant(4));
	// The property exists but was given no default, and null says so.
	EXPECT_EQ(ClassDB::get_property_default_value("CDBBase", "late"), nullptr);
}

TEST(DescriptionDictionaries, RoundTrips) {
	const Dictionary plain = property_info_to_dict(PropertyInfo());
	const Array keys = plain.keys();
	ASSERT_EQ(keys.size(), 6);
	EXPECT_EQ(keys[0], Variant("name"));
	EXPECT_EQ(keys[5], Variant("usage"));
	EXPECT_EQ(plain.get_valid("usage"), Variant(7));

	Dictionary only_class;
	// Keys missing from the dictionary take the values of a default description, as the usage
	// check below shows.
	only_class["class_name"] = "Node";
	const PropertyInfo from_class = property_info_from_dict(only_class);
	EXPECT_EQ(from_class.class_name, StringName("Node"));
	EXPECT_EQ(from_class.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(property_info_to_dict(from_class).get_valid("class_name"), Variant("Node"));

	MethodDescriptor method("move", PropertyInfo(Variant::VECTOR2, "by"));
	// The id is not carried back: it is 42 here and 0 after the round trip.
	method.id = 42;
	method.default_arguments.push_back(Vector2());
	const Dictionary method_dict = method;
	EXPECT_EQ(method_dict.keys()[5], Variant("return"));
	const MethodDescriptor back = MethodDescriptor::from_dict(method_dict);
	EXPECT_EQ(back.id, 0);
	EXPECT_EQ(back.name, "move");
	ASSERT_EQ(back.arguments.size(), 1);
	EXPECT_EQ(back.arguments.front()->get().type, Variant::VECTOR2);
	EXPECT_EQ(back.default_arguments.size(), 1);

	// A non-dictionary argument gives the default description.
	Dictionary odd;
	Array args;
	args.push_back(5);
	odd["args"] = args;
	const MethodDescriptor from_odd = MethodDescriptor::from_dict(odd);
	ASSERT_EQ(from_odd.arguments.size(), 1);
	EXPECT_EQ(from_odd.arguments.front()->get(), PropertyInfo());
	// A null list is accepted and converts to an empty array.
	EXPECT_EQ(convert_property_list(nullptr).size(), 0);
}

} // namespace
