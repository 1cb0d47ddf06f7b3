#pragma once

// Key codes: the low 25 bits name the key, four higher bits the modifiers.
// Printable keys use their character code; the others start at SPKEY.

#include "core/typedefs.h"
#include "core/ustring.h"

enum {
	SPKEY = (1 << 24)
};

enum KeyList {
	KEY_ESCAPE = SPKEY | 0x01,
	KEY_TAB = SPKEY | 0x02,
	KEY_BACKTAB = SPKEY | 0x03,
	KEY_BACKSPACE = SPKEY | 0x04,
	KEY_ENTER = SPKEY | 0x05,
	KEY_KP_ENTER = SPKEY | 0x06,
	KEY_INSERT = SPKEY | 0x07,
	KEY_DELETE = SPKEY | 0x08,
	KEY_PAUSE = SPKEY | 0x09,
	KEY_PRINT = SPKEY | 0x0A,
	KEY_SYSREQ = SPKEY | 0x0B,
	KEY_CLEAR = SPKEY | 0x0C,
	KEY_HOME = SPKEY | 0x0D,
	KEY_END = SPKEY | 0x0E,
	KEY_LEFT = SPKEY | 0x0F,
	KEY_UP = SPKEY | 0x10,
	KEY_RIGHT = SPKEY | 0x11,
	KEY_DOWN = SPKEY | 0x12,
	KEY_PAGEUP = SPKEY | 0x13,
	KEY_PAGEDOWN = SPKEY | 0x14,
	KEY_SHIFT = SPKEY | 0x15,
	KEY_CONTROL = SPKEY | 0x16,
	KEY_META = SPKEY | 0x17,
	KEY_ALT = SPKEY | 0x18,
	KEY_CAPSLOCK = SPKEY | 0x19,
	KEY_NUMLOCK = SPKEY | 0x1A,
	KEY_SCROLLLOCK = SPKEY | 0x1B,
	KEY_F1 = SPKEY | 0x1C,
	KEY_F16 = SPKEY | 0x2B,
	KEY_SUPER_L = SPKEY | 0x2C,
	KEY_SUPER_R = SPKEY | 0x2D,
	KEY_MENU = SPKEY | 0x2E,
	KEY_HYPER_L = SPKEY | 0x2F,
	KEY_HYPER_R = SPKEY | 0x30,
	KEY_HELP = SPKEY | 0x31,
	KEY_DIRECTION_L = SPKEY | 0x32,
	KEY_DIRECTION_R = SPKEY | 0x33,
	KEY_BACK = SPKEY | 0x40,
	KEY_LAUNCHF = SPKEY | 0x67,
	KEY_KP_MULTIPLY = SPKEY | 0x81,
	KEY_KP_0 = SPKEY | 0x86,
	KEY_KP_9 = SPKEY | 0x8F,
	KEY_UNKNOWN = SPKEY | 0xFFFFFF,

	KEY_SPACE = 0x0020,
	KEY_0 = 0x0030,
	KEY_9 = 0x0039,
	KEY_A = 0x0041,
	KEY_Z = 0x005A,
	KEY_QUOTELEFT = 0x0060,
	KEY_BRACELEFT = 0x007B,
	KEY_ASCIITILDE = 0x007E,
	KEY_NOBREAKSPACE = 0x00A0,
	KEY_SSHARP = 0x00DF,
	KEY_DIVISION = 0x00F7,
	KEY_YDIAERESIS = 0x00FF,
};

enum KeyModifierMask {
	KEY_CODE_MASK = ((1 << 25) - 1),
	KEY_MODIFIER_MASK = (0xFF << 24),
	KEY_MASK_SHIFT = (1 << 25),
	KEY_MASK_ALT = (1 << 26),
	KEY_MASK_META = (1 << 27),
	KEY_MASK_CTRL = (1 << 28),
	// Command and control are one modifier on this platform.
	KEY_MASK_CMD = KEY_MASK_CTRL,
	KEY_MASK_KPAD = (1 << 29),
	KEY_MASK_GROUP_SWITCH = (1 << 30),
};

// One entry of the key name table.
struct KeyName {
	int32_t code;
	const char *name;
};

// The table in its fixed order, ended by an entry without a name.
const KeyName *key_name_table();
// The text of a key code: the modifiers as "Shift+", "Alt+", "Control+",
// "Meta+", then the key's table name or, without one, its character.
String scancode_to_text(uint32_t p_code);
// The code of the first table entry whose name equals the text ignoring case,
// 0 when none does.
int find_scancode_from_string(const String &p_text);
