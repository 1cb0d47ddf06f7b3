/*
 * Feeds the text form of input events through the variant parser and checks the objects that come
 * out. Each case goes through parse_value into a typed Ref, and the validity checks matter because
 * a value of another class would leave that Ref null. The event classes are registered once,
 * before the first parse.
 */
#include "core/os/input_event.h"

#include "core/variant_parser.h"

#include <gtest/gtest.h>

namespace {

Variant parse_value(const char *p_text, Error &r_err) {
	VariantParser::StreamString stream;
	stream.text = p_text;
	Variant value;
	String error;
	int line = 1;
	r_err = VariantParser::parse_stream(&stream, value, error, line);
	return value;
}

TEST(InputEventTextForm, SettingsTextBuildsEvents) {
	register_input_event_classes();
	Error err = FAILED;

	// The letters after the key name are modifiers: "cs" sets control and shift, and alt stays
	// off. The key name is matched without regard to case, since "escape" is found but prints back
	// as "Escape".
	Ref<InputEventKey> key = parse_value("InputEvent( KEY, escape, cs )", err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(key.is_valid());
	EXPECT_EQ(key->get_scancode(), uint32_t(KEY_ESCAPE));
	EXPECT_TRUE(key->get_control());
	EXPECT_TRUE(key->get_shift());
	EXPECT_FALSE(key->get_alt());
	EXPECT_EQ(key->as_text(), "Control+Shift+Escape");

	// An unknown key name is not a parse error; it gives scancode 0. A number is taken as the
	// scancode itself.
	key = parse_value("InputEvent( KEY, NoSuchKey )", err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(key->get_scancode(), 0u);
	key = parse_value("InputEvent( KEY, 65 )", err);
	EXPECT_EQ(key->get_scancode(), 65u);

	Ref<InputEventMouseButton> mb = parse_value("InputEvent( MBUTTON, 2 )", err);
	ASSERT_TRUE(mb.is_valid());
	EXPECT_EQ(mb->get_button_index(), BUTTON_RIGHT);
	Ref<InputEventJoypadButton> jb = parse_value("InputEvent( JBUTTON, 3 )", err);
	ASSERT_TRUE(jb.is_valid());
	EXPECT_EQ(jb->get_button_index(), 3);
	Ref<InputEventJoypadMotion> jm = parse_value("InputEvent( JAXIS, 1, -1 )", err);
	ASSERT_TRUE(jm.is_valid());
	EXPECT_EQ(jm->get_axis(), 1);
	EXPECT_FLOAT_EQ(jm->get_axis_value(), -1.0f);

	// A strength of 2.0 reads back as 1.0, so the value is capped at 1 on its way in.
	Ref<InputEventAction> action = parse_value("Object( InputEventAction, \"action\": \"jump\", \"strength\": 2.0 )", err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(action.is_valid());
	EXPECT_EQ(String(action->get_action()), "jump");
	EXPECT_FLOAT_EQ(action->get_strength(), 1.0f);
}

} // namespace
