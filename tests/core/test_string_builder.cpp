#include "core/string_builder.h"

#include <gtest/gtest.h>

TEST(StringBuilder, JoinsPiecesInAppendOrder) {
	StringBuilder fresh;
	EXPECT_EQ(fresh.to_string(), String());

	StringBuilder sb;
	String middle = L"\u00e9t\u00e9";
	sb.append("uniform ").append(middle).append(String()).append("").append(" end");
	EXPECT_EQ(sb.get_string_length(), 15);
	EXPECT_EQ(sb.to_string(), String("uniform ") + middle + String(" end"));
	// Pieces are shared, not copied: changing the source later does not matter.
	middle = "x";
	EXPECT_EQ(sb.to_string().length(), 15);
}

TEST(StringBuilder, ZeroCharacterEndsTheText) {
	String with_zero = "ab";
	with_zero.set(1, 0);
	StringBuilder sb;
	sb.append("x").append(with_zero).append("y");
	EXPECT_EQ(sb.to_string(), String("xa"));

	StringBuilder leading;
	String zero = "a";
	zero.set(0, 0);
	// A String whose first character is 0 has length 1 with a 0 inside.
	leading.append(zero).append("tail");
	EXPECT_EQ(leading.to_string(), String());
}

TEST(StringBuilder, TextBytesWidenAsSigned) {
	StringBuilder sb;
	sb.append("\xff");
	EXPECT_EQ(sb.to_string()[0], CharType(-1));
	EXPECT_EQ(sb.to_string(), String("\xff"));
}
