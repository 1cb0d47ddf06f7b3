/*
 * Checks how IP_Address parses text, prints itself, compares and exposes its bytes. Both families
 * share one 16-byte form, in which an IPv4 address is held as ::ffff:a.b.c.d. Most tests build an
 * address from text and then compare three views of it: the flags, the raw bytes and the text it
 * converts back to. For refused texts the captured report also tells which parsing function gave
 * up.
 */
#include "core/io/ip_address.h"

#include "../test_ustring.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Copies the 16 bytes out, so it also works on a temporary address that is gone once the statement
// ends.
std::vector<int> bytes_of(const IP_Address &p_ip) {
	const uint8_t *b = p_ip.get_ipv6();
	return std::vector<int>(b, b + 16);
}

// Builds the expected bytes of an IPv4 address: ten zeros, two 0xFF and the four parts.
std::vector<int> mapped(int a, int b, int c, int d) {
	return { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, a, b, c, d };
}

TEST(IPAddress, EmptyAddress) {
	IP_Address ip;
	EXPECT_FALSE(ip.is_valid());
	EXPECT_FALSE(ip.is_wildcard());
	EXPECT_FALSE(ip.is_ipv4());
	EXPECT_EQ(bytes_of(ip), std::vector<int>(16, 0));
	EXPECT_EQ(String(ip), String());
}

TEST(IPAddress, Wildcard) {
	IP_Address ip("*");
	EXPECT_TRUE(ip.is_wildcard());
	// A wildcard is not valid although it prints as "*", so code that accepts both has to ask
	// is_wildcard() as well.
	EXPECT_FALSE(ip.is_valid());
	EXPECT_EQ(String(ip), String("*"));
	EXPECT_FALSE(ip == IP_Address());
}

TEST(IPAddress, ParsesIPv4IntoTheMappedForm) {
	// For 300 the low 8 bits are 300 - 256 = 44, -1 becomes 255, and an empty part between two
	// dots counts as 0.
	struct Case {
		const char *text;
		std::vector<int> bytes;
		const char *form;
	};
	const Case cases[] = {
		{ "10.0.0.1", mapped(10, 0, 0, 1), "10.0.0.1" },
		{ "192.168.0.255", mapped(192, 168, 0, 255), "192.168.0.255" },
		// Parts keep their low 8 bits without a range check.
		{ "10.0.0.300", mapped(10, 0, 0, 44), "10.0.0.44" },
		{ "1.2.3.-1", mapped(1, 2, 3, 255), "1.2.3.255" },
		{ "1..2.3", mapped(1, 0, 2, 3), "1.0.2.3" },
	};
	for (const Case &c : cases) {
		IP_Address ip{ String(c.text) };
		EXPECT_TRUE(ip.is_valid()) << c.text;
		EXPECT_TRUE(ip.is_ipv4()) << c.text;
		EXPECT_EQ(bytes_of(ip), c.bytes) << c.text;
		EXPECT_EQ(String(ip), String(c.form)) << c.text;
	}
}

TEST(IPAddress, RefusesTextsWithoutFourParts) {
	QuietReports quiet;
	// An empty text is refused with a report, whereas the default constructor gives the same empty
	// address as an ordinary value. The others have one, three and five parts instead of four.
	for (const char *text : { "", "localhost", "1.2.3", "1.2.3.4.5" }) {
		ReportCapture capture;
		IP_Address ip{ String(text) };
		EXPECT_FALSE(ip.is_valid()) << text;
		EXPECT_EQ(String(ip), String()) << text;
		ASSERT_EQ(capture.count(), 1u) << text;
		EXPECT_EQ(capture.last().error, "Invalid IP address.");
		EXPECT_EQ(capture.last().function, "IP_Address");
		EXPECT_EQ(capture.last().file, "core/io/ip_address");
	}
}

TEST(IPAddress, ParsesIPv6) {
	struct Case {
		const char *text;
		const char *form;
	};
	const Case cases[] = {
		{ "::1", "0:0:0:0:0:0:0:1" },
		{ "::", "0:0:0:0:0:0:0:0" },
		{ "FE80::0202:B3FF:FE1E:8329", "fe80:0:0:0:202:b3ff:fe1e:8329" },
		{ "fe80::0202:b3ff:fe1e:8329", "fe80:0:0:0:202:b3ff:fe1e:8329" },
		{ "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8" },
		{ "1::", "1:0:0:0:0:0:0:0" },
		{ "1::8", "1:0:0:0:0:0:0:8" },
		{ "1:2:3:4::5:6:7", "1:2:3:4:0:5:6:7" },
		// A group keeps only its first four digits.
		{ "12345::1", "1234:0:0:0:0:0:0:1" },
		{ "::1.2.3.5", "0:0:0:0:0:0:102:305" },
	};
	for (const Case &c : cases) {
		ReportCapture capture;
		IP_Address ip{ String(c.text) };
		EXPECT_TRUE(ip.is_valid()) << c.text;
		EXPECT_FALSE(ip.is_ipv4()) << c.text;
		EXPECT_EQ(String(ip), String(c.form)) << c.text;
		// Even the overlong group of "12345::1" is cut without a report.
		EXPECT_EQ(capture.count(), 0u) << c.text;
	}
	EXPECT_EQ(bytes_of(IP_Address("::1")), std::vector<int>({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }));
	EXPECT_TRUE(IP_Address("FE80::0202:B3FF:FE1E:8329") == IP_Address("fe80:0:0:0:202:b3ff:fe1e:8329"));
}

TEST(IPAddress, MappedIPv6IsTheIPv4Address) {
	IP_Address plain("1.2.3.4");
	// The ffff group in front of a dotted tail yields the same 16 bytes as the plain text,
	// whatever its case and however the leading zeros are written.
	for (const char *text : { "::ffff:1.2.3.4", "0:0:0:0:0:ffff:1.2.3.4", "::FFFF:1.2.3.4" }) {
		IP_Address ip{ String(text) };
		EXPECT_TRUE(ip.is_valid()) << text;
		EXPECT_TRUE(ip.is_ipv4()) << text;
		EXPECT_EQ(String(ip), String("1.2.3.4")) << text;
		EXPECT_TRUE(ip == plain) << text;
	}
}

// Texts that are no address, or would not fit in 16 bytes, give an address
// that is not valid and write nothing.
TEST(IPAddress, RefusesBadIPv6) {
	// The function field tells where a text fails. Nine groups need 18 bytes, and so do seven
	// groups (14 bytes) with a dotted tail (4 bytes). A second "::" would leave the size of each
	// gap unknown. "1.2::3" fails as a hex group, and the tail of "::ffff:1.2.3" has three parts.
	struct Case {
		const char *text;
		const char *function;
		const char *error;
	};
	const Case cases[] = {
		{ "::g", "_parse_ipv6", "Method failed." },
		{ "1:2:3:4:5:6:7:8:9", "_parse_ipv6", "Method failed." },
		{ "1::2::3", "_parse_ipv6", "Method failed." },
		{ "1:::2", "_parse_ipv6", "Method failed." },
		{ "1:2:3:4:5:6:7:1.2.3.4", "_parse_ipv6", "Method failed." },
		{ "::1.2.3.4::", "_parse_ipv6", "Method failed." },
		{ "1.2::3", "_parse_hex", "Method failed." },
		{ "::ffff:1.2.3", "_parse_ipv4", "Condition \"slices != 4\" is true." },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		ReportCapture capture;
		IP_Address ip{ String(c.text) };
		EXPECT_FALSE(ip.is_valid()) << c.text;
		// Groups read before the fault must not remain: "1::2::3" has valid parts ahead of its
		// second double colon, yet the bytes stay zero.
		EXPECT_EQ(bytes_of(ip), std::vector<int>(16, 0)) << c.text;
		EXPECT_EQ(String(ip), String()) << c.text;
		ASSERT_EQ(capture.count(), 1u) << c.text;
		EXPECT_EQ(capture.last().function, c.function) << c.text;
		EXPECT_EQ(capture.last().error, c.error) << c.text;
		EXPECT_EQ(capture.last().file, "core/io/ip_address") << c.text;
	}
}

TEST(IPAddress, Equality) {
	IP_Address a("10.1.2.3");
	IP_Address copy = a;
	EXPECT_TRUE(a == copy);
	EXPECT_FALSE(a != copy);
	EXPECT_FALSE(a == IP_Address("10.1.2.4"));
	// An address that is not valid equals nothing, not even itself, much like a floating-point
	// NaN. Test for an empty address with is_valid(), as comparing with IP_Address() is false for
	// it too.
	EXPECT_FALSE(IP_Address() == IP_Address());
	IP_Address empty;
	EXPECT_FALSE(empty == empty);
	EXPECT_TRUE(empty != empty);
	EXPECT_FALSE(IP_Address("*") == IP_Address());
}

TEST(IPAddress, SetAndGetBytes) {
	const uint8_t v4[4] = { 127, 0, 0, 1 };
	IP_Address ip("::1");
	// Starting from "::1" shows that set_ipv4 also writes the 0xFF marker bytes, not just the last
	// four.
	ip.set_ipv4(v4);
	EXPECT_TRUE(ip.is_valid());
	EXPECT_TRUE(ip.is_ipv4());
	EXPECT_EQ(bytes_of(ip), mapped(127, 0, 0, 1));
	EXPECT_EQ(memcmp(ip.get_ipv4(), v4, 4), 0);
	EXPECT_EQ(String(ip), String("127.0.0.1"));

	uint8_t v6[16] = {};
	v6[0] = 0x20;
	v6[1] = 0x01;
	v6[15] = 0x0A;
	// Starting from a wildcard shows that setting bytes makes the address valid and clears the
	// wildcard flag.
	IP_Address six("*");
	six.set_ipv6(v6);
	EXPECT_TRUE(six.is_valid());
	EXPECT_FALSE(six.is_wildcard());
	EXPECT_EQ(memcmp(six.get_ipv6(), v6, 16), 0);
	EXPECT_EQ(String(six), String("2001:0:0:0:0:0:0:a"));

	QuietReports quiet;
	ReportCapture capture;
	// On an address that is not IPv4 this reports but still returns a pointer to the last four
	// bytes, here 0, 0, 0 and 10. The result is not null, so callers must ask is_ipv4() first.
	const uint8_t *tail = six.get_ipv4();
	EXPECT_EQ(tail, six.get_ipv6() + 12);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().function, "get_ipv4");
	EXPECT_EQ(capture.last().error, "Condition \"!is_ipv4()\" is true. Returned: &(field8[12])");
}

// Stops the build if a member or a special function is added that makes plain byte copies of an
// address invalid.
static_assert(std::is_trivially_copyable<IP_Address>::value, "addresses are copied as plain bytes");

} // namespace
